#include "link/gui/download_status_dialog.h"

#include <utility>

#include "link/usb_access.h"
#include "link/variants.h"
#include "platform/msgbox.h"
#include "ui/colorref.h"

namespace {

// The transfer thread's reports become WM_DWN_STATUS messages sent to the
// dialog; once the dialog's window has gone they return at once.
class DialogReporter : public zlink::UsbDownloadReporter {
 public:
  explicit DialogReporter(HWND dlg) : dlg_(dlg) {}
  void Status(int kind, const std::string& text, long value) override {
    // Kinds 0 and 5 carry a text object, 3 a number, the others C text.
    LPARAM l;
    if (kind == zlink::kDwnProgress)
      l = static_cast<LPARAM>(value);
    else if (kind == zlink::kDwnTextA || kind == zlink::kDwnFileName)
      l = reinterpret_cast<LPARAM>(&text);
    else
      l = reinterpret_cast<LPARAM>(text.c_str());
    SendMessage(dlg_, WM_DWN_STATUS, static_cast<WPARAM>(kind), l);
  }

 private:
  HWND dlg_;
};

}  // namespace

const DialogTemplate& CUsbDwn::TemplateOf() {
  static const DialogTemplate t{
      IDD_USB_DWN,
      "CUsbDwn",
      QT_TR_NOOP("下载状态"),
      276,
      62,
      "MS Shell Dlg",
      8,
      // Caption and modal frame; the close box acts as Esc.
      kDlgSysMenu,
      {
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("File name:"), 7, 7, 34, 8, true, 0, nullptr},
          {IDC_DWN_FILE_NAME, CtlKind::Label, "", 42, 7, 227, 8, true, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("下载:"), 7, 21, 24, 8, true, 0, nullptr},
          {IDC_DWN_PROGRESS, CtlKind::Progress, "", 33, 19, 187, 10, true, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("下载速度:"), 7, 34, 36, 8, true, 0, nullptr},
          {IDC_DWN_SPEED, CtlKind::Label, "", 44, 34, 42, 9, true, 0, nullptr},
          {IDOK, CtlKind::DefPushButton, QT_TR_NOOP("OK"), 57, 49, 50, 6, false, 0, nullptr},
          {IDCANCEL, CtlKind::PushButton, QT_TR_NOOP("Cancel"), 124, 49, 50, 6, false, 0, nullptr},
          {IDC_DWN_TEXT_A, CtlKind::Label, "", 90, 34, 60, 9, false, 0, nullptr},
          {IDC_DWN_BYTES, CtlKind::Label, "", 224, 19, 45, 10, false, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Time elapsed:"), 150, 34, 46, 9, false, 0, nullptr},
          {IDC_DWN_SECONDS, CtlKind::Label, "", 198, 34, 20, 9, false, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("sec"), 220, 34, 14, 9, false, 0, nullptr},
          {IDC_DWN_INFO, CtlKind::Label, "", 7, 44, 262, 9, false, 0, nullptr},
          {IDC_DWN_EDIT, CtlKind::Edit, "", 180, 49, 40, 12, false, 0, nullptr},
      }};
  return t;
}

CUsbDwn::CUsbDwn(std::string imagePath, std::string displayName, QWidget* parent)
    : CDialog(TemplateOf(), parent),
      m_strImagePath(std::move(imagePath)),
      m_strDisplayName(std::move(displayName)) {
  barRepaint_.setSingleShot(true);
  connect(&barRepaint_, &QTimer::timeout, this, [this] { RepaintBar(); });
}

CUsbDwn::CUsbDwn(QWidget* parent) : CUsbDwn(std::string(), std::string(), parent) {}

void CUsbDwn::RepaintBar() {
  if (barPainted_.isValid() && barPainted_.elapsed() < kBarRepaintMs) {
    if (!barRepaint_.isActive()) barRepaint_.start(static_cast<int>(kBarRepaintMs - barPainted_.elapsed()));
    return;
  }
  barRepaint_.stop();
  barPainted_.restart();
  m_progress.update();
}

CUsbDwn::~CUsbDwn() { DestroyWindowState(); }

int CUsbDwn::DoModal() {
  int result = CDialog::DoModal();
  DestroyWindowState();
  return result;
}

void CUsbDwn::DestroyWindowState() {
  if (destroyed_) return;
  destroyed_ = true;
  g_bDownloadCancel.store(1);
  // Stop taking messages first: the thread's pending and later sends return
  // at once, so waiting for it cannot deadlock.
  Detach();
  if (thread_.joinable()) thread_.join();
  if (!succeeded_.load()) g_bDeviceOk.store(0);
}

void CUsbDwn::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_DWN_TEXT_A, m_strTextA);
  DDX_Text(pDX, IDC_DWN_BYTES, m_strBytes);
  DDX_Text(pDX, IDC_DWN_SPEED, m_strSpeed);
  DDX_Text(pDX, IDC_DWN_SECONDS, m_strSeconds);
  DDX_Control(pDX, IDC_DWN_PROGRESS, m_progress);
  DDX_Text(pDX, IDC_DWN_INFO, m_strInfo);
  DDX_Text(pDX, IDC_DWN_EDIT, m_strEdit);
  DDX_Text(pDX, IDC_DWN_FILE_NAME, m_strFileName);
}

