/*
 * Shows recorded update runs as a table, with filters and an export to CSV. Both the table and the
 * export get their runs through ReadRuns, which takes them from the local history file or, when
 * the station switch is ticked and a server is set, from the history server on a second thread.
 * LoadRuns turns the records into rows through the static text helpers. The check boxes reach the
 * reads through m_bFailedOnly and m_bAllStations, so a handler must fetch the controls' state
 * before it loads again. While a server read runs, reading_ makes the handlers return at once.
 */
#include "app/history_dlg.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "history/history_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "update/atomic_file.h"

namespace {

// Width of each column in pixels, in the order of the headings; wider
// where a language's heading or result mark needs more.
const int kColumnWidths[] = {130, 60, 110, 80, 40, 80, 460, 120};

// A stored UTC time as local time for the table: "2026-03-01 14:03:22".
std::string LocalTime(const std::string& utc) {
  // A time that does not parse is shown as it was stored, so a damaged or foreign value stays
  // visible in the table. The formatted time takes 19 characters and its terminator, well within
  // the buffer.
  std::time_t t = 0;
  if (!history::ParseStoredTime(utc, &t)) return utc;
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

// The width a column of the list needs for its heading and texts: the
// widest of them and the heading's margins, and at least its width above.
int FittedWidth(const QWidget* view, std::size_t column, const std::vector<QString>& texts) {
  const QFontMetrics fm(view->font());
  // Room on both sides of the text. With a header margin of 4 the pad is 2 * 4 + 8 = 16, so a
  // heading 70 pixels wide needs 86 and widens a column whose minimum is 80.
  const int pad = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view) + 8;
  const std::string heading = platform::translate("CHistoryDlg", CHistoryDlg::Headings()[column].c_str());
  int width = std::max(kColumnWidths[column], fm.horizontalAdvance(platform::qt::ToQ(heading)) + pad);
  for (const QString& text : texts) width = std::max(width, fm.horizontalAdvance(text) + pad);
  return width;
}

// The column of the images, the last one.
constexpr int kImagesColumn = 6;

// An image name that is not in this list passes through unchanged, so a record with another name
// still shows something.
std::string ImageName(const std::string& image) {
  if (image == "voice") return platform::translate("CHistoryDlg", "语音");
  if (image == "map") return platform::translate("CHistoryDlg", "数据");
  if (image == "software") return platform::translate("CHistoryDlg", "软件");
  return image;
}

std::string OutcomeText(const std::string& outcome) {
  // The table keeps the untranslated texts: QT_TRANSLATE_NOOP only marks them for the translation
  // files, and the lookup below translates the one that matches at the moment of the call.
  static const struct {
    const char* name;
    const char* text;
  } kOutcomes[] = {
      {"completed", QT_TRANSLATE_NOOP("CHistoryDlg", "完成")},
      {"usb_absent", QT_TRANSLATE_NOOP("CHistoryDlg", "USB没连接")},
      {"nothing_selected", QT_TRANSLATE_NOOP("CHistoryDlg", "未选择文件")},
      {"no_keys", QT_TRANSLATE_NOOP("CHistoryDlg", "无加密方式")},
      {"temp_folder_failed", QT_TRANSLATE_NOOP("CHistoryDlg", "临时文件夹错误")},
      {"unpack_failed", QT_TRANSLATE_NOOP("CHistoryDlg", "数据与下载工具不配对")},
      {"usb_disconnected", QT_TRANSLATE_NOOP("CHistoryDlg", "USB断开")},
      {"com_disconnected", QT_TRANSLATE_NOOP("CHistoryDlg", "COM口未连接")},
      {"stopped", QT_TRANSLATE_NOOP("CHistoryDlg", "已停止")},
      {"busy", QT_TRANSLATE_NOOP("CHistoryDlg", "正在更新")},
  };
  for (const auto& o : kOutcomes)
    if (outcome == o.name) return platform::translate("CHistoryDlg", o.text);
  // An outcome without an entry, the empty one included, leaves its cell blank.
  return "";
}

}  // namespace

