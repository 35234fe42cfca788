/*
 * Builds the main window of a device updater and reacts to its buttons, menu, timer and worker
 * threads. TemplateOf supplies the controls with their handlers and DoDataExchange ties them to
 * members, so a handler changes a member and then calls UpdateData(0) to show it. Workers reach
 * the window through helpers that use RunOnUi, or through messages that OnMessage passes on. While
 * m_bRunActive is set, closing the window asks first, EnableUpdateButton refuses to enable Update,
 * and no station opens. OnInitDialog publishes the window in g_hMainWnd as its last step, and the
 * destructor withdraws it after the poll and the message delivery have stopped.
 */
#include "app/zentro_dlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <cstdlib>
#include <cstring>

#include "app/history_dlg.h"
#include "app/station_dlg.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_loop.h"
#include "platform/text.h"
#include "run/update_run.h"
#include "tools/header_gen_dlg.h"
#include "tools/sel_img_files.h"
#include "tools/sel_wav_files.h"

const char* const kProgramDisplayName = "zentro";
// QT_TRANSLATE_NOOP only marks the text for translation and leaves it as it is. AskToStopRun
// translates it at run time and has to use the same context, "CZentroDlg", or the lookup finds
// nothing.
const char* const kTextStopUpdate =
    QT_TRANSLATE_NOOP("CZentroDlg", "正在更新电子狗，是否停止更新？\n（正在传送的文件传送完后停止）");

// Id 101 gives "zentro Information(&A)...". The &A becomes the keyboard mnemonic once the text is
// a QMenu label.
std::string LoadStringResource(int id) {
  if (id == IDS_ABOUTBOX) return std::string(kProgramDisplayName) + " Information(&A)...";
  return {};
}

namespace {

// Icon 128 and the two bitmaps come from the program's Qt resources; a plain
// stand-in keeps the window usable should they be missing.
QIcon LoadMainIcon() {
  QIcon icon(QStringLiteral(":/icon128.png"));
  // An icon made from a file name can be non-null although the file cannot be loaded, so the list
  // of sizes is checked too.
  if (icon.isNull() || icon.availableSizes().isEmpty()) {
    QPixmap pm(32, 32);
    pm.fill(QColor(0, 64, 160));
    icon = QIcon(pm);
  }
  return icon;
}

QPixmap LoadBackground() {
  QPixmap pm(QStringLiteral(":/bitmap1024.bmp"));
  if (pm.isNull()) {
    pm = QPixmap(500, 233);
    pm.fill(QColor(0xE8, 0xEE, 0xF6));
  }
  return pm;
}

}  // namespace

// ------------------------------------------------------------------ template

