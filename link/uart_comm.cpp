// The UART download on the serial port object: the line adapter and the
// headless send of the command line.
#include <chrono>
#include <thread>

#include "link/comm.h"
#include "link/uart_download.h"

namespace zlink {

int CommLine::Read(BYTE* buffer, int max) { return comm_.Read(buffer, max); }
int CommLine::Write(const BYTE* data, int count) { return comm_.Write(data, count); }
void CommLine::WaitForInput(DWORD ms) {
  (void)ms;  // a finer step than asked for; the caller loops anyway
  std::this_thread::sleep_for(std::chrono::microseconds(200));
}

DWORD CommLine::TransmitTimeMs(int count) const {
  DWORD baud = comm_.BaudRate();
  if (baud == 0 || count <= 0) return 0;
  return static_cast<DWORD>((static_cast<std::uint64_t>(count) * 10 * 1000 + baud - 1) / baud);
}

namespace {

// The front end of a headless download: status lines and message box texts
// go to the caller's UartProgress, the receive thread is resumed at the end.
class HeadlessHost : public UartDownloadHost {
 public:
  HeadlessHost(std::string path, UartProgress* progress) : path_(std::move(path)), progress_(progress) {}

  bool IsConnected() override { return true; }
  std::string DownloadPath() override { return path_; }
  void AppendStatusLine(const platform::Text& text) override {
    if (text.source == kTextStart) start_ = std::chrono::steady_clock::now();
    if (progress_) progress_->StatusLine(text, replace_);
    replace_ = false;
  }
  void DeleteLastStatusLine() override { replace_ = true; }
  void SetProgress(int pos, bool repaintAll) override { percent_ = pos; }
  void ShowMessageBox(const platform::Text& text) override {
    lastBox_ = text;
    if (progress_) progress_->Message(text);
  }
  // The text of the last box (the reason of a refused image).
  const platform::Text& LastBox() const { return lastBox_; }
  void ResumeCommThread() override { g_pCommThread->ResumeThread(); }
  void EnableUpdate() override {}
  void PacketTaken(std::uint64_t takenBytes, std::uint64_t fileLength) override {
    last_.takenBytes = takenBytes;
    last_.fileLength = fileLength;
    anyPacket_ = true;
  }
  void PacketSent(std::uint64_t sentBytes, std::uint64_t fileLength) override {
    anyPacket_ = true;
    last_.sentBytes = sentBytes;
    last_.fileLength = fileLength;
    last_.percent = percent_;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    last_.bytesPerSecond = seconds > 0 ? static_cast<double>(sentBytes) / seconds : 0.0;
    if (progress_) progress_->Progress(last_);
  }

  // The figures after a completed transfer: every byte, 100 %.
  UartProgressInfo Final() const {
    UartProgressInfo info = last_;
    info.sentBytes = info.fileLength;
    info.takenBytes = info.fileLength;
    info.percent = 100;
    return info;
  }
  // The figures so far; whether a packet went out.
  const UartProgressInfo& Last() const { return last_; }
  bool AnyPacket() const { return anyPacket_; }

 private:
  std::string path_;
  UartProgress* progress_;
  int percent_ = 0;
  bool replace_ = false;
  bool anyPacket_ = false;
  UartProgressInfo last_;
  platform::Text lastBox_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

bool SendImageOverOpenUart(CComm& comm, const std::string& path, UartProgress* progress,
                           platform::Text* error, const UartDownloadOptions& options) {
  if (!comm.m_bRunning) {
    if (error) *error = platform::Text::translate("UartDownload", "the serial port is not open");
    return false;
  }
  HeadlessHost host(path, progress);
  CommLine line(comm);
  // The device's answers must reach the download, not the receive thread;
  // the download resumes the thread at its end.
  g_pCommThread->SuspendThread();
  UartResult result = UartDownload(line, host, options);
  if (result == UartResult::kCompleted) {
    if (progress) progress->Progress(host.Final());
    return true;
  }
  if (error) {
    if (result == UartResult::kCutShort) {
      *error = host.LastBox();
    } else {
      *error = host.AnyPacket()
                   ? UartTakenText(UartResultText(result), host.Last().takenBytes, host.Last().fileLength)
                   : UartResultText(result);
    }
  }
  return false;
}

bool SendImageOverUart(int comPort, DWORD baud, const std::string& path, UartProgress* progress,
                       platform::Text* error, const UartDownloadOptions& options) {
  CComm comm;
  comm.SetParams(static_cast<BYTE>(comPort & 0xFF), baud, 8, ONESTOPBIT, NOPARITY);
  platform::Text why;
  if (!comm.InitOverlapped() || !comm.Open(&why)) {
    if (error)
      *error =
          why.empty()
              ? platform::Text::translate("UartDownload", "cannot open COM%1").Arg({std::to_string(comPort)})
              : why;
    return false;
  }
  bool ok = SendImageOverOpenUart(comm, path, progress, error, options);
  // Close purges the line: let the last bytes ('q') go out first.
  comm.WaitWriteDone(3000);
  comm.Close();
  return ok;
}

}  // namespace zlink
