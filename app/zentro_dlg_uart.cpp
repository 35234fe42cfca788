// The COM port button (Connect) and the UART download thread.
#include "app/zentro_dlg_uart.h"

#include <chrono>

#include "app/zentro_dlg.h"
#include "platform/message_loop.h"
#include "platform/msgbox.h"

// Button 1025: opens the COM port of the settings, or closes it again.
void CZentroDlg::OnConnect() {
  if (m_bConnected) {
    m_comm.Close();
    SetButtonText(IDC_CONNECT, "Connect");
    m_bConnected = 0;
    return;
  }
  m_comm.SetParams(static_cast<BYTE>(m_setCom.m_nPort & 0xFF), static_cast<DWORD>(m_setCom.m_nSpeed), 8,
                   ONESTOPBIT, NOPARITY);
  if (!m_comm.InitOverlapped()) return;
  platform::Text why;
  if (!m_comm.Open(&why)) {
    // The fixed text, then which cause it was.
    AfxMessageBox(("Fail connect!\n" + why.local).c_str(), MB_OK);
    return;
  }
  m_comm.SetNotifyWindow(this);
  m_bConnected = 1;
  SetButtonText(IDC_CONNECT, "Connect OK!");
}

namespace {

// The main window as the download's front end. Runs on the download thread;
// everything that touches the window goes to the UI thread and waits there.
class WindowHost : public zlink::UartDownloadHost {
 public:
  WindowHost(CZentroDlg* dlg, std::string imagePath) : dlg_(dlg), imagePath_(std::move(imagePath)) {}

  bool IsConnected() override {
    int connected = 0;
    dlg_->RunOnUi([&] { connected = dlg_->m_bConnected; });
    return connected != 0;
  }
  std::string DownloadPath() override {
    if (!imagePath_.empty()) return imagePath_;
    std::string path;
    dlg_->RunOnUi([&] { path = dlg_->m_strDownloadPath; });
    return path;
  }
  void AppendStatusLine(const platform::Text& text) override { dlg_->AppendStatusLine(text.local); }
  void DeleteLastStatusLine() override { dlg_->DeleteLastStatusLine(); }
  void SetProgress(int pos, bool repaintAll) override {
    dlg_->RunOnUi([&] {
      dlg_->m_progress.SetPos(pos);
      if (repaintAll) dlg_->m_progress.update();
    });
  }
  void ShowMessageBox(const platform::Text& text) override { AfxMessageBox(text, MB_OK); }
  void ResumeCommThread() override { g_pCommThread->ResumeThread(); }
  void EnableUpdate() override { dlg_->EnableUpdateButton(TRUE_); }
  void PacketTaken(std::uint64_t takenBytes, std::uint64_t fileLength) override {
    if (taken_) taken_->store(takenBytes);
    if (length_) length_->store(fileLength);
  }

  // Where PacketTaken keeps its figures (may stay null).
  std::atomic<std::uint64_t>* taken_ = nullptr;
  std::atomic<std::uint64_t>* length_ = nullptr;

 private:
  CZentroDlg* dlg_;
  std::string imagePath_;
};

zlink::UartResult RunOnWindow(CZentroDlg* dlg, const std::string& imagePath, const std::atomic<bool>* cancel,
                              std::atomic<std::uint64_t>* taken = nullptr,
                              std::atomic<std::uint64_t>* length = nullptr) {
  WindowHost host(dlg, imagePath);
  host.taken_ = taken;
  host.length_ = length;
  zlink::CommLine line(dlg->m_comm);
  zlink::UartDownloadOptions options;
  options.cancel = cancel;
  return zlink::UartDownload(line, host, options);
}

}  // namespace

UINT UartDownloadThread(CZentroDlg* dlg) {
  RunOnWindow(dlg, "", nullptr);
  return 0;
}

UartDownloadJob::UartDownloadJob(CZentroDlg* dlg, std::string imagePath) {
  thread_ = std::thread([this, dlg, path = std::move(imagePath)] {
    result_ = RunOnWindow(dlg, path, &cancel_, &taken_, &length_);
    finished_ = true;
  });
}

UartDownloadJob::~UartDownloadJob() {
  if (!thread_.joinable()) return;
  cancel_ = true;
  Wait(0);
}

bool UartDownloadJob::Wait(DWORD timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  while (!finished_.load()) {
    if (timeoutMs != 0 && Clock::now() - start >= std::chrono::milliseconds(timeoutMs)) return false;
    // The thread's calls on the window are answered here.
    if (loop != nullptr && loop->OnLoopThread())
      loop->PumpFor(20);
    else
      Sleep(5);
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

std::unique_ptr<UartDownloadJob> StartUartDownload(CZentroDlg* dlg, const std::string& imagePath) {
  return std::make_unique<UartDownloadJob>(dlg, imagePath);
}
