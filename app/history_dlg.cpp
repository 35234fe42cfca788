#include "app/history_dlg.h"

#include <QBrush>
#include <QColor>
#include <QTreeWidget>
#include <ctime>

#include "history/history_format.h"
#include "platform/msgbox.h"
#include "update/atomic_file.h"

namespace {

// Width of each column in pixels, in the order of the headings.
const int kColumnWidths[] = {130, 60, 110, 80, 40, 80, 460};

// A stored UTC time as local time for the table: "2026-03-01 14:03:22".
std::string LocalTime(const std::string& utc) {
  std::string parsed;
  if (utc.empty() || !history::ParseUserTime(utc, &parsed)) return utc;
  std::tm tm{};
  strptime(parsed.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  const std::time_t t = timegm(&tm);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

const char* ImageName(const std::string& image) {
  if (image == "voice") return "语音";
  if (image == "map") return "数据";
  if (image == "software") return "软件";
  return image.c_str();
}

const char* OutcomeText(const std::string& outcome) {
  static const struct {
    const char* name;
    const char* text;
  } kOutcomes[] = {
      {"completed", "完成"},
      {"usb_absent", "USB没连接"},
      {"nothing_selected", "未选择文件"},
      {"no_keys", "无加密方式"},
      {"temp_folder_failed", "临时文件夹错误"},
      {"unpack_failed", "数据与下载工具不配对"},
      {"usb_disconnected", "USB断开"},
      {"com_disconnected", "COM口未连接"},
      {"stopped", "已停止"},
      {"busy", "正在更新"},
  };
  for (const auto& o : kOutcomes)
    if (outcome == o.name) return o.text;
  return "";
}

}  // namespace

const DialogTemplate& CHistoryDlg::TemplateOf() {
  using D = CHistoryDlg;
  static const DialogTemplate t{
      IDD_HISTORY,
      "更新记录",
      520,
      260,
      "MS Shell Dlg",
      8,
      kDlgSysMenu,
      {
          {IDC_HISTORY_LIST, CtlKind::ListView, "", 7, 7, 506, 222, true, kCtlGroup, nullptr},
          {IDC_HISTORY_FAILED_ONLY, CtlKind::CheckBox, "只显示失败的", 7, 238, 80, 10, true, kCtlGroup,
           ON_CTL(&D::OnFailedOnly)},
          {IDC_HISTORY_COUNT, CtlKind::Label, "", 92, 239, 250, 9, true, 0, nullptr},
          {IDC_HISTORY_EXPORT, CtlKind::PushButton, "导出CSV...", 390, 235, 60, 14, true, kCtlGroup,
           ON_CTL(&D::OnExport)},
          {IDCANCEL, CtlKind::PushButton, "关闭", 456, 235, 57, 14, true, 0, nullptr},
      }};
  return t;
}

CHistoryDlg::CHistoryDlg(QWidget* parent, std::string path)
    : CDialog(TemplateOf(), parent), path_(std::move(path)) {
  if (path_.empty()) path_ = history::DefaultPath();
}

const std::vector<std::string>& CHistoryDlg::Headings() {
  static const std::vector<std::string> headings = {"开始时间", "结果",   "结束方式", "来源",
                                                    "加密",     "升级包", "镜像"};
  return headings;
}

std::string CHistoryDlg::ResultText(const std::string& result) {
  if (result == history::kPassed) return "成功";
  if (result == history::kFailed) return "× 失败";
  return "× 中断";
}

std::string CHistoryDlg::ImagesText(const history::RunRecord& run) {
  std::string text;
  for (const history::ImageRecord& image : run.images) {
    if (!text.empty()) text += "，";
    text += std::string(ImageName(image.image)) + " ";
    text += image.result == history::kPassed ? "成功" : image.result == history::kFailed ? "失败" : "中断";
    if (!image.reason.empty()) text += "（" + image.reason + "）";
  }
  return text;
}

std::string CHistoryDlg::SourceText(const history::RunRecord& run) {
  if (run.source == "window") return "窗口";
  if (run.source == "update") return "命令行";
  if (run.source == "station") return run.device > 0 ? "工作站 #" + std::to_string(run.device) : "工作站";
  return run.source;
}

void CHistoryDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_HISTORY_LIST, m_listRuns);
  DDX_Check(pDX, IDC_HISTORY_FAILED_ONLY, m_bFailedOnly);
  DDX_Text(pDX, IDC_HISTORY_COUNT, m_strCount);
}

BOOL CHistoryDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_listRuns.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  for (std::size_t i = 0; i < Headings().size(); ++i)
    m_listRuns.InsertColumn(static_cast<int>(i), Headings()[i], LVCFMT_LEFT, kColumnWidths[i]);
  LoadRuns();
  return 1;
}

bool CHistoryDlg::ReadRuns(std::int64_t limit, std::vector<history::RunRecord>* runs, std::string* why) {
  if (path_.empty()) {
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
  m_runs.clear();
  m_listRuns.DeleteAllItems();
  std::string why;
  // One more than shown: whether there are more.
  if (!ReadRuns(kHistoryShownRuns + 1, &m_runs, &why)) {
    m_runs.clear();
    m_strCount.clear();
    UpdateData(FALSE);
    MessageBox(this, ("无法读取更新记录。\n" + why).c_str(), platform::AppName().c_str(),
               MB_OK | MB_ICONERROR);
    return;
  }
  const bool more = m_runs.size() > static_cast<std::size_t>(kHistoryShownRuns);
  if (more) m_runs.resize(kHistoryShownRuns);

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
    // The runs that did not pass stand out.
    if (view && run.result != history::kPassed) {
      if (QTreeWidgetItem* item = view->topLevelItem(row)) {
        for (int c = 0; c < view->columnCount(); ++c) item->setForeground(c, QBrush(QColor(0xC0, 0, 0)));
      }
    }
  }
  m_strCount = more ? "最近的 " + std::to_string(m_runs.size()) + " 条记录"
                    : "共 " + std::to_string(m_runs.size()) + " 条记录";
  UpdateData(FALSE);
}

void CHistoryDlg::OnFailedOnly() {
  UpdateData(TRUE);
  LoadRuns();
}

void CHistoryDlg::OnExport() {
  platform::FileDialogRequest request;
  request.owner = this;
  request.open = false;
  request.filter = "CSV File(*.csv)|*.csv||";
  request.defaultName = "zentro-history.csv";
  request.defaultExt = "csv";
  request.mustExist = false;
  request.title = "导出CSV";
  std::vector<std::string> paths;
  if (!platform::ShowFileDialog(request, &paths) || paths.empty()) return;

  std::vector<history::RunRecord> runs;
  std::string why;
  update::AtomicFile file;
  bool ok = ReadRuns(0, &runs, &why) && file.Open(paths.front(), &why);
  if (ok) {
    std::string text = history::CsvHeading();
    for (const history::RunRecord& run : runs) text += history::CsvLine(run);
    ok = std::fwrite(text.data(), 1, text.size(), file.stream()) == text.size() && file.Commit(&why);
    if (!ok && why.empty()) why = "cannot write " + paths.front();
  }
  if (!ok) {
    MessageBox(this, ("导出失败。\n" + why).c_str(), platform::AppName().c_str(), MB_OK | MB_ICONERROR);
  }
}
