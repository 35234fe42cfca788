// USB presence poll (timer 1, the library call on the poll's thread) and
// Read USB.
#include <QObject>
#include <QPointer>

#include "app/zentro_dlg.h"
#include "link/usb_access.h"
#include "platform/text.h"

namespace {

constexpr UINT kWmReaderEnded = WM_USER + 0x100;

// Hands what the reader thread posts to the main window, on the UI thread.
// Texts that reach no window (the relay went away first) go to the
// dropped-post handler, which frees them.
class ReaderRelay : public platform::MessageWindow {
 public:
  explicit ReaderRelay(CZentroDlg* wnd) : target_(wnd) {}
  ~ReaderRelay() override { Detach(); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    CZentroDlg* wnd = target_.data();
    if (msg == kWmReaderEnded) {
      if (wnd) wnd->m_bReaderRunning = 0;
      return 0;
    }
    if (wnd) return SendMessage(wnd, msg, wParam, lParam);
    platform::DropPost(msg, wParam, lParam);
    return 0;
  }

 private:
  QPointer<CZentroDlg> target_;
};

// The Read USB reader of a main window. It is a child object of the window,
// so it goes away with the window and waits for the reader thread first. The
// thread touches only this object: it reads a copy of the USB present flag
// that the poll keeps current, and its texts and its end reach the window
// through the relay.
class UsbReadHelper : public QObject {
 public:
  explicit UsbReadHelper(CZentroDlg* wnd) : QObject(wnd), relay_(wnd) { setObjectName("UsbReadHelper"); }
  ~UsbReadHelper() override { reader_.Stop(); }

  void SetPresent(bool present) { present_.store(present); }

  bool Start() {
    return reader_.Start(
        [this] { return present_.load(); },
        [this](char* text) { relay_.Post(zlink::WM_MAIN_NOTIFY, 1, reinterpret_cast<LPARAM>(text)); },
        [this] { relay_.Post(kWmReaderEnded, 0, 0); });
  }

  static UsbReadHelper* Of(CZentroDlg* wnd) {
    auto* helper = wnd->findChild<UsbReadHelper*>("UsbReadHelper", Qt::FindDirectChildrenOnly);
    return helper ? helper : new UsbReadHelper(wnd);
  }

 private:
  ReaderRelay relay_;
  std::atomic<bool> present_{false};
  zlink::UsbReader reader_;  // last: stopped before the relay goes away
};

}  // namespace

void CZentroDlg::OnReadUsb() {
  if (!zlink::UsbStartReadStream()) {
    MessageBox(this, zlink::kTextCantOpenUsb, zlink::ErrorCaption().c_str(), MB_ICONINFORMATION | MB_OK);
    return;
  }
  UsbReadHelper* helper = UsbReadHelper::Of(this);
  m_btnReadUsb.EnableWindow(0);
  m_bReaderRunning = 1;
  helper->SetPresent(m_bUsbPresent != 0);
  // A reader that has not ended yet (its end notice still on the way) goes
  // on reading; no second one is started.
  helper->Start();
}

void CZentroDlg::UsbPollTimer() {
  // One check at a time: timer 1 is set again when its answer has come.
  KillTimer(zlink::kUsbPollTimerId);
  m_usbPoll.Request();
}

void CZentroDlg::OnUsbPresence(bool present) {
  UsbReadHelper::Of(this)->SetPresent(present);
  if (!present) {
    m_strUsbStatus = platform::translate("UsbAccess", zlink::kTextUsbDisconnected);
    m_bUsbPresent = 0;
    m_btnReadUsb.EnableWindow(0);
  } else {
    m_strUsbStatus = platform::translate("UsbAccess", zlink::kTextUsbConnected);
    m_bUsbPresent = 1;
    if (!m_bReaderRunning) m_btnReadUsb.EnableWindow(1);
  }
  SetTimer(zlink::kUsbPollTimerId, zlink::UsbPollPeriod(present));
  UpdateData(0);
}
