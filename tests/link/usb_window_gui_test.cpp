// The main window's USB side (Qt offscreen) against the simulated device:
// the presence poll (timer 1) with its status text and the Read USB button,
// and Read USB streaming the device's text into the receive log; closing
// the window while the poll is inside the library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QLabel>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/zentro_dlg.h"
#include "link/usb_access.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_loop.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/message_boxes.h"
#include "support/qt_app.h"
#include "support/simulator.h"

namespace {

class UsbWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qttest::App();
    platform::SetDroppedPostHandler(FreeDroppedMainNotify);
  }

  void SetUp() override { platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/"); }

  void TearDown() override {
    dlg_.reset();  // waits for a running reader
    sim_.Stop();
  }

  void Start(const std::vector<std::string>& args) {
    ASSERT_TRUE(testsupport::StartSimulator(sim_, args));
    dlg_ = std::make_unique<CZentroDlg>();
    dlg_->EnsureInitialised();  // timer 1 starts: first poll after 100 ms
  }

  std::string StatusShown() {
    return static_cast<QLabel*>(dlg_->GetDlgWidget(IDC_USB_STATUS))->text().toStdString();
  }
  bool ReadUsbEnabled() { return dlg_->m_btnReadUsb.IsWindowEnabled() != 0; }
  std::string ReceiveLog() { return dlg_->m_edtReceive.GetWindowText(); }
  std::vector<std::string> Boxes() { return boxes_.Boxes(); }

  testsupport::MessageBoxRecorder boxes_{{.withCaption = true}};
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::unique_ptr<CZentroDlg> dlg_;
};

TEST_F(UsbWindowTest, PollFollowsTheDeviceAndDrivesReadUsb) {
  Start({"--unplugged"});
  ASSERT_TRUE(qttest::PumpUntil([&] { return StatusShown() == "USB连接状态: 失败"; }, 5000)) << StatusShown();
  EXPECT_EQ(dlg_->m_bUsbPresent.load(), 0);
  EXPECT_FALSE(ReadUsbEnabled());

  // Plugged in while the program runs: within a poll period (800 ms; the
  // bound here is generous for a loaded machine).
  ASSERT_TRUE(sim_.Plug());
  ASSERT_TRUE(qttest::PumpUntil([&] { return StatusShown() == "USB连接状态: 成功"; }, 5000)) << StatusShown();
  EXPECT_EQ(dlg_->m_strUsbStatus, "USB连接状态: 成功");
  EXPECT_EQ(dlg_->m_bUsbPresent.load(), 1);
  EXPECT_TRUE(ReadUsbEnabled());

  ASSERT_TRUE(sim_.Unplug());
  ASSERT_TRUE(qttest::PumpUntil([&] { return StatusShown() == "USB连接状态: 失败"; }, 5000));
  EXPECT_FALSE(ReadUsbEnabled());

  // Read USB without a device.
  dlg_->OnReadUsb();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error|Can't open USB device.\n"});
  EXPECT_EQ(dlg_->m_bReaderRunning.load(), 0);
}

TEST_F(UsbWindowTest, ReadUsbStreamsIntoTheReceiveLogUntilUnplugged) {
  Start({});
  ASSERT_TRUE(qttest::PumpUntil([&] { return ReadUsbEnabled(); }, 5000));
  dlg_->OnReadUsb();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(ReadUsbEnabled());
  EXPECT_EQ(dlg_->m_bReaderRunning.load(), 1);
  ASSERT_TRUE(qttest::PumpUntil([&] { return ReceiveLog().find("\r\n$GP") != std::string::npos; }, 10000))
      << ReceiveLog();
  EXPECT_EQ(ReceiveLog().compare(0, 3, "$GP"), 0) << ReceiveLog();
  // The poll keeps Read USB disabled while the reader runs.
  qttest::PumpUntil([] { return false; }, 1200);
  EXPECT_FALSE(ReadUsbEnabled());

  // Unplugged: the poll notices, the reader ends and clears its flag.
  ASSERT_TRUE(sim_.Unplug());
  ASSERT_TRUE(qttest::PumpUntil([&] { return dlg_->m_bReaderRunning.load() == 0; }, 5000));
  // Plugged again: Read USB can start a new reader.
  ASSERT_TRUE(sim_.Plug());
  ASSERT_TRUE(qttest::PumpUntil([&] { return ReadUsbEnabled(); }, 5000));
  dlg_->OnReadUsb();
  EXPECT_EQ(dlg_->m_bReaderRunning.load(), 1);
  // The window goes away with the reader running: it waits for the reader
  // (TearDown; bounded by the reader's 100 ms checks).
}