const DialogTemplate& CZentroDlg::TemplateOf() {
  using D = CZentroDlg;
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. A row holds id, kind, text, x, y, width, height, visible, style flags and handler. The
  // QT_TR_NOOP texts are stored untranslated. The eight variant buttons need consecutive ids in
  // the order A to H, because ShowVariant computes a button's id from the variant number.
  static const DialogTemplate t{
      IDD_ZENTRO_DIALOG,
      "CZentroDlg",
      QT_TR_NOOP("GPS更新服务"),
      348,
      432,
      "宋体",
      9,
      kDlgSysMenu | kDlgMinimizeBox | kDlgAppWindow,
      {
          {IDC_LIST_STATUS, CtlKind::ListBox, "", 8, 73, 178, 52, false, kCtlNotify | kCtlVScroll, nullptr},
          {IDC_RESET, CtlKind::PushButton, QT_TR_NOOP("Reset"), 181, 129, 50, 21, false, 0,
           ON_CTL(&D::OnReset)},
          {IDC_BROWSE, CtlKind::PushButton, QT_TR_NOOP("Browse"), 232, 129, 50, 22, false, 0,
           ON_CTL(&D::OnBrowse)},
          {IDC_UPDATE, CtlKind::PushButton, QT_TR_NOOP("更新"), 267, 169, 56, 34, true, 0,
           ON_CTL(&D::OnUpdate)},
          {IDC_EDIT_PATH, CtlKind::Edit, "", 174, 370, 172, 13, false, kCtlReadOnly, nullptr},
          {IDC_PROGRESS, CtlKind::Progress, "", 3, 332, 330, 15, false, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("File  :"), 108, 323, 19, 9, false, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("COM Port :"), 19, 83, 37, 9, false, 0, nullptr},
          {IDC_COM_PORT, CtlKind::DropList, "", 64, 78, 48, 58, false, kCtlSorted | kCtlVScroll,
           ON_CTL(&D::OnComPortChange)},
          {IDC_VOICE_TOOL, CtlKind::PushButton, QT_TR_NOOP("VOXA Data Generation"), 61, 101, 132, 21, false,
           0, ON_CTL(&D::OnVoiceTool)},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("BaudRate :"), 129, 83, 36, 9, false, 0, nullptr},
          {IDC_SPEED, CtlKind::DropList, "", 173, 78, 48, 58, false, kCtlSorted | kCtlVScroll,
           ON_CTL(&D::OnSpeedChange)},
          {IDC_CONNECT, CtlKind::PushButton, QT_TR_NOOP("Connect"), 255, 76, 79, 17, false, 0,
           ON_CTL(&D::OnConnect)},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("STEP. 2"), 17, 67, 331, 31, false, 0, nullptr},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("STEP. 1"), 18, 119, 330, 35, false, 0, nullptr},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("STEP. 3"), 1, 297, 330, 77, false, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Console Output : "), 39, 325, 58, 9, false, 0, nullptr},
          {IDC_CONSOLE, CtlKind::Edit, "", 0, 369, 348, 57, true, 0, nullptr},
          {IDC_HEADER_TOOL, CtlKind::PushButton, QT_TR_NOOP("Header Generation"), 202, 97, 132, 21, false, 0,
           ON_CTL(&D::OnHeaderTool)},
          {IDC_IMAGE_TOOL, CtlKind::PushButton, QT_TR_NOOP("Select Imgae Files"), 146, 0, 123, 15, false, 0,
           ON_CTL(&D::OnImageTool)},
          {IDC_USB_STATUS, CtlKind::Label, QT_TR_NOOP("USB: OK"), 8, 194, 221, 16, true, kCtlVCenter,
           nullptr},
          {IDC_BUSY_STATUS, CtlKind::Label, "", 8, 211, 250, 10, false, 0, nullptr},
          // Not in the Windows window, which served variant D only.
          {IDC_VARIANT_STATUS, CtlKind::Label, "", 150, 194, 100, 16, true, kCtlVCenter, nullptr},
          {IDC_RECEIVE_LOG, CtlKind::Edit, "", 0, 311, 178, 52, false, kCtlMultiLine | kCtlVScroll, nullptr},
          {IDC_READ_USB, CtlKind::PushButton, QT_TR_NOOP("Read USB"), 274, 0, 38, 15, false, 0,
           ON_CTL(&D::OnReadUsb)},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Status Monitor Window:"), 12, 10, 77, 9, false, 0,
           nullptr},
          {IDC_BUTTON4, CtlKind::PushButton, QT_TR_NOOP("Button4"), 91, 0, 50, 15, false, 0, nullptr},
          {IDC_STATIC, CtlKind::Picture, ":/bitmap153.bmp", 294, 77, 32, 53, false, 0, nullptr},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("更新选择"), 0, 161, 258, 25, true, 0, nullptr},
          {IDC_CHECK_VOICE, CtlKind::CheckBox, QT_TR_NOOP("语音"), 63, 170, 32, 11, true, 0,
           ON_CTL(&D::OnVoiceCheck)},
          {IDC_CHECK_DATA, CtlKind::CheckBox, QT_TR_NOOP("数据"), 124, 170, 32, 11, true, 0,
           ON_CTL(&D::OnDataCheck)},
          {IDC_CHECK_SOFTWARE, CtlKind::CheckBox, QT_TR_NOOP("软件"), 191, 170, 32, 11, true, 0,
           ON_CTL(&D::OnSoftwareCheck)},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("更新说明"), 0, 188, 258, 94, false, 0, nullptr},
          {IDC_EXIT, CtlKind::PushButton, QT_TR_NOOP("退出"), 267, 232, 56, 38, false, 0, ON_CTL(&D::OnExit)},
          {IDC_NOTES, CtlKind::Edit, "", 4, 197, 248, 78, false, kCtlMultiLine, nullptr},
          {IDC_STATIC, CtlKind::GroupBox, QT_TR_NOOP("选择加密方式"), 6, 27, 337, 32, false, 0, nullptr},
          {IDC_VARIANT_A + 0, CtlKind::RadioButton, QT_TR_NOOP("加密A"), 14, 42, 36, 10, false, kCtlGroup,
           ON_CTL(&D::OnVariantA)},
          {IDC_VARIANT_A + 1, CtlKind::RadioButton, QT_TR_NOOP("加密B"), 59, 42, 36, 10, false, 0,
           ON_CTL(&D::OnVariantB)},
          {IDC_VARIANT_A + 2, CtlKind::RadioButton, QT_TR_NOOP("加密C"), 103, 42, 36, 10, false, 0,
           ON_CTL(&D::OnVariantC)},
          {IDC_VARIANT_A + 3, CtlKind::RadioButton, QT_TR_NOOP("加密D"), 143, 41, 36, 10, false, 0,
           ON_CTL(&D::OnVariantD)},
          {IDC_VARIANT_A + 4, CtlKind::RadioButton, QT_TR_NOOP("加密E"), 183, 41, 36, 10, false, 0,
           ON_CTL(&D::OnVariantE)},
          {IDC_VARIANT_A + 5, CtlKind::RadioButton, QT_TR_NOOP("加密F"), 223, 41, 36, 10, false, 0,
           ON_CTL(&D::OnVariantF)},
          {IDC_VARIANT_A + 6, CtlKind::RadioButton, QT_TR_NOOP("加密G"), 268, 41, 36, 10, false, 0,
           ON_CTL(&D::OnVariantG)},
          {IDC_VARIANT_A + 7, CtlKind::RadioButton, QT_TR_NOOP("加密H"), 303, 41, 36, 10, false, 0,
           ON_CTL(&D::OnVariantH)},
      }};
  return t;
}

