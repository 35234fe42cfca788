// The main window's Connect button and UART download against the device
// simulator on a real pseudo-terminal, Qt offscreen, message boxes answered
// by the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "app/zentro_dlg.h"
#include "app/zentro_dlg_uart.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_loop.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/message_boxes.h"
#include "support/qt_app.h"
#include "support/simulator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte i is (i * 13 + 5) mod 256, so i = 0, 1, 20 give 5, 18, 9 (265 wraps). As 13 is odd, the
// values repeat only after 256 bytes, and a stored image that is shifted or has bytes swapped
// within such a stretch no longer compares equal.
Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return b;
}

class UartWindowTest : public ::testing::Test {
 protected:
  // Before any fixture: the Qt platform installs its own box handler, which
  // the recorder then replaces.
  static void SetUpTestSuite() { qttest::App(); }

  void SetUp() override {
    platform::IgnoreSigpipe();
    platform::SetProgramFolder(ZENTRO_PROGRAM_DIR "/");
    ASSERT_FALSE(dir_.path().empty());
  }
  // The window goes first, while the simulator still holds the other end of the serial line.
  // Resetting an empty dlg_ does nothing, so this also holds when a test ended before the window
  // was made.
  void TearDown() override {
    dlg_.reset();
    sim_.Stop();
  }

  void StartDevice(const std::vector<std::string>& args) {
    ASSERT_TRUE(testsupport::StartSimulator(sim_, args));  // the port list finds the simulator's COMn
    dlg_ = std::make_unique<CZentroDlg>();
    dlg_->EnsureInitialised();
    // OnConnect takes the port from m_setCom, so a test that wants another port changes it between
    // this call and OnConnect.
    dlg_->m_setCom.m_nPort = sim_.ComPortNumber();
    dlg_->m_setCom.m_nSpeed = 115200;
  }

  std::string WriteImage(const Bytes& data) {
    return testsupport::WriteFileIn(dir_.path(), "image.bin", data);
  }

  std::vector<std::string> StatusList() {
    std::vector<std::string> lines;
    for (int i = 0; i < dlg_->m_lbStatus.GetCount(); ++i) lines.push_back(dlg_->m_lbStatus.GetText(i));
    return lines;
  }
  std::vector<std::string> Boxes() { return boxes_.Boxes(); }
  std::string ConnectText() { return dlg_->m_btnConnect.GetWindowText(); }

  testsupport::TempDir dir_{"zentro-uart-gui"};
  testsupport::MessageBoxRecorder boxes_;
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::unique_ptr<CZentroDlg> dlg_;
};

TEST_F(UartWindowTest, ConnectDownloadAndDisconnect) {
  StartDevice({});
  dlg_->OnConnect();
  // On failure the message shows the last box, which carries the reason the port did not open.
  ASSERT_EQ(dlg_->m_bConnected, 1) << (Boxes().empty() ? "" : Boxes().back());
  EXPECT_EQ(ConnectText(), "Connect OK!");

  Bytes image = Pattern(2048);
  std::string path = WriteImage(image);
  // Disabled by hand, so that finding the button enabled below proves that the download's end did
  // it.
  dlg_->EnableUpdateButton(0);
  // The receive thread is paused so that it does not compete with the download for the device's
  // replies. The download has to resume it: the suspend count is checked to be back at 0
  // afterwards.
  g_pCommThread->SuspendThread();
  auto job = StartUartDownload(dlg_.get(), path);
  ASSERT_TRUE(job->Wait(60000));
  EXPECT_EQ(job->Result(), zlink::UartResult::kCompleted);

  EXPECT_EQ(StatusList(), (std::vector<std::string>{"File Size: 2048 bytes", "Code Download Start...",
                                                    "Download Size... 2048 bytes", "Code Download End..."}));
  // The four lines have the indices 0 to 3, so the anchor stands on the last one.
  EXPECT_EQ(dlg_->m_lbStatus.GetAnchorIndex(), 3);
  EXPECT_EQ(dlg_->m_progress.GetPos(), 100);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"File Transfer is completed!"});
  EXPECT_TRUE(dlg_->m_btnUpdate.IsWindowEnabled());
  EXPECT_EQ(g_pCommThread->SuspendCount(), 0u);
  auto stored = sim_.WaitForEvent("image_stored", 10000);
  ASSERT_TRUE(stored);
  EXPECT_EQ(sim_.StoredFile(stored->Str("file")), image);

  // The receive thread runs again: the device's banner after 'q' reaches
  // the receive log.
  EXPECT_TRUE(qttest::PumpUntil(
      [&] { return dlg_->m_edtReceive.GetWindowText().find("E-DOG") != std::string::npos; }, 10000))
      << dlg_->m_edtReceive.GetWindowText();

  // The same handler toggles: called while connected, it closes the port, restores the button text
  // and ends the receive thread's running state.
  dlg_->OnConnect();
  EXPECT_EQ(dlg_->m_bConnected, 0);
  EXPECT_EQ(ConnectText(), "Connect");
  EXPECT_EQ(dlg_->m_comm.m_bRunning, 0);
}