const DialogTemplate& CHistoryDlg::TemplateOf() {
  using D = CHistoryDlg;
  // Built once, on the first call. The ids here must agree with those in DoDataExchange, and the
  // ON_CTL entries tie the two check boxes and the export button to their handlers.
  static const DialogTemplate t{
      IDD_HISTORY,
      "CHistoryDlg",
      QT_TR_NOOP("更新记录"),
      520,
      260,
      "MS Shell Dlg",
      8,
      kDlgSysMenu,
      {
          {IDC_HISTORY_LIST, CtlKind::ListView, "", 7, 7, 506, 222, true, kCtlGroup, nullptr},
          {IDC_HISTORY_FAILED_ONLY, CtlKind::CheckBox, QT_TR_NOOP("只显示失败的"), 7, 238, 80, 10, true,
           kCtlGroup, ON_CTL(&D::OnFailedOnly)},
          {IDC_HISTORY_ALL_STATIONS, CtlKind::CheckBox, QT_TR_NOOP("全部工位"), 92, 238, 60, 10, true, 0,
           ON_CTL(&D::OnAllStations)},
          {IDC_HISTORY_COUNT, CtlKind::Label, "", 157, 239, 225, 9, true, 0, nullptr},
          {IDC_HISTORY_EXPORT, CtlKind::PushButton, QT_TR_NOOP("导出CSV..."), 390, 235, 60, 14, true,
           kCtlGroup, ON_CTL(&D::OnExport)},
          {IDCANCEL, CtlKind::PushButton, QT_TR_NOOP("关闭"), 456, 235, 57, 14, true, 0, nullptr},
      }};
  return t;
}

CHistoryDlg::CHistoryDlg(QWidget* parent, std::string path)
    : CDialog(TemplateOf(), parent), path_(std::move(path)), server_(history::HistoryServerSetting()) {
  // DefaultPath may give an empty path too. That is not reported here; ReadRuns finds path_ empty
  // and asks again for the reason.
  if (path_.empty()) path_ = history::DefaultPath();
}

// The order here fixes the column numbers used elsewhere: the index into kColumnWidths, the
// numbers LoadRuns passes to SetItemText, and kImagesColumn. A heading added or moved needs all of
// them changed. The texts are source texts, which OnInitDialog translates when it makes the
// columns.
const std::vector<std::string>& CHistoryDlg::Headings() {
  static const std::vector<std::string> headings = {
      QT_TR_NOOP("开始时间"), QT_TR_NOOP("结果"),   QT_TR_NOOP("结束方式"), QT_TR_NOOP("来源"),
      QT_TR_NOOP("加密"),     QT_TR_NOOP("升级包"), QT_TR_NOOP("镜像"),     QT_TR_NOOP("工位")};
  return headings;
}

// Whatever is neither passed nor failed counts as interrupted, an unknown value included.
// OnInitDialog measures these same three texts to size the result column.
std::string CHistoryDlg::ResultText(const std::string& result) {
  if (result == history::kPassed) return platform::translate("CHistoryDlg", "成功");
  if (result == history::kFailed) return platform::translate("CHistoryDlg", "× 失败");
  return platform::translate("CHistoryDlg", "× 中断");
}

std::string CHistoryDlg::ImagesText(const history::RunRecord& run) {
  std::string text;
  for (const history::ImageRecord& image : run.images) {
    if (!text.empty()) text += platform::translate("CHistoryDlg", "，");  // between two images
    const std::string result = image.result == history::kPassed ? platform::translate("CHistoryDlg", "成功")
                               : image.result == history::kFailed
                                   ? platform::translate("CHistoryDlg", "失败")
                                   : platform::translate("CHistoryDlg", "中断");
    // The reason decides the pattern: without one the text is the name and the result, with one
    // the reason follows in brackets.
    if (image.reason.empty())
      text += platform::Arg(platform::translate("CHistoryDlg", "%1 %2"), {ImageName(image.image), result});
    else
      text += platform::Arg(platform::translate("CHistoryDlg", "%1 %2（%3）"),
                            {ImageName(image.image), result, history::ReasonForPeople(image)});
  }
  return text;
}