// ------------------------------------------------------------------ lifetime

CZentroDlg::CZentroDlg(QWidget* parent) : CDialog(TemplateOf(), parent), m_hIcon(LoadMainIcon()) {}

CZentroDlg::~CZentroDlg() {
  // The poll first: it never waits for a library call in progress.
  m_usbPoll.Stop();
  // No message reaches the window from here on: a worker blocked in a send
  // gets 0 back at once (the serial receive thread included).
  Detach();
  // Clears the global only while it still names this window. If another window has taken its
  // place, the exchange fails and that window stays registered.
  HWND self = this;
  g_hMainWnd.compare_exchange_strong(self, nullptr);
}

// Serves both directions of UpdateData. With UpdateData(0) the text, check and radio members
// overwrite their controls, so a text put straight into one of those controls lasts only until the
// next such call. Change the member instead. The DDX_Control lines bind the wrapper objects that
// the other methods use, so those work only after the first exchange.
void CZentroDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_COM_PORT, m_cbComPort);
  DDX_Control(pDX, IDC_LIST_STATUS, m_lbStatus);
  DDX_Text(pDX, IDC_EDIT_PATH, m_strDownloadPath);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_UPDATE, m_btnUpdate);
  DDX_Control(pDX, IDC_SPEED, m_cbSpeed);
  DDX_Control(pDX, IDC_CONSOLE, m_edtConsole);
  DDX_Control(pDX, IDC_CONNECT, m_btnConnect);
  DDX_Text(pDX, IDC_USB_STATUS, m_strUsbStatus);
  DDX_Control(pDX, IDC_RECEIVE_LOG, m_edtReceive);
  DDX_Control(pDX, IDC_READ_USB, m_btnReadUsb);
  DDX_Check(pDX, IDC_CHECK_VOICE, m_nVoice);
  DDX_Check(pDX, IDC_CHECK_DATA, m_nData);
  DDX_Check(pDX, IDC_CHECK_SOFTWARE, m_nSoftware);
  DDX_Text(pDX, IDC_NOTES, m_strNotes);
  // The member is a zero-based position in the group that starts at IDC_VARIANT_A: 0 is A, and the
  // initial 3 is D, control 1074.
  DDX_Radio(pDX, IDC_VARIANT_A, m_nRadio);
}