BOOL CUsbDwn::OnInitDialog() {
  CDialog::OnInitDialog();
  m_strFileName = m_strDisplayName;

  // A load of the library for the open; the handshake takes its own.
  HANDLE pipe00 = zlink::UsbLibrary().OpenFile(zlink::kPipeOut);
  if (pipe00 == INVALID_HANDLE_VALUE) {
    g_bDeviceOk.store(0);
    initFailure_ = zlink::PipeNotOpenedText();
    MessageBox(this, zlink::kTextCantOpenUsb, zlink::ErrorCaption().c_str(), MB_ICONINFORMATION | MB_OK);
    EndDialog(IDCANCEL);
    return 1;
  }

  platform::Text box;
  const unsigned variant = static_cast<unsigned>(g_nDeviceVariant);
  if (!zlink::DeviceHandshake(pipe00, variant, &box)) {
    CloseHandle(pipe00);
    initFailure_ = zlink::HandshakeFailureText(variant);
    // The handshake's box, then the dialog closes as if cancelled.
    AfxMessageBox(box, MB_OK);
    EndDialog(IDCANCEL);
    return 1;
  }
  handshakePassed_ = true;

  zlink::ImageBytes image;
  platform::Text error;
  zlink::ImageLoad load = zlink::LoadUsbImage(m_strImagePath, &image, &error);
  if (load != zlink::ImageLoad::kOk) {
    CloseHandle(pipe00);
    g_bDeviceOk.store(0);
    initFailure_ = error;
    // An image that cannot be opened or read ends the initialisation
    // without a box; a refused or too large one says why.
    if (load == zlink::ImageLoad::kTooShort || load == zlink::ImageLoad::kCutShort ||
        load == zlink::ImageLoad::kNoMemory || load == zlink::ImageLoad::kTooLarge)
      MessageBox(this, error, zlink::ErrorCaption().c_str(), MB_ICONERROR | MB_OK);
    EndDialog(IDCANCEL);
    return 1;
  }

  threadRunning_.store(true);
  g_bDownloadCancel.store(0);  // before the thread: a close from now on stops it
  thread_ = std::thread(&CUsbDwn::TransferThread, this, pipe00, std::move(image));

  SendMessage(this, WM_DWN_STATUS, zlink::kDwnFileName, reinterpret_cast<LPARAM>(&m_strDisplayName));

  SetUpProgressBar();
  return 1;
}

void CUsbDwn::SetUpProgressBar() {
  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  m_progress.m_clrStart = 0x808000;
  m_progress.m_clrEnd = 0x800000;
  m_progress.m_clrText = 0x008000;
  m_progress.m_bShowPercent = 1;
  m_progress.update();
}

void CUsbDwn::TransferThread(HANDLE pipe00, zlink::ImageBytes image) {
  DialogReporter reporter(this);
  zlink::UsbTransferOptions options;
  options.noProgressLimitMs = noProgressLimitMs_;
  options.cancel = &g_bDownloadCancel;  // set when the window goes away
  zlink::UsbTransferResult result = zlink::UsbTransfer(pipe00, std::move(image), &reporter, options);
  transfer_ = result;
  succeeded_.store(result.Complete());
  if (!result.Complete()) g_bDeviceOk.store(0);
  // The Update button of the main window is enabled again.
  PostMessage(g_hMainWnd.load(), zlink::WM_MAIN_NOTIFY, 0, 1);
  if (result.Complete()) {
    // Every byte reached the device: the dialog closes by itself, whatever
    // the last percentage (a payload under 100 bytes reports none below 100).
    PostMessage(this, WM_CLOSE, 0, 0);
  } else if (!result.cancelled) {
    PostMessage(this, WM_DWN_FAILED, 0, 0);  // say why, then close
  }
  threadRunning_.store(false);
}

void CUsbDwn::OnTransferFailed() {
  // transfer_ was stored before the notice was posted.
  const platform::Text text = zlink::UsbTransferFailureText(transfer_);
  m_strInfo = text.local;
  if (QWidget* line = GetDlgWidget(IDC_DWN_INFO)) line->setVisible(true);
  UpdateData(0);
  MessageBox(this, text, zlink::ErrorCaption().c_str(), MB_ICONERROR | MB_OK);
  EndDialog(IDCANCEL);
}

LRESULT CUsbDwn::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DWN_FAILED) {
    OnTransferFailed();
    return 0;
  }
  if (msg != WM_DWN_STATUS) return 0;
  switch (wParam) {
    case zlink::kDwnTextA: m_strTextA = *reinterpret_cast<const std::string*>(lParam); break;
    case zlink::kDwnBytes: m_strBytes = reinterpret_cast<const char*>(lParam); break;
    case zlink::kDwnSpeed: m_strSpeed = reinterpret_cast<const char*>(lParam); break;
    case zlink::kDwnProgress:
      // The position at once, the repaint when due.
      m_progress.m_nPos = static_cast<int>(lParam);
      RepaintBar();
      return 0;
    case zlink::kDwnInfo: m_strInfo = reinterpret_cast<const char*>(lParam); break;
    case zlink::kDwnFileName: m_strFileName = *reinterpret_cast<const std::string*>(lParam); break;
    default: return 0;
  }
  UpdateData(0);
  return 0;
}
