// The UART download of the main window: the download thread and the way the
// update run starts it and waits for its end. (OnConnect, the COM port
// button, is a member of CZentroDlg.)
//
// The download itself is the engine of link/uart_download.h; here it runs on
// its own thread with the main window as its front end. The thread never
// touches a widget: every call on the window (status list, progress bar,
// message boxes, Update button, the window's members) runs on the UI thread
// while the thread waits (CDialog::RunOnUi, a sent message).
//
// Use from the update run (UI thread):
//
//   g_pCommThread->SuspendThread();                 // the device's bytes go to the download
//   auto job = StartUartDownload(this, imagePath);  // the step's own image
//   job->Wait();          // pumps the UI loop until the thread has ended
//   bool arrived = job->Result() == zlink::UartResult::kCompleted;
//
// The thread resumes g_pCommThread and enables Update at its end. Wait()
// keeps the window live (the thread's sends, the USB poll, painting) in
// slices of the platform's PumpFor. Destroying the job before the download
// ended cancels it and waits (pumping) for the thread; the download stops at
// its next wait, sends nothing more, shows no box.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "link/uart_download.h"
#include "platform/win.h"

class CZentroDlg;

class UartDownloadJob {
 public:
  UartDownloadJob(CZentroDlg* dlg, std::string imagePath);
  ~UartDownloadJob();
  UartDownloadJob(const UartDownloadJob&) = delete;
  UartDownloadJob& operator=(const UartDownloadJob&) = delete;

  // How it ended; meaningful once Wait() has returned true.
  zlink::UartResult Result() const { return result_.load(); }
  // Image bytes the device took (the packets it acknowledged), and the
  // image's length (0 before the first packet was acknowledged).
  std::uint64_t TakenBytes() const { return taken_.load(); }
  std::uint64_t FileLength() const { return length_.load(); }
  // Runs the UI loop until the download has ended, or at most timeoutMs
  // (0: no limit; the download bounds every wait of its own). Call on the UI
  // thread. True when it has ended (the thread is joined then).
  bool Wait(DWORD timeoutMs = 0);

 private:
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  std::atomic<zlink::UartResult> result_{zlink::UartResult::kCancelled};
  std::atomic<std::uint64_t> taken_{0};
  std::atomic<std::uint64_t> length_{0};
  std::thread thread_;
};

// Starts the download thread for the window. imagePath: the image to send;
// "" sends the file named by the window's download path (read when the
// download starts and again after the device's 'C'). The caller suspends
// g_pCommThread first, as the update run does.
std::unique_ptr<UartDownloadJob> StartUartDownload(CZentroDlg* dlg, const std::string& imagePath = "");

// The download thread's procedure for the window: the engine with the window
// as front end and the window's download path. Exit code 0 in every case.
UINT UartDownloadThread(CZentroDlg* dlg);