BOOL CZentroDlg::OnInitDialog() {
  // The controls exist; the variables go to the controls.
  CDialog::OnInitDialog();

  // The About item lives in the window's context menu (OnContextMenu).

  // Progress bar: 0..100 at 0, black to blue, white percentage.
  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  m_progress.m_clrStart = RGB(0, 0, 0);
  m_progress.m_clrEnd = RGB(0, 0, 255);
  m_progress.m_clrText = RGB(255, 255, 255);
  m_progress.m_bShowPercent = 1;
  m_progress.update();

  // Update enabled; Read USB waits for a device.
  m_btnUpdate.EnableWindow(1);
  m_btnReadUsb.EnableWindow(0);

  // The program's icon.
  setWindowIcon(m_hIcon);

  // Background picture and its size.
  m_bmpBackground = LoadBackground();
  int w = m_bmpBackground.width();
  int h = m_bmpBackground.height();

  // The device variant of the radio buttons (D unless the application
  // gave another).
  g_nDeviceVariant = m_nRadio;
  // Has to follow the assignment above, since ShowVariant reads g_nDeviceVariant and not m_nRadio.
  ShowVariant();

  // The background's width by its height + 120, in the middle of the screen.
  int screenW = 0, screenH = 0;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    screenW = screen->geometry().width();
    screenH = screen->geometry().height();
  }
  // The 120 extra pixels lie below the picture, which OnPaint draws unscaled from the top left
  // corner. Example: a 500 by 233 picture on a 1920 by 1080 screen gives a window of 500 by 353 at
  // x = 960 - 250 = 710 and y = 540 - 176 = 364.
  setFixedSize(w, h + 120);
  move(screenW / 2 - w / 2, screenH / 2 - (h + 120) / 2);
  update();

  // The device maker's USB library (none when it cannot be loaded).
  g_hUsbLib = LoadLibraryA("ZorvexUSB.dll");

  // The program folder, then the COM port and speed lists.
  GetProgramFolder(m_szProgramFolder);
  InitPortControls();

  // The version in the update notes, which take the focus.
  m_strNotes = "V1.0\r\n";
  // The notes member was set after the base class had copied the members to the controls, so the
  // edit receives the version with a later UpdateData(0).
  if (QWidget* notes = GetDlgWidget(IDC_NOTES)) notes->setFocus(Qt::OtherFocusReason);

  // First USB presence poll in 100 ms; the library call runs on the poll's
  // thread, which posts its answer back.
  HWND self = this;
  // Start comes before the timer because a timer tick asks this poll for an answer. The callback
  // runs on the poll's thread, so it only posts and touches no control or member. It captures the
  // window pointer, which is why the destructor stops the poll before anything else.
  m_usbPoll.Start([self](bool present) { PostMessage(self, kWmUsbPresence, present ? 1 : 0, 0); });
  SetTimer(zlink::kUsbPollTimerId, zlink::kUsbPollFirstMs);

  // The runs that wait for the history server go now.
  StartHistorySender();

  // From now on worker threads may post to the window.
  g_hMainWnd = this;
  return 1;
}

// Copies at most 255 characters into a cleared 256-byte area, so a terminating zero remains even
// when a long path is cut. Then everything after the last '/' is zeroed: "/opt/zentro/bi" has its
// last separator at index 11, bytes 12 to 254 are cleared, and "/opt/zentro/" is left. A text
// without a separator stays as copied.
void CZentroDlg::GetProgramFolder(char* buffer) {
  std::memset(buffer, 0, 256);
  std::string folder = platform::ProgramFolder();
  std::strncpy(buffer, folder.c_str(), 255);
  // Keep the folder up to its last separator (the path may have been cut).
  if (char* last = std::strrchr(buffer, '/'))
    std::memset(last + 1, 0, 255 - static_cast<size_t>(last + 1 - buffer));
}

