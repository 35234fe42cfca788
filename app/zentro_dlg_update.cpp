// The update run (Update button): the window is the run's front end. Notes
// go to the update notes (edit 1070), status lines to the status list, each
// USB image through a modal download status dialog, each UART image through
// the window's UART download thread, whose end the run waits for while it
// keeps processing messages. The package's signature is checked against the
// keys in package-keys/ beside it: a refusal is the run's box, and what was
// verified heads the summary box.
//
// Closing the window during a run asks whether to stop (CZentroDlg::
// AskToStopRun), also while an image is being sent: the download dialog is
// then modal to no window, because Qt drops the close box of a window that
// a modal dialog blocks, and CloseBoxOnly keeps every other input from the
// window instead.
#include <QApplication>
#include <QEvent>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

#include "app/zentro_dlg.h"
#include "app/zentro_dlg_uart.h"
#include "history/history_server.h"
#include "history/run_recorder.h"
#include "link/gui/download_status_dialog.h"
#include "link/usb_download.h"
#include "link/variants.h"
#include "platform/message_loop.h"
#include "platform/msgbox.h"
#include "run/update_record.h"
#include "run/update_run.h"

namespace {

// While it lives: the window takes no input but its close box, as a window
// under a modal dialog takes none, and when it is activated (a click on
// it) the dialog comes back in front of it, as a dialog it owned would.
class CloseBoxOnly : public QObject {
 public:
  CloseBoxOnly(QWidget* window, QWidget* dialog) : window_(window), dialog_(dialog) {
    qApp->installEventFilter(this);
  }
  ~CloseBoxOnly() override { qApp->removeEventFilter(this); }
  CloseBoxOnly(const CloseBoxOnly&) = delete;
  CloseBoxOnly& operator=(const CloseBoxOnly&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TabletPress: return true;
      case QEvent::WindowActivate:
        if (widget == window_ && dialog_->isVisible()) {
          dialog_->raise();
          dialog_->activateWindow();
        }
        return false;
      default: return false;
    }
  }

 private:
  QWidget* window_;
  QWidget* dialog_;
};

class WindowRunHost : public app::UpdateRunHost {
 public:
  WindowRunHost(CZentroDlg& dlg, history::Recorder* recorder) : dlg_(dlg), recorder_(recorder) {}

  int VoiceSelected() override { return dlg_.m_nVoice; }
  int DataSelected() override { return dlg_.m_nData; }
  int SoftwareSelected() override { return dlg_.m_nSoftware; }
  bool UsbPresent() override { return dlg_.m_bUsbPresent.load() != 0; }
  bool ComConnected() override { return dlg_.m_comm.m_bRunning != 0; }
  std::string PackagePath() override { return std::string(dlg_.m_szProgramFolder) + app::kPackageName; }
  // The device maker's keys beside the package.
  std::string PackageKeysFolder() override {
    return std::string(dlg_.m_szProgramFolder) + update::kPackageKeysFolderName;
  }

  void Note(const platform::Text& text) override {
    dlg_.m_strNotes += text.local;
    dlg_.UpdateData(FALSE);
  }
  void AppendStatusLine(const platform::Text& line) override { dlg_.AppendStatusLine(line.local); }
  void ShowMessageBox(const platform::Text& text) override {
    ::MessageBox(Window(), text, platform::AppName().c_str(), MB_OK);
  }
  // Ends at once when the user asks to stop (the question of the close box).
  void Wait(DWORD ms) override { app::PumpMessagesUnlessStopped(*this, ms); }
  DWORD FixedWaitMs(DWORD ms) override { return app::HookedWaitMs(std::getenv(app::kRunWaitsVariable), ms); }
  void PostDisableUpdate() override { ::PostMessage(Window(), WM_MAIN_NOTIFY, 0, 0); }
  void EnableUpdate() override { dlg_.EnableUpdateButton(TRUE); }
  void SetImagePath(app::ImageStep step, const std::string& path) override {
    switch (step) {
      case app::ImageStep::kVoice: dlg_.m_strVoicePath = path; break;
      case app::ImageStep::kMap: dlg_.m_strMapPath = path; break;
      case app::ImageStep::kSoftware: dlg_.m_strDownloadPath = path; break;
    }
  }
  void Reset() override {
    dlg_.OnReset();
    dlg_.UpdateData(FALSE);
  }

