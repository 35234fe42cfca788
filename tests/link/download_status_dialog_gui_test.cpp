// The download status dialog CUsbDwn (Qt offscreen) against the simulated
// device through libZorvexUSB.so: it closes itself once the device took the
// whole image, stops on Escape and on unplugging, closes at once
// for a device of another variant, and always tells the truth about the
// result. Message boxes are intercepted and answered.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "link/gui/download_status_dialog.h"
#include "link/usb_access.h"
#include "link/variants.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_loop.h"
#include "platform/translations.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/message_boxes.h"
#include "support/qt_app.h"
#include "support/simulator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes MakeImage(size_t payload) {
  Bytes image(1024 + payload, 0);
  image[0] = '$';
  image[1] = 1;
  image[2] = 2;
  for (int i = 0; i < 4; ++i) image[7 + i] = static_cast<std::uint8_t>(payload >> (8 * i));
  testsupport::FillXorshift(image.data() + 1024, payload, 88172645u);
  return image;
}

// Stands in for the main window: records the WM_MAIN_NOTIFY it gets.
class MainWindowStandIn : public platform::MessageWindow {
 public:
  ~MainWindowStandIn() override { Detach(); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == zlink::WM_MAIN_NOTIFY && wParam == 0) updateEnabled.push_back(lParam != 0);
    return 0;
  }
  std::vector<bool> updateEnabled;
};

// The dialog, recording every WM_DWN_STATUS it handles.
class RecordingDwn : public CUsbDwn {
 public:
  using CUsbDwn::CUsbDwn;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_DWN_STATUS && wParam == zlink::kDwnProgress) {
      progress.push_back(static_cast<long>(lParam));
      if (onProgress) onProgress(static_cast<long>(lParam));
    }
    return CUsbDwn::OnMessage(msg, wParam, lParam);
  }
  std::vector<long> progress;
  std::function<void(long)> onProgress;  // on the UI thread, while the transfer waits
};

class UsbDwnTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qttest::App(); }

  void SetUp() override {
    platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
    std::string error;
    ASSERT_TRUE(zlink::LoadAndInstallVariantKeys("", &error)) << error;
    ASSERT_FALSE(dir_.path().empty());
    g_hMainWnd = &main_;
    g_nDeviceVariant = 3;
    g_bDeviceOk.store(1);
  }

  void TearDown() override {
    g_hMainWnd = nullptr;
    sim_.Stop();
  }

  void StartSim(const std::vector<std::string>& args) {
    ASSERT_TRUE(testsupport::StartSimulator(sim_, args));
  }

  void UseImage(const Bytes& image, const char* displayName = "软件文件") {
    imagePath_ = testsupport::WriteFileIn(dir_.path(), "edogsoftware.hdr", image);
    displayName_ = displayName;
  }

  // Runs the dialog modally. While it runs, act(dlg) is called every 20 ms
  // until it returns true; after limitMs the test gives up and ends the
  // dialog itself (timedOut_ is set), so no run can hang.
  int RunModal(RecordingDwn& dlg, std::function<bool(RecordingDwn&)> act = {}, int limitMs = 30000) {
    timedOut_ = false;
    auto start = Clock::now();
    QTimer timer;
    bool acting = static_cast<bool>(act);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (dlg.IsEnded()) return;
      if (Clock::now() - start > std::chrono::milliseconds(limitMs)) {
        timedOut_ = true;
        dlg.EndDialog(IDCANCEL);
        return;
      }
      if (acting && dlg.isVisible() && act(dlg)) acting = false;
    });
    timer.start(20);
    int result = dlg.DoModal();
    timer.stop();
    return result;
  }

  static void PressKey(QWidget& w, int key) {
    QApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  }

  std::vector<std::string> Boxes() { return boxes_.Boxes(); }

  testsupport::TempDir dir_{"zentro-usb-dwn"};
  testsupport::MessageBoxRecorder boxes_{{.withCaption = true}};
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  MainWindowStandIn main_;
  bool timedOut_ = false;
  std::string imagePath_, displayName_;  // the dialog's image and display name
};