// ------------------------------------------------------------------ ports

int CZentroDlg::FillComPortList() {
  std::vector<platform::SerialPortInfo> ports = platform::EnumerateSerialPorts();
  for (const platform::SerialPortInfo& port : ports) {
    // The list is sorted, so a new name need not land at the end. The tip therefore goes to the
    // index AddString returns, not to a running count.
    int index = m_cbComPort.AddString(port.name);
    std::string tip = port.device;
    if (!port.description.empty()) tip += " (" + port.description + ")";
    m_cbComPort.SetItemTip(index, tip);
  }
  return static_cast<int>(ports.size());
}

void CZentroDlg::InitPortControls() {
  int n = FillComPortList();
  m_cbSpeed.AddString("115200");
  m_cbSpeed.AddString("57600");
  // Sorted as text, "115200" comes before "57600", so index 0 is 115200, the same speed that is
  // stored in m_setCom below. A further speed that sorts earlier, such as "1000000", would break
  // this match.
  m_cbSpeed.SetCurSel(0);
  // Without a port the selection and m_setCom stay untouched.
  if (n <= 0) return;
  m_cbComPort.SetCurSel(0);
  std::string text = m_cbComPort.GetLBText(0);
  // Drops the three-character prefix, so "COM12" becomes "12" and port 12. A name of three
  // characters or fewer leaves an empty text, which atoi turns into port 0.
  text.erase(0, std::min<size_t>(3, text.size()));
  m_setCom.m_nPort = std::atoi(text.c_str());
  m_setCom.m_nSpeed = 115200;
}

// Stores the port for the next use of m_setCom, by the same prefix rule as InitPortControls; it
// does not open or close anything.
void CZentroDlg::OnComPortChange() {
  std::string text = m_cbComPort.GetLBText(m_cbComPort.GetCurSel());
  if (!text.empty()) text.erase(0, std::min<size_t>(3, text.size()));
  m_setCom.m_nPort = std::atoi(text.c_str());
}

void CZentroDlg::OnSpeedChange() {
  m_setCom.m_nSpeed = std::atoi(m_cbSpeed.GetLBText(m_cbSpeed.GetCurSel()).c_str());
}

// ------------------------------------------------------------------ services

void CZentroDlg::AppendStatusLine(const std::string& text) {
  // Captures by reference, which works because RunOnUi returns only after the lambda has run.
  // Index -1 appends, and DeleteLastStatusLine relies on new lines being at the end.
  RunOnUi([&] {
    int index = m_lbStatus.InsertString(-1, text);
    m_lbStatus.SetAnchorIndex(index);
  });
}

void CZentroDlg::DeleteLastStatusLine() {
  // Count and deletion run in one call on the UI thread, so no line from another thread can slip
  // in between and make the index stale. An empty list is left alone.
  RunOnUi([&] {
    int count = m_lbStatus.GetCount();
    if (count > 0) m_lbStatus.DeleteString(count - 1);
  });
}

void CZentroDlg::AppendReceiveLog(const std::string& text) {
  RunOnUi([&] {
    // The end of the text, whatever its length.
    int end = m_edtReceive.GetWindowTextLength();
    // An empty selection at the end turns ReplaceSel into an append. With a selection left by the
    // user it would overwrite that text.
    m_edtReceive.SetSel(end, end);
    m_edtReceive.ReplaceSel(text);
  });
}

// Disabling goes through at any time. A refused request to enable is not remembered, so someone
// has to ask again once m_bRunActive is false.
void CZentroDlg::EnableUpdateButton(BOOL enable) {
  // Disabled for the whole run, whoever asks to enable it meanwhile (the
  // end of a transfer, the UART download).
  if (enable && m_bRunActive.load()) return;
  m_btnUpdate.EnableWindow(enable);
}
void CZentroDlg::EnableReadUsbButton(BOOL enable) { m_btnReadUsb.EnableWindow(enable); }

