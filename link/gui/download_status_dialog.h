// CUsbDwn: the download status dialog (dialog 150, "下载状态") that sends
// one download image to the device over USB.
//
// The update run creates the dialog with the image's path and display name,
// with no parent, and runs it modally. While it initialises the dialog opens
// "PIPE00", runs the device handshake, loads the whole image and starts the
// transfer thread, which reports with WM_DWN_STATUS (sent) and closes the
// dialog once the device has taken every byte of the image (the bar then
// stands at 100; it never passes 100, see zlink::UsbProgressPercent).
// Enter, Esc and the close box end the dialog at any time.
//
// The transfer decides how often it reports (see UsbTransfer): the progress
// bar only when its percentage changes, the byte counter at most about 30
// times a second and at the end, the speed once a second. Each report waits
// for the dialog to take it, so the window costs the transfer only those
// few waits, however fast the device is. The bar takes every position at
// once but repaints at most every kBarRepaintMs, so that painting does not
// compete with a fast transfer either.
//
// An initialisation that stops before the transfer (the pipe does not
// open, the handshake fails, the image cannot be loaded) closes the dialog
// after its box (an image that cannot be opened or read has none), so that
// the run never waits on an empty dialog; InitFailure() says why.
//
// A transfer that ends short without the user's doing (the device went
// away, stopped taking data, refused it) says so: the hidden info line
// (1050) is shown with how many bytes the device took (or at most took) of
// how many and why, the same text comes in a box, and the dialog closes.
//
// The speed (1048) follows the transfer once a second, "0KB" while the
// device takes nothing, and ends with the final rate of a complete
// transfer, also one shorter than a second.
//
// When the dialog's window goes away (the end of DoModal, or destruction)
// g_bDownloadCancel is set, the window stops taking messages and the dialog
// waits for the transfer thread, which stops after its current write: the
// thread never outlives its dialog.
//
// Result: Succeeded() is true only when the handshake passed and the device
// took every byte of the image. Whenever it is false after DoModal, g_bDeviceOk
// is 0 as well (also for a pipe that did not open or an image that could not
// be loaded), so a step reported by that flag is never reported as passed
// for an image that was not sent.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "link/usb_download.h"
#include "platform/qt/dialog.h"
#include "ui/gradient_progress_ctrl.h"

constexpr int IDD_USB_DWN = 150;
// The progress bar repaints at most this often (about 30 times a second).
constexpr int kBarRepaintMs = 33;
constexpr UINT WM_DWN_STATUS = zlink::WM_DWN_STATUS;
// Posted by the transfer thread to its dialog: the transfer ended short.
constexpr UINT WM_DWN_FAILED = WM_USER + 2;

// Controls of dialog 150.
constexpr int IDC_DWN_TEXT_A = 1049;  // hidden
constexpr int IDC_DWN_BYTES = 1046;   // hidden
constexpr int IDC_DWN_SPEED = 1048;
constexpr int IDC_DWN_SECONDS = 1047;  // hidden
constexpr int IDC_DWN_PROGRESS = 1014;
constexpr int IDC_DWN_INFO = 1050;  // hidden
constexpr int IDC_DWN_EDIT = 1026;  // hidden
constexpr int IDC_DWN_FILE_NAME = 1051;

class CUsbDwn : public CDialog {
  Q_OBJECT

 public:
  // imagePath: the download image to send; displayName: the name shown as
  // "File name:" (for example "软件文件").
  CUsbDwn(std::string imagePath, std::string displayName, QWidget* parent = nullptr);
  // A dialog without an image (its initialisation then finds nothing to send).
  explicit CUsbDwn(QWidget* parent = nullptr);
  ~CUsbDwn() override;

  static const DialogTemplate& TemplateOf();

  // Runs the dialog modally; when it ends, the window goes away (see above).
  int DoModal();

  // ---- members, in order --------------------------------------------------
  std::string m_strTextA;                // 1049, kind 0
  std::string m_strBytes;                // 1046, kind 1
  std::string m_strSpeed;                // 1048, kind 2
  std::string m_strSeconds;              // 1047, written by nothing
  std::string m_strImagePath;            // the image given to the constructor
  std::string m_strDisplayName;          // the display name given to the constructor
  ui::CGradientProgressCtrl m_progress;  // 1014, kind 3
  std::string m_strInfo;                 // 1050, kind 4
  std::string m_strEdit;                 // 1026, written by nothing
  std::string m_strFileName;             // 1051, kind 5

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // The progress bar as the initialisation sets it: 0 to 100 at 0, its
  // colours, the percentage shown.
  void SetUpProgressBar();
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // True only when the handshake passed and the device took every byte.
  bool Succeeded() const { return succeeded_.load(); }
  bool HandshakePassed() const { return handshakePassed_; }
  // Why the initialisation stopped before the transfer ("" once the
  // transfer began): zlink::PipeNotOpenedText, HandshakeFailureText, or why
  // the image could not be loaded.
  const platform::Text& InitFailure() const { return initFailure_; }
  // The transfer as it ended (valid once the thread has ended).
  const zlink::UsbTransferResult& TransferResult() const { return transfer_; }
  // True while the transfer thread runs.
  bool Transferring() const { return threadRunning_.load(); }
  // The transfer's no-progress bound: the product's (kUsbNoProgressMs)
  // unless set otherwise before DoModal.
  void SetNoProgressLimitMs(DWORD ms) { noProgressLimitMs_ = ms; }

 private:
  void TransferThread(HANDLE pipe00, zlink::ImageBytes image);
  // WM_DWN_FAILED: the visible line, the box, the end of the dialog.
  void OnTransferFailed();
  // The window goes away: cancel, stop taking messages, wait for the thread.
  void DestroyWindowState();

  // Repaints the bar now, or once kBarRepaintMs after its last repaint.
  void RepaintBar();

  std::thread thread_;
  QElapsedTimer barPainted_;  // since the bar's last repaint
  QTimer barRepaint_;         // a repaint that is due later
  std::atomic<bool> threadRunning_{false};
  std::atomic<bool> succeeded_{false};
  bool handshakePassed_ = false;
  platform::Text initFailure_;
  bool destroyed_ = false;
  DWORD noProgressLimitMs_ = zlink::kUsbNoProgressMs;
  zlink::UsbTransferResult transfer_;
};