TEST_F(UsbDwnTest, TemplateShowsNameProgressAndSpeedOnly) {
  // No device behind the library's socket: the pipe does not open.
  setenv("ZORVEX_USB_SOCKET", (dir_ / "no-device.sock").c_str(), 1);
  RecordingDwn dlg(dir_ / "edogsoftware.hdr", "软件文件");
  dlg.EnsureInitialised();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "下载状态");
  for (int id : {IDC_DWN_FILE_NAME, IDC_DWN_PROGRESS, IDC_DWN_SPEED})
    EXPECT_FALSE(dlg.GetDlgWidget(id)->isHidden()) << id;
  for (int id : {IDOK, IDCANCEL, IDC_DWN_TEXT_A, IDC_DWN_BYTES, IDC_DWN_SECONDS, IDC_DWN_INFO, IDC_DWN_EDIT})
    EXPECT_TRUE(dlg.GetDlgWidget(id)->isHidden()) << id;
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error|Can't open USB device.\n"});
  dlg.EndDialog(IDCANCEL);
}

// Progress messages as fast as a quick device gives them: the bar takes
// every position at once, but repaints at most about 30 times a second.
TEST_F(UsbDwnTest, BarTakesEveryPositionButRepaintsAtMost30TimesASecond) {
  // Shown, not modal, with the bar as the initialisation sets it up and
  // nothing sent.
  struct BarOnly : RecordingDwn {
    using RecordingDwn::RecordingDwn;
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      SetUpProgressBar();
      return 1;
    }
  } dlg(dir_ / "edogsoftware.hdr", "软件文件");
  dlg.Create();
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  dlg.m_progress.installEventFilter(&counter);
  ASSERT_TRUE(qttest::PumpUntil([&] { return dlg.isVisible(); }, 5000));
  const auto t0 = Clock::now();
  for (int pos = 1; pos <= 100; ++pos) {
    SendMessage(&dlg, WM_DWN_STATUS, zlink::kDwnProgress, pos);
    EXPECT_EQ(dlg.m_progress.GetPos(), pos);
    QApplication::processEvents();
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_LE(counter.paints, ms / kBarRepaintMs + 2) << ms << " ms";
  // The last position reaches the screen.
  const int before = counter.paints;
  EXPECT_TRUE(qttest::PumpUntil([&] { return counter.paints > before; }, 2000));
  dlg.m_progress.removeEventFilter(&counter);
  dlg.EndDialog(IDCANCEL);
}

TEST_F(UsbDwnTest, CompleteTransferClosesItself) {
  StartSim({"--variant", "D"});
  Bytes image = MakeImage(5000);
  UseImage(image, "语音文件");
  RecordingDwn dlg(imagePath_, displayName_);
  EXPECT_EQ(RunModal(dlg), IDCANCEL);
  EXPECT_FALSE(timedOut_) << "the dialog did not close itself";
  EXPECT_EQ(dlg.progress, (std::vector<long>{40, 81, 100}));
  EXPECT_TRUE(dlg.Succeeded());
  EXPECT_EQ(g_bDeviceOk.load(), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(dlg.m_strFileName, "语音文件");
  EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgWidget(IDC_DWN_FILE_NAME))->text().toStdString(), "语音文件");
  EXPECT_EQ(dlg.m_strBytes, "4K/4K");
  EXPECT_EQ(dlg.m_progress.GetPos(), 100);
  // The final rate shows as the speed, also after less than a second.
  std::smatch rate;
  ASSERT_TRUE(std::regex_match(dlg.m_strInfo, rate, std::regex(R"(\d+ms, (\d+)KB/s)"))) << dlg.m_strInfo;
  EXPECT_EQ(dlg.m_strSpeed, rate[1].str() + "KB");
  EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgWidget(IDC_DWN_SPEED))->text().toStdString(), dlg.m_strSpeed);
  ASSERT_TRUE(qttest::PumpUntil([&] { return !main_.updateEnabled.empty(); }, 5000));
  EXPECT_EQ(main_.updateEnabled, std::vector<bool>{true});

  auto stored = sim_.WaitForEvent("image_stored", 10000);
  ASSERT_TRUE(stored);
  EXPECT_EQ(sim_.StoredFile(stored->Str("header")), Bytes(image.begin(), image.begin() + 20));
  EXPECT_EQ(sim_.StoredFile(stored->Str("file")), Bytes(image.begin() + 1024, image.end()));
  EXPECT_EQ(stored->Int("messages"), 3);
}