void CZentroDlg::SetButtonText(int id, const std::string& text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

void CZentroDlg::SetProgressPos(int pos) {
  RunOnUi([&] { m_progress.SetPos(pos); });
}

// The mask keeps the id within the eight buttons: variant 3 gives 1071 + 3 = 1074, "加密D", and a
// value of 9 would wrap to 1. Call it after g_nDeviceVariant changes, because nothing else
// refreshes the label.
void CZentroDlg::ShowVariant() {
  // The variant's radio button text ("加密B"), in the window's language.
  const int id = IDC_VARIANT_A + (g_nDeviceVariant & 7);
  for (const ControlTemplate& c : TemplateOf().controls) {
    if (c.id != id) continue;
    if (QLabel* label = qobject_cast<QLabel*>(GetDlgWidget(IDC_VARIANT_STATUS)))
      label->setText(platform::qt::ToQ(platform::translate(TemplateOf().context, c.text)));
  }
}

// m_bUnpackingShown makes repeated calls with the same value do nothing. Qt stacks override
// cursors, so a second set without its own restore would leave the wait cursor on after the
// unpacking.
void CZentroDlg::ShowUnpacking(bool active) {
  QLabel* line = qobject_cast<QLabel*>(GetDlgWidget(IDC_BUSY_STATUS));
  if (active && !m_bUnpackingShown) {
    m_bUnpackingShown = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (line) {
      // The run's own note, without its line end.
      std::string text = platform::translate("UpdateRun", app::kTextUnpacking);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      line->setText(platform::qt::ToQ(text));
      line->setVisible(true);
    }
    // On the screen now: the unpacking keeps the UI thread from painting.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // processEvents left mouse and keyboard input queued, so no click can start another handler
    // from inside this call. repaint draws at once instead of waiting for the event loop, which
    // will not run during the unpacking.
    if (line) line->repaint();
  } else if (!active && m_bUnpackingShown) {
    m_bUnpackingShown = false;
    if (line) line->setVisible(false);
    QApplication::restoreOverrideCursor();
  }
}

// ------------------------------------------------------------------ handlers

void CZentroDlg::OnReset() {
  m_lbStatus.ResetContent();
  m_strDownloadPath.clear();
  m_strVoicePath.clear();
  m_strMapPath.clear();
  m_progress.SetPos(0);
  m_edtReceive.SetWindowText("");
  // Empties the path edit, whose text follows m_strDownloadPath. The check boxes keep their state
  // because their members were not reset.
  UpdateData(0);
}

void CZentroDlg::OnBrowse() {
  platform::FileDialogRequest request;
  request.owner = this;
  request.open = true;
  request.filter = "All File(*.*) |*.*||";
  request.mustExist = true;
  std::vector<std::string> paths;
  // Cancelling keeps the earlier path and adds no status line. Only the first chosen file counts.
  if (platform::ShowFileDialog(request, &paths) && !paths.empty()) {
    m_strDownloadPath = paths.front();
    AppendStatusLine(m_strDownloadPath + " Selected ...");
    m_btnUpdate.EnableWindow(1);
  }
  UpdateData(0);
}

// The new state comes from the member, not from the control, and UpdateData(0) then sets the box
// to match. The other two check handlers work the same way.
void CZentroDlg::OnVoiceCheck() {
  m_nVoice = m_nVoice ? 0 : 1;
  UpdateData(0);
}

void CZentroDlg::OnDataCheck() {
  m_nData = m_nData ? 0 : 1;
  UpdateData(0);
}

void CZentroDlg::OnSoftwareCheck() {
  m_nSoftware = m_nSoftware ? 0 : 1;
  UpdateData(0);
}

// The eight variant handlers store 0 to 7 for A to H, matching the offsets from IDC_VARIANT_A, and
// then refresh the label, which reads the global.
void CZentroDlg::OnVariantA() {
  g_nDeviceVariant = 0;
  ShowVariant();
}
void CZentroDlg::OnVariantB() {
  g_nDeviceVariant = 1;
  ShowVariant();
}
void CZentroDlg::OnVariantC() {
  g_nDeviceVariant = 2;
  ShowVariant();
}
void CZentroDlg::OnVariantD() {
  g_nDeviceVariant = 3;
  ShowVariant();
}
void CZentroDlg::OnVariantE() {
  g_nDeviceVariant = 4;
  ShowVariant();
}
void CZentroDlg::OnVariantF() {
  g_nDeviceVariant = 5;
  ShowVariant();
}
void CZentroDlg::OnVariantG() {
  g_nDeviceVariant = 6;
  ShowVariant();
}
void CZentroDlg::OnVariantH() {
  g_nDeviceVariant = 7;
  ShowVariant();
}

void CZentroDlg::OnExit() {
  if (m_bRunActive.load()) {
    AskToStopRun();  // the run ends the window when it has stopped
    return;
  }
  // exchange puts null into the global before the library is unloaded, so later readers find no
  // handle and a second pass through here frees nothing.
  if (platform::HMODULE lib = g_hUsbLib.exchange(nullptr)) FreeLibrary(lib);
  EndDialog(IDCANCEL);
}

void CZentroDlg::OnCancel() {
  if (m_bRunActive.load()) {
    AskToStopRun();
    return;
  }
  CDialog::OnCancel();
}

void CZentroDlg::OnOK() {
  if (m_bRunActive.load()) return;  // Enter never ends a run
  CDialog::OnOK();
}

void CZentroDlg::AskToStopRun() {
  if (m_bStopRequested) return;  // asked and answered already
  const std::string question = platform::translate("CZentroDlg", kTextStopUpdate);
  // The box stays open for as long as the user thinks, and the run may end meanwhile. m_bRunActive
  // is therefore read again after the answer, so that a late yes leaves no stop request behind for
  // the next run. A no leaves the flag clear, and the next attempt to close asks again.
  if (MessageBox(this, question.c_str(), platform::AppName().c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES &&
      m_bRunActive.load())
    m_bStopRequested = true;
}

void CZentroDlg::OnVoiceTool() {
  CSelWavFiles dlg(this);
  dlg.DoModal();
}

void CZentroDlg::OnHeaderTool() {
  auto* dlg = new CHeaderGenDlg(this);
  dlg->DoModal();
  // DoModal has returned, so the dialog is closed and this method, which created it, deletes it.
  // OnImageTool follows the same pattern.
  delete dlg;
}

void CZentroDlg::OnImageTool() {
  auto* dlg = new CSelImgFiles(this);
  dlg->DoModal();
  delete dlg;
}

void CZentroDlg::OnHistory() {
  CHistoryDlg dlg(this);
  dlg.DoModal();
}

void CZentroDlg::OnStation() {
  if (m_bRunActive.load()) return;  // one run at a time
  // The station receives this window by reference and lives on the stack, so it is gone before the
  // window can be.
  CStationDlg dlg(*this);
  dlg.DoModal();
}

// ------------------------------------------------------------------ notices

LRESULT CZentroDlg::OnCommText(WPARAM, LPARAM) {
  // The received chunk (the receive thread waits meanwhile), up to its
  // terminating zero.
  int length = std::clamp(m_comm.m_nTextLength, 0, static_cast<int>(sizeof(m_comm.m_szText)));
  std::string text(m_comm.m_szText, static_cast<size_t>(length));
  // Cuts at the first zero byte: a length of 5 with the bytes A, B, 0, C, D gives "AB". Measuring
  // the string copy rather than the buffer keeps strlen within bounds when the chunk fills the
  // buffer and has no zero.
  text.resize(std::strlen(text.c_str()));
  AppendReceiveLog(text);
  return 0;
}

// wParam decides what lParam means: a flag for 0, an owned pointer for 1. Other values are
// ignored, and their lParam is not freed.
LRESULT CZentroDlg::OnMainNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0) {
    EnableUpdateButton(lParam != 0 ? 1 : 0);
    UpdateData(0);
  } else if (wParam == 1) {
    char* text = reinterpret_cast<char*>(lParam);  // malloc'ed by the poster; ours now
    if (text) {
      // The limit is tested before the new text is added. At 16384 characters the text is still
      // appended, at 16385 the log is emptied first, so the log can exceed the limit by one text.
      if (m_edtReceive.GetWindowTextLength() > kReceiveLogTrim) m_edtReceive.SetWindowText("");
      AppendReceiveLog(text);
      // AppendReceiveLog got a std::string copy and has finished with it, so the buffer can go. It
      // came from malloc, so delete would be wrong here.
      std::free(text);
    }
  }
  return 0;
}