// The device number is added only when it is above 0: a run from "station" with device 2 gives
// "工作站 #2", with device 0 just "工作站". A source not listed here is shown as recorded.
std::string CHistoryDlg::SourceText(const history::RunRecord& run) {
  if (run.source == "window") return platform::translate("CHistoryDlg", "窗口");
  if (run.source == "update") return platform::translate("CHistoryDlg", "命令行");
  if (run.source == "station")
    return run.device > 0
               ? platform::Arg(platform::translate("CHistoryDlg", "工作站 #%1"), {std::to_string(run.device)})
               : platform::translate("CHistoryDlg", "工作站");
  if (run.source == "window_station")
    return run.device > 0 ? platform::Arg(platform::translate("CHistoryDlg", "连续更新 #%1"),
                                          {std::to_string(run.device)})
                          : platform::translate("CHistoryDlg", "连续更新");
  return run.source;
}

// UpdateData runs this in both directions: TRUE copies the controls into the members, FALSE the
// members into the controls. LoadRuns ends with FALSE, so a check box changed but not fetched
// first would be set back to its old state.
void CHistoryDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_HISTORY_LIST, m_listRuns);
  DDX_Check(pDX, IDC_HISTORY_FAILED_ONLY, m_bFailedOnly);
  DDX_Check(pDX, IDC_HISTORY_ALL_STATIONS, m_bAllStations);
  DDX_Text(pDX, IDC_HISTORY_COUNT, m_strCount);
}

BOOL CHistoryDlg::OnInitDialog() {
  // The base class goes first, because the list control is used through m_listRuns from the next
  // line on.
  CDialog::OnInitDialog();
  m_listRuns.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  // A column is as wide as its heading needs in the user's language, and
  // the result column as its marks need.
  QWidget* view = GetDlgWidget(IDC_HISTORY_LIST);
  for (std::size_t i = 0; i < Headings().size(); ++i) {
    std::vector<QString> texts;
    // Column 1 is the result. Its three possible texts are known before any run is read, so its
    // width can be settled here.
    if (i == 1)
      for (const char* result : {history::kPassed, history::kFailed, history::kInterrupted})
        texts.push_back(platform::qt::ToQ(ResultText(result)));
    m_listRuns.InsertColumn(static_cast<int>(i), platform::translate("CHistoryDlg", Headings()[i].c_str()),
                            LVCFMT_LEFT, FittedWidth(view, i, texts));
  }
  // The switch only where there is a server to switch to.
  if (QWidget* all = GetDlgWidget(IDC_HISTORY_ALL_STATIONS)) all->setVisible(server_.Set());
  // Needs the columns made above, since it fills their cells and resizes the one with the images.
  LoadRuns();
  return 1;
}

bool CHistoryDlg::ReadServerRuns(const history::Filter& filter, std::vector<history::RunRecord>* runs,
                                 std::string* why) {
  // The window goes on meanwhile (a run's progress included); what the user
  // does waits until the read has ended (at most the connection's time-out
  // and the server's answer).
  bool done = false;
  // Shared with the reader thread: ok and done are touched under the mutex while it runs, whereas
  // problem and *runs belong to the reader until it has been joined.
  bool ok = false;
  platform::Text problem;
  std::mutex mutex;
  // The connection text is copied into the thread; everything else is captured by reference. That
  // holds only because this method joins the thread before it returns and its locals go away.
  std::thread reader([&, conninfo = server_.conninfo] {
    history::ServerConnection connection(conninfo);
    const bool read = connection.Open(false, &problem) && connection.Query(
                                                              filter,
                                                              [&](const history::RunRecord& run) {
                                                                runs->push_back(run);
                                                                return true;
                                                              },
                                                              &problem);
    // The result is stored together with done under one lock, so the loop that sees done also
    // finds the final value of ok.
    std::lock_guard<std::mutex> lock(mutex);
    ok = read;
    done = true;
  });
  // Events are still handled below, so a handler could be entered again in the middle of this
  // read. The flag makes OnFailedOnly, OnAllStations and OnExport return before they touch the
  // runs being filled.
  reading_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (done) break;
    }
    // User input is left in the queue, not thrown away, and is delivered once events are processed
    // normally again. The call returns early when nothing is pending, so the short sleep keeps the
    // loop from spinning.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // After the join the reader no longer writes, so problem and *runs can be read without the lock.
  reader.join();
  QApplication::restoreOverrideCursor();
  reading_ = false;
  if (!ok) *why = problem.local;
  return ok;
}