// Payloads whose hundredth does not divide them (or is under a byte): the
// bar never passes 100, ends at 100, and the dialog closes by itself as
// for any transfer the device took whole.
TEST_F(UsbDwnTest, EveryCompleteTransferClosesItself) {
  StartSim({"--variant", "D"});
  for (size_t payload : {150u, 1024u, 5056u}) {
    SCOPED_TRACE(payload);
    main_.updateEnabled.clear();
    const size_t before = sim_.ReadEvents().size();
    Bytes image = MakeImage(payload);
    UseImage(image);
    RecordingDwn dlg(imagePath_, displayName_);
    EXPECT_EQ(RunModal(dlg, {}, 15000), IDCANCEL);
    EXPECT_FALSE(timedOut_) << "the dialog did not close itself";
    ASSERT_FALSE(dlg.progress.empty());
    EXPECT_EQ(dlg.progress.back(), 100);
    EXPECT_LE(*std::max_element(dlg.progress.begin(), dlg.progress.end()), 100);
    EXPECT_EQ(dlg.m_progress.GetPos(), 100);
    EXPECT_TRUE(dlg.Succeeded());
    EXPECT_EQ(g_bDeviceOk.load(), 1);
    auto stored = sim_.WaitForEvent("image_stored", 10000, before);
    ASSERT_TRUE(stored);
    EXPECT_EQ(sim_.StoredFile(stored->Str("file")), Bytes(image.begin() + 1024, image.end()));
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(UsbDwnTest, EscapeDuringTransferStopsAfterTheCurrentWrite) {
  StartSim({"--variant", "D"});
  Bytes image = MakeImage(48 << 20);
  UseImage(image);
  RecordingDwn dlg(imagePath_, displayName_);
  int result = RunModal(dlg, [&](RecordingDwn& d) {
    if (d.progress.empty() || d.progress.back() < 2) return false;
    PressKey(d, Qt::Key_Escape);
    return true;
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(timedOut_);
  // The dialog waited for its thread: the transfer has ended.
  EXPECT_FALSE(dlg.Transferring());
  EXPECT_TRUE(dlg.TransferResult().cancelled);
  EXPECT_FALSE(dlg.Succeeded());
  EXPECT_EQ(g_bDeviceOk.load(), 0) << "a cancelled image is not reported as sent";
  EXPECT_LT(dlg.TransferResult().sent, image.size() - 1024);
  // Update is enabled again.
  ASSERT_TRUE(qttest::PumpUntil([&] { return !main_.updateEnabled.empty(); }, 5000));
  EXPECT_EQ(main_.updateEnabled, std::vector<bool>{true});
  // The device got exactly the pieces that were written.
  auto stored = sim_.WaitForEvent("image_stored", 10000);
  ASSERT_TRUE(stored);
  EXPECT_EQ(static_cast<std::uint64_t>(stored->Int("bytes")), dlg.TransferResult().sent);
}

// The device unplugged during the transfer: the dialog does not freeze at
// its last percentage; it says how far the image got and why, in its info
// line and a box, and closes by itself. The image counts as failed.
TEST_F(UsbDwnTest, UnplugIsReportedAndTheDialogCloses) {
  struct Case {
    long long unplugAfter;
    size_t payload;
  } const cases[] = {{0, 1024}, {1, 1024}, {1000, 1024}, {100000, (2u << 20) - 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE("unplug after " + std::to_string(c.unplugAfter));
    boxes_.Clear();
    main_.updateEnabled.clear();
    StartSim({"--variant", "D", "--unplug-after-bytes", std::to_string(c.unplugAfter)});
    UseImage(MakeImage(c.payload));
    g_bDeviceOk.store(1);
    RecordingDwn dlg(imagePath_, displayName_);
    EXPECT_EQ(RunModal(dlg, {}, 30000), IDCANCEL);
    EXPECT_FALSE(timedOut_) << "the dialog did not close after the unplug";
    EXPECT_FALSE(dlg.TransferResult().cancelled);
    EXPECT_EQ(dlg.TransferResult().stop, zlink::UsbStop::kDeviceGone);
    EXPECT_FALSE(dlg.Succeeded());
    EXPECT_EQ(g_bDeviceOk.load(), 0);
    const std::string text = zlink::UsbTransferFailureText(dlg.TransferResult()).source;
    EXPECT_NE(text.find("the device went away"), std::string::npos) << text;
    // What it took, exactly or as a bound it does not pass (it holds
    // unplugAfter bytes, checked below).
    const zlink::UsbTransferResult& r = dlg.TransferResult();
    const std::string figure = std::to_string(r.taken) + " of " + std::to_string(c.payload) + " bytes";
    EXPECT_NE(text.find((r.takenExact ? "taking " : "taking at most ") + figure), std::string::npos) << text;
    if (r.takenExact) {
      EXPECT_EQ(static_cast<long long>(r.taken), c.unplugAfter);
    } else {
      EXPECT_GE(static_cast<long long>(r.taken), c.unplugAfter);
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error|" + text});
    EXPECT_EQ(dlg.m_strInfo, text);
    EXPECT_FALSE(dlg.GetDlgWidget(IDC_DWN_INFO)->isHidden()) << "the reason is shown";
    ASSERT_TRUE(qttest::PumpUntil([&] { return !main_.updateEnabled.empty(); }, 5000));
    auto stored = sim_.WaitForEvent("image_stored", 10000);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Int("bytes"), c.unplugAfter);
    sim_.Stop();
  }
}

// A device that stops taking data (SIGSTOP on the simulator): once nothing
// was taken for the bound (shortened here) the dialog says so and closes;
// before that, its close box ends it like Esc.
TEST_F(UsbDwnTest, StalledDeviceEndsAtTheBoundAndTheCloseBoxEndsItSooner) {
  for (bool userCloses : {false, true}) {
    SCOPED_TRACE(userCloses ? "closed by the user" : "left alone");
    boxes_.Clear();
    StartSim({"--variant", "D"});
    const pid_t device = sim_.Pid();
    UseImage(MakeImage(4u << 20));
    RecordingDwn dlg(imagePath_, displayName_);
    if (!userCloses) dlg.SetNoProgressLimitMs(500);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowCloseButtonHint) << "a close box";
    dlg.onProgress = [&](long) {
      if (dlg.progress.size() == 2) ::kill(device, SIGSTOP);
    };
    auto t0 = Clock::now();
    // The user closes it once the speed shows that nothing moves.
    int result = RunModal(dlg, [&](RecordingDwn& d) {
      if (!userCloses || d.progress.size() < 2 || d.m_strSpeed != "0KB") return false;
      d.close();  // the title bar's close box
      return true;
    });
    auto took = Clock::now() - t0;
    ::kill(device, SIGCONT);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(timedOut_);
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_FALSE(dlg.Succeeded());
    EXPECT_EQ(g_bDeviceOk.load(), 0);
    if (userCloses) {
      EXPECT_TRUE(dlg.TransferResult().cancelled);
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgWidget(IDC_DWN_SPEED))->text().toStdString(), "0KB");
    } else {
      EXPECT_EQ(dlg.TransferResult().stop, zlink::UsbStop::kStalled);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_NE(Boxes()[0].find("took no data for 0.5 s"), std::string::npos) << Boxes()[0];
    }
    sim_.Stop();
  }
}

TEST_F(UsbDwnTest, DeviceOfAnotherVariantClosesTheDialogBeforeAnyImageByte) {
  StartSim({"--variant", "B"});
  UseImage(MakeImage(5000));
  RecordingDwn dlg(imagePath_, displayName_);
  EXPECT_EQ(RunModal(dlg, {}, 15000), IDCANCEL);
  EXPECT_FALSE(timedOut_) << "the dialog did not close";
  EXPECT_EQ(Boxes(), std::vector<std::string>{platform::AppName() + "|电子狗设备错误！\n"});
  EXPECT_FALSE(dlg.HandshakePassed());
  EXPECT_EQ(dlg.InitFailure().source, "the device did not pass the handshake of variant D");
  EXPECT_FALSE(dlg.Succeeded());
  EXPECT_EQ(g_bDeviceOk.load(), 0);
  EXPECT_TRUE(dlg.progress.empty());
  EXPECT_TRUE(sim_.WaitForEvent("handshake_request", 5000));
  EXPECT_TRUE(sim_.EventsNamed("header").empty());
  EXPECT_FALSE(sim_.HasStoredFile("usb-0001.payload"));
}

// What the dialog says at run time follows the user's language: the
// handshake's box in English, the reason of a lost device and its box's
// caption in Chinese (the language of the design's texts, into which the
// reasons are translated).
TEST_F(UsbDwnTest, ItsBoxesAndItsReasonSpeakTheUsersLanguage) {
  struct NoTranslator {
    ~NoTranslator() { platform::SetTranslator(nullptr); }
  } restore;
  platform::LoadTranslations(platform::Language::kEnglish, ZENTRO_PROGRAM_DIR);
  StartSim({"--variant", "B"});
  UseImage(MakeImage(5000), "Software file");
  {
    RecordingDwn dlg(imagePath_, displayName_);
    EXPECT_EQ(RunModal(dlg, {}, 15000), IDCANCEL);
    EXPECT_EQ(Boxes(), std::vector<std::string>{platform::AppName() + "|E-dog device error!\n"});
    EXPECT_EQ(dlg.m_strFileName, "Software file");
  }

  boxes_.Clear();
  sim_.Stop();
  platform::LoadTranslations(platform::Language::kChinese, ZENTRO_PROGRAM_DIR);
  StartSim({"--variant", "D", "--unplug-after-bytes", "4096"});
  UseImage(MakeImage(64 * 1024));
  RecordingDwn dlg(imagePath_, displayName_);
  EXPECT_EQ(RunModal(dlg, {}, 30000), IDCANCEL);
  const platform::Text why = zlink::UsbTransferFailureText(dlg.TransferResult());
  EXPECT_EQ(why.source.rfind("Download failed: the device went away after taking ", 0), 0u) << why.source;
  EXPECT_EQ(why.local.rfind("下载失败：设备", 0), 0u) << why.local;
  EXPECT_EQ(dlg.m_strInfo, why.local);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"错误|" + why.local});
}