// Takes over the ownership OnMainNotify would have had. The wParam test is essential: with wParam
// 0, lParam is a plain flag such as 1, and passing that to free would corrupt the heap.
void FreeDroppedMainNotify(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MAIN_NOTIFY && wParam == 1 && lParam) std::free(reinterpret_cast<void*>(lParam));
}

// Only the first two messages return their handler's result; the presence answer and unknown
// messages give 0. For presence, wParam is the 1 or 0 posted by the callback set in OnInitDialog.
LRESULT CZentroDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMM_TEXT) return OnCommText(wParam, lParam);
  if (msg == WM_MAIN_NOTIFY) return OnMainNotify(wParam, lParam);
  if (msg == kWmUsbPresence) OnUsbPresence(wParam != 0);
  return 0;
}

void CZentroDlg::OnTimer(UINT id) {
  if (id == zlink::kUsbPollTimerId) UsbPollTimer();
}

void CZentroDlg::OnSysCommand(UINT id) {
  // Windows reserves the low four bits of a system command id, so they are masked off: 0x0013
  // counts as 0x0010, the About item.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.DoModal();
  }
}

// Menu entries hold pointers to methods without parameters, so this wrapper supplies the id that
// OnSysCommand expects.
void CZentroDlg::OnAboutMenu() { OnSysCommand(IDM_ABOUTBOX); }