TEST_F(UartWindowTest, ConnectToAMissingPortSaysFailConnect) {
  StartDevice({});
  // Moves 50 past the simulator's own number, to a port that the list is expected not to hold.
  dlg_->m_setCom.m_nPort = sim_.ComPortNumber() + 50;
  dlg_->OnConnect();
  EXPECT_EQ(dlg_->m_bConnected, 0);
  EXPECT_EQ(ConnectText(), "Connect");
  // The fixed text, then the cause.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Fail connect!\nno serial port is named COM" +
                                              std::to_string(sim_.ComPortNumber() + 50)});
}

TEST_F(UartWindowTest, ThreadOnAnUnconnectedWindowOnlyEnablesUpdate) {
  StartDevice({});
  // The file exists and is readable, so the missing connection is what keeps the download from
  // starting.
  dlg_->m_strDownloadPath = WriteImage(Pattern(100));
  dlg_->EnableUpdateButton(0);
  std::thread t([&] { EXPECT_EQ(UartDownloadThread(dlg_.get()), 0u); });
  // The loop is pumped while the worker runs, and the join comes after, because the button's
  // change is expected to arrive through this thread's events.
  EXPECT_TRUE(qttest::PumpUntil([&] { return dlg_->m_btnUpdate.IsWindowEnabled() != 0; }, 10000));
  t.join();
  EXPECT_TRUE(StatusList().empty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(UartWindowTest, DroppingTheJobStopsARunningDownloadWithoutABox) {
  // At 9600 baud and ten bits a byte, the 65536 bytes below need about 68 s. The 20 s limits on
  // the first progress line and on the cancel therefore both end well before the transfer could
  // finish by itself.
  StartDevice({"--baud", "9600"});
  dlg_->OnConnect();
  ASSERT_EQ(dlg_->m_bConnected, 1);
  // The window's own download path this time.
  dlg_->m_strDownloadPath = WriteImage(Pattern(64 * 1024));
  g_pCommThread->SuspendThread();
  auto job = StartUartDownload(dlg_.get());
  // Waits for a progress line, so that the cancel hits a transfer under way and not one still
  // starting. The empty check guards back(), and rfind with position 0 tests for the prefix.
  ASSERT_TRUE(qttest::PumpUntil(
      [&] {
        auto lines = StatusList();
        return !lines.empty() && lines.back().rfind("Download Size...", 0) == 0;
      },
      20000));
  auto t0 = std::chrono::steady_clock::now();
  job.reset();  // cancels and waits
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  // Nothing is pumped between the reset and these checks: the status line, the button and the
  // resumed thread must all be settled when the job's destructor returns.
  EXPECT_EQ(StatusList().back(), zlink::kTextCancelled);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(dlg_->m_btnUpdate.IsWindowEnabled());
  EXPECT_EQ(g_pCommThread->SuspendCount(), 0u);
}

}  // namespace