// An initialisation that stops before the transfer (no pipe, an image that
// cannot be loaded) closes the dialog after its box, if any: the run never
// waits on an empty dialog. The image counts as failed, and the dialog
// says why for the run's record.
TEST_F(UsbDwnTest, InitialisationThatStopsClosesTheDialog) {
  StartSim({"--variant", "D"});
  struct Case {
    const char* name;
    long size;  // -1: no file
    bool device;
    const char* box;     // "" for none
    const char* reason;  // in InitFailure
  } const cases[] = {
      {"short image", 600, true, "too short", "too short"},
      {"missing image", -1, true, "", "no-such-image"},
      {"no device", 6000, false, "Error|Can't open USB device.\n", "Can't open USB device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    if (c.size >= 0) {
      UseImage(c.size > 1024 ? MakeImage(static_cast<size_t>(c.size) - 1024)
                             : Bytes(static_cast<size_t>(c.size), '$'));
    } else {
      imagePath_ = dir_ / "no-such-image";
    }
    if (!c.device) setenv("ZORVEX_USB_SOCKET", (dir_ / "no-device.sock").c_str(), 1);
    g_bDeviceOk.store(1);
    RecordingDwn dlg(imagePath_, displayName_);
    EXPECT_EQ(RunModal(dlg, {}, 15000), IDCANCEL);
    EXPECT_FALSE(timedOut_) << "the dialog did not close";
    EXPECT_EQ(dlg.HandshakePassed(), c.device);
    EXPECT_FALSE(dlg.Succeeded());
    EXPECT_EQ(g_bDeviceOk.load(), 0);
    EXPECT_NE(dlg.InitFailure().source.find(c.reason), std::string::npos) << dlg.InitFailure().source;
    const auto boxes = Boxes();
    if (*c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  EXPECT_TRUE(sim_.EventsNamed("header").empty());
}

}  // namespace
