// CHistoryDlg: the update history (dialog 160, "更新记录"), opened from the
// main window's right-click menu. The recorded update runs as a table,
// newest first, the runs that did not pass marked; a check box shows only
// those; 导出CSV... writes the runs listed (the filter applied, all of
// them, also beyond the ones shown) to a CSV file chosen in the save
// dialog. The runs come from the history file through history::Store; the
// dialog only shows them. With a history server set, the switch 全部工位
// shows the runs of every station from the server instead (read on a
// thread of its own while the window goes on), each with its station.
#pragma once

#include <string>
#include <vector>

#include "history/history_server.h"
#include "history/history_store.h"
#include "platform/qt/common_controls.h"
#include "platform/qt/dialog.h"

constexpr int IDD_HISTORY = 160;

// Controls of dialog 160.
constexpr int IDC_HISTORY_LIST = 1101;
constexpr int IDC_HISTORY_FAILED_ONLY = 1102;
constexpr int IDC_HISTORY_EXPORT = 1103;
constexpr int IDC_HISTORY_COUNT = 1104;
constexpr int IDC_HISTORY_ALL_STATIONS = 1105;

// The newest runs the table shows at most.
constexpr int kHistoryShownRuns = 2000;

class CHistoryDlg : public CDialog {
  Q_OBJECT

 public:
  // path: the history file ("": history::DefaultPath()).
  explicit CHistoryDlg(QWidget* parent = nullptr, std::string path = "");
  static const DialogTemplate& TemplateOf();

  // Texts of the table's cells.
  static std::string ResultText(const std::string& result);  // "成功", "× 失败", "× 中断"
  static std::string SourceText(const history::RunRecord& run);
  // Each image with its result and why it failed: "语音 成功，软件 失败（...）".
  static std::string ImagesText(const history::RunRecord& run);
  // The runs' columns, in order.
  static const std::vector<std::string>& Headings();

  // ---- members, bound to the controls -------------------------------------
  CListCtrl m_listRuns;                    // 1101
  int m_bFailedOnly = 0;                   // 1102
  int m_bAllStations = 0;                  // 1105, shown only with a history server set
  std::string m_strCount;                  // 1104
  std::vector<history::RunRecord> m_runs;  // as listed, newest first

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Reads the history again (with the filter) into the table.
  void LoadRuns();
  void OnFailedOnly();
  void OnAllStations();
  void OnExport();
  bool ServerSet() const { return server_.Set(); }

 private:
  // Every run of the filter; false with *why when the file cannot be read
  // (*runs then holds those read before the failure).
  bool ReadRuns(std::int64_t limit, std::vector<history::RunRecord>* runs, std::string* why);
  // The runs of the history server, read on a thread of their own.
  bool ReadServerRuns(const history::Filter& filter, std::vector<history::RunRecord>* runs, std::string* why);
  std::string path_;
  history::ServerSetting server_;
  bool reading_ = false;  // a read from the server is under way
};