  bool RunUsbDownload(app::ImageStep step, const std::string& imagePath,
                      const platform::Text& displayName) override {
    CUsbDwn dwn(imagePath, displayName.local, nullptr);  // no parent, as the run creates it
    // Modal to no window, so that the window's close box still asks
    // whether to stop (after this image); nothing else reaches the window.
    dwn.setWindowModality(Qt::WindowModal);
    {
      const CloseBoxOnly hold(&dlg_, &dwn);
      dwn.DoModal();
    }
    // What went, for the run's record.
    app::TransferFigures& figures = Figures(step);
    figures = {};
    const zlink::UsbTransferResult& transfer = dwn.TransferResult();
    figures.known = true;
    figures.total = transfer.payloadSize > 0 ? static_cast<std::int64_t>(transfer.payloadSize) : -1;
    figures.sent = static_cast<std::int64_t>(transfer.taken);
    // Why it failed: what stopped the dialog before the transfer (the pipe,
    // the handshake, the image), or how the transfer ended.
    if (!dwn.InitFailure().empty()) {
      figures.detail = dwn.InitFailure();
    } else if (!dwn.Succeeded()) {
      figures.detail = zlink::UsbTransferFailureText(transfer);
    }
    // Passed only when the handshake passed and every byte went out; a pipe
    // that did not open or an image that could not be loaded is a failure.
    return dwn.Succeeded();
  }

  // An older release than one already sent: a question, No by default.
  bool AllowOlderRelease(const platform::Text& text, bool* asked) override {
    *asked = true;
    const platform::Text question =
        platform::Text::translate("CZentroDlg",
                                  "升级包的版本比本机已安装过的旧：\n%1\n\n仍要安装这个旧版本吗？")
            .Arg({text});
    return ::MessageBox(Window(), question, platform::AppName().c_str(),
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }

  bool StopRequested() override { return dlg_.m_bStopRequested; }
  void Unpacking(bool active) override { dlg_.ShowUnpacking(active); }

  bool RunUartDownload(app::ImageStep step, const std::string& imagePath) override {
    // The device's bytes go only to the download thread, which resumes the
    // receive thread at its end. The download sends the step's own image,
    // and the run waits for its end (keeping the window live), so nothing
    // that it reads is reset or removed meanwhile and two UART downloads
    // never share the line.
    g_pCommThread->SuspendThread();
    std::unique_ptr<UartDownloadJob> job = StartUartDownload(&dlg_, imagePath);
    job->Wait();
    const bool passed = job->Result() == zlink::UartResult::kCompleted;
    app::TransferFigures& figures = Figures(step);
    figures = {};
    figures.known = true;
    figures.total = job->FileLength() > 0 ? static_cast<std::int64_t>(job->FileLength()) : -1;
    figures.sent = static_cast<std::int64_t>(job->TakenBytes());
    if (!passed) figures.detail = zlink::UartResultText(job->Result());
    return passed;
  }

  history::Recorder* Recorder() override { return recorder_; }
  app::TransferFigures LastTransfer(app::ImageStep step) override { return Figures(step); }

 private:
  HWND Window() { return static_cast<platform::MessageWindow*>(&dlg_); }
  // The step's figures, cleared when its download begins.
  app::TransferFigures& Figures(app::ImageStep step) { return figures_[static_cast<int>(step)]; }
  CZentroDlg& dlg_;
  history::Recorder* recorder_;
  std::array<app::TransferFigures, app::kImageStepCount> figures_;
};

}  // namespace

void CZentroDlg::StartHistorySender() {
  const history::ServerSetting server = history::HistoryServerSetting();
  m_historyServerProblems = server.problems;
  const std::string path = history::DefaultPath();
  if (!server.Set() || path.empty()) return;
  m_historySender = std::make_unique<history::Sender>(path, server.conninfo);
  m_historySender->Copy();
}

void CZentroDlg::OnUpdate() {
  if (m_bRunActive.load()) return;  // one run at a time
  m_bStopRequested = false;
  m_bRunActive.store(true);
  m_btnUpdate.EnableWindow(0);
  {
    // Each run is recorded in the update history (and copied to the
    // history server, when one is set).
    history::Recorder recorder("window");
    recorder.UseSender(m_historySender.get(), std::exchange(m_historyServerProblems, {}));
    WindowRunHost host(*this, &recorder);
    app::OnUpdate(host);
  }
  // The run's own notices (the voice step's disable) are handled before
  // the button is enabled again.
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  if (loop && loop->OnLoopThread()) loop->ProcessPending();
  m_bRunActive.store(false);
  EnableUpdateButton(TRUE);
  if (m_bStopRequested) {
    // The user closed the window during the run: it ends now.
    m_bStopRequested = false;
    CDialog::OnCancel();
  }
}