// Closing the window (WM_CLOSE, as the close box sends it) while the
// presence poll waits inside the library for a device that does not answer:
// the window's modal run ends and its destruction returns while the call
// still waits there, so the program can end at once; the thread left in
// the library ends when the call returns, answering no one.
TEST_F(UsbWindowTest, ClosingDoesNotWaitForThePollsLibraryCall) {
  // The program folder's library is the fake one, held inside open_dev.
  testsupport::TempDir folder("zentro-close-test");
  const std::string fake = std::string(ZENTRO_TEST_DIR) + "/libfake_usb_int.so";
  ASSERT_EQ(::symlink(fake.c_str(), (folder / "libZorvexUSB.so").c_str()), 0);
  platform::SetProgramFolder(folder.path() + "/");
  void* lib = ::dlopen(fake.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  auto hold = reinterpret_cast<void (*)(int)>(::dlsym(lib, "fake_usb_hold"));
  auto held = reinterpret_cast<int (*)()>(::dlsym(lib, "fake_usb_calls_held"));
  auto setResult = reinterpret_cast<void (*)(int)>(::dlsym(lib, "fake_usb_set_result"));
  ASSERT_TRUE(hold && held && setResult);
  setResult(-1);
  hold(1);
  ASSERT_EQ(zlink::UsbPresencePoll::ThreadsRunning(), 0);
  // Should the window wait for the call after all, the call is let go
  // after a while: the test then fails instead of hanging.
  struct Watchdog {
    std::atomic<bool> released{false};
    std::thread thread;
    ~Watchdog() {
      released = true;
      if (thread.joinable()) thread.join();
    }
  } watchdog;
  watchdog.thread = std::thread([&] {
    for (int i = 0; i < 1000 && !watchdog.released; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    hold(0);
  });

  dlg_ = std::make_unique<CZentroDlg>();
  dlg_->EnsureInitialised();
  ASSERT_TRUE(qttest::PumpUntil([&] { return held() == 1 && dlg_->m_usbPoll.Checking(); }, 5000));
  // The window stays live meanwhile: the UI thread is not in the library.
  QTimer::singleShot(0, [&] { PostMessage(dlg_.get(), WM_CLOSE, 0, 0); });
  EXPECT_EQ(dlg_->DoModal(), IDCANCEL);
  dlg_.reset();
  EXPECT_EQ(held(), 1) << "the window's end waited for the library call";
  EXPECT_EQ(zlink::UsbPresencePoll::ThreadsRunning(), 1);

  watchdog.released = true;
  watchdog.thread.join();
  EXPECT_TRUE(qttest::PumpUntil([] { return zlink::UsbPresencePoll::ThreadsRunning() == 0; }, 5000));
  ::dlclose(lib);

  // Idle between two checks, the poll's thread is joined by the window's end.
  platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
  dlg_ = std::make_unique<CZentroDlg>();
  dlg_->EnsureInitialised();
  ASSERT_TRUE(qttest::PumpUntil(
      [&] { return !dlg_->m_strUsbStatus.empty() && dlg_->m_strUsbStatus != "USB: x"; }, 5000));
  EXPECT_EQ(zlink::UsbPresencePoll::ThreadsRunning(), 1);
  dlg_.reset();
  EXPECT_EQ(zlink::UsbPresencePoll::ThreadsRunning(), 0);
}

}  // namespace