bool CHistoryDlg::ReadRuns(std::int64_t limit, std::vector<history::RunRecord>* runs, std::string* why) {
  // Both conditions are needed: without a server the switch is hidden and the local file is read
  // whatever the member holds.
  if (m_bAllStations && server_.Set()) {
    history::Filter filter;
    filter.notPassed = m_bFailedOnly != 0;
    filter.limit = limit;
    return ReadServerRuns(filter, runs, why);
  }
  if (path_.empty()) {
    // Called for its message only: it fills *why with the reason there is no default path.
    history::DefaultPath(why);
    return false;
  }
  history::Store store;
  if (!store.Open(path_, history::Store::Mode::kRead, why)) return false;
  history::Filter filter;
  filter.notPassed = m_bFailedOnly != 0;
  filter.limit = limit;
  return store.Query(
      filter,
      [&](const history::RunRecord& run) {
        runs->push_back(run);
        return true;
      },
      why);
}

void CHistoryDlg::LoadRuns() {
  // The old records and rows go first, so a read that fails cannot leave the previous runs on show
  // as if they were current.
  m_runs.clear();
  m_listRuns.DeleteAllItems();
  std::string why;
  // One more than shown: whether there are more. A damaged file lists
  // the runs before the damage, and the box says why there are no more.
  const bool read = ReadRuns(kHistoryShownRuns + 1, &m_runs, &why);
  // Nothing could be read at all: the count is blanked and only the box appears. When some runs
  // came before the failure, they are listed first and the box follows at the end.
  if (!read && m_runs.empty()) {
    m_strCount.clear();
    UpdateData(FALSE);
    const std::string text =
        platform::Arg(platform::translate("CHistoryDlg", "无法读取更新记录。\n%1"), {why});
    MessageBox(this, text.c_str(), platform::AppName().c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  // The limit is 2001. If 2001 runs come back, the last is dropped and the count reads "最近的 2000
  // 条记录"; with exactly 2000 nothing is dropped and it reads "共 2000 条记录".
  const bool more = m_runs.size() > static_cast<std::size_t>(kHistoryShownRuns);
  if (more) m_runs.resize(kHistoryShownRuns);

  // Colouring and the width of the images column need the Qt widget itself. If the control were
  // not a QTreeWidget, view would be null and both steps would be left out, with the rows still
  // filled.
  auto* view = qobject_cast<QTreeWidget*>(GetDlgWidget(IDC_HISTORY_LIST));
  for (std::size_t i = 0; i < m_runs.size(); ++i) {
    const history::RunRecord& run = m_runs[i];
    const int row = m_listRuns.InsertItem(static_cast<int>(i), LocalTime(run.started));
    m_listRuns.SetItemText(row, 1, ResultText(run.result));
    m_listRuns.SetItemText(row, 2, OutcomeText(run.outcome));
    m_listRuns.SetItemText(row, 3, SourceText(run));
    m_listRuns.SetItemText(row, 4, run.variant);
    m_listRuns.SetItemText(row, 5, history::PackageFileName(run));
    m_listRuns.SetItemText(row, 6, ImagesText(run));
    m_listRuns.SetItemText(row, 7, run.host);
    // The runs that did not pass stand out.
    if (view && run.result != history::kPassed) {
      if (QTreeWidgetItem* item = view->topLevelItem(row)) {
        for (int c = 0; c < view->columnCount(); ++c) item->setForeground(c, QBrush(QColor(0xC0, 0, 0)));
      }
    }
  }
  // The images column holds its longest text: the list scrolls sideways to
  // the end of every row instead of cutting it off.
  if (view) {
    std::vector<QString> images;
    for (int row = 0; row < view->topLevelItemCount(); ++row)
      images.push_back(view->topLevelItem(row)->text(kImagesColumn));
    // Fitted anew at each load, so the column also shrinks again when the next runs have shorter
    // texts, though never below its 460 pixels.
    view->header()->resizeSection(kImagesColumn, FittedWidth(view, kImagesColumn, images));
  }
  m_strCount = platform::Arg(more ? platform::translate("CHistoryDlg", "最近的 %1 条记录")
                                  : platform::translate("CHistoryDlg", "共 %1 条记录"),
                             {std::to_string(m_runs.size())});
  // Carries the new count to its label.
  UpdateData(FALSE);
  if (!read) {
    const std::string text =
        platform::Arg(platform::translate("CHistoryDlg", "无法读取更新记录。\n%1"), {why});
    MessageBox(this, text.c_str(), platform::AppName().c_str(), MB_OK | MB_ICONERROR);
  }
}

void CHistoryDlg::OnFailedOnly() {
  if (reading_) return;
  // Fetches the new tick into m_bFailedOnly before LoadRuns builds its filter from it.
  UpdateData(TRUE);
  LoadRuns();
}

void CHistoryDlg::OnAllStations() {
  if (reading_) return;
  // The tick must be in m_bAllStations first, as it decides whether ReadRuns goes to the server or
  // to the file.
  UpdateData(TRUE);
  LoadRuns();
}

void CHistoryDlg::OnExport() {
  if (reading_) return;
  platform::FileDialogRequest request;
  request.owner = this;
  request.open = false;
  request.filter = platform::translate("CHistoryDlg", "CSV File(*.csv)|*.csv||");
  request.defaultName = "zentro-history.csv";
  request.defaultExt = "csv";
  request.mustExist = false;
  request.title = platform::translate("CHistoryDlg", "导出CSV");
  std::vector<std::string> paths;
  if (!platform::ShowFileDialog(request, &paths) || paths.empty()) return;

  // The runs are read afresh, not taken from m_runs, which holds at most the 2000 on show. Reading
  // comes before the file is opened: if it fails, even after some runs, the output is never opened
  // and the export ends with the reason.
  std::vector<history::RunRecord> runs;
  std::string why;
  platform::Error error;
  update::AtomicFile file;
  // Never over the history itself.
  bool ok = ReadRuns(0, &runs, &why) && file.Open(paths.front(), &error, update::InputFiles({path_}));
  if (ok) {
    // The whole text is built in memory and written in one call. Commit is reached only when every
    // byte was written, and its own failure counts as a failed export too.
    std::string text = history::CsvHeading();
    for (const history::RunRecord& run : runs) text += history::CsvLine(run);
    ok = std::fwrite(text.data(), 1, text.size(), file.stream()) == text.size() && file.Commit(&error);
  }
  // The reason comes from the first source that has one: the failed read in why, then the error
  // from opening or committing, and for a short write, which sets neither, a general message with
  // the path.
  if (!ok && why.empty())
    why = error.empty()
              ? platform::Arg(platform::translate("CHistoryDlg", "cannot write %1"), {paths.front()})
              : error.Message().local;
  if (!ok) {
    const std::string text = platform::Arg(platform::translate("CHistoryDlg", "导出失败。\n%1"), {why});
    MessageBox(this, text.c_str(), platform::AppName().c_str(), MB_OK | MB_ICONERROR);
  }
}