std::vector<CZentroDlg::MenuEntry> CZentroDlg::ContextMenuEntries() const {
  // The order is part of the contract with OnContextMenu, which draws its separator before index
  // 3, the first tool. Adding or removing an entry ahead of the tools means changing that number
  // as well.
  return {
      {LoadStringResource(IDS_ABOUTBOX), &CZentroDlg::OnAboutMenu},
      {platform::translate("CZentroDlg", "更新记录"), &CZentroDlg::OnHistory},
      {platform::translate("CZentroDlg", "连续更新..."), &CZentroDlg::OnStation},
      {"Header Generation", &CZentroDlg::OnHeaderTool},
      {"Select Image Files", &CZentroDlg::OnImageTool},
      {"VOXA Data Generation", &CZentroDlg::OnVoiceTool},
  };
}

void CZentroDlg::OnContextMenu(const QPoint& globalPos) {
  const std::vector<MenuEntry> entries = ContextMenuEntries();
  QMenu menu(this);
  std::vector<QAction*> actions;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i == 3) menu.addSeparator();  // the About item, the history and the station, then the tools
    // The separator is not stored, so actions[i] still belongs to entries[i] in the search below.
    actions.push_back(menu.addAction(platform::qt::ToQ(entries[i].label)));
  }
  // Blocks until the menu closes and returns null when it is dismissed without a choice, in which
  // case no handler runs.
  QAction* chosen = menu.exec(globalPos);
  for (size_t i = 0; i < actions.size(); ++i)
    if (chosen && chosen == actions[i]) (this->*entries[i].handler)();
}

void CZentroDlg::OnPaint(QPainter& painter) {
  if (isMinimized()) {
    const int size = 32;
    // The added 1 rounds an odd remainder up: a width of 160 gives x = 64, a width of 161 gives
    // 65.
    int x = (width() - size + 1) / 2;
    int y = (height() - size + 1) / 2;
    painter.fillRect(rect(), palette().window());
    m_hIcon.paint(&painter, x, y, size, size);
    return;
  }
  if (!m_bmpBackground.isNull()) painter.drawPixmap(0, 0, m_bmpBackground);
}
