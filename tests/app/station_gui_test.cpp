// The window's station (offscreen) against simulated devices: the real main
// window and station window, the real USB library and edog-sim. Each device
// is an edog-sim of its own; the USB socket is a link that the test points
// at the device being plugged in, as one USB port takes one device after
// another. Plugging follows the station's own events. Message boxes are
// intercepted: a station shows none. The run's fixed waits are shortened
// through their test hook.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCheckBox>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/history_dlg.h"
#include "app/station_dlg.h"
#include "app/station_host.h"
#include "app/zentro_dlg.h"
#include "platform/program_folder.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/history_runs.h"
#include "support/message_boxes.h"
#include "support/qt_app.h"
#include "support/run_fixture.h"
#include "support/signed_packages.h"
#include "support/simulator.h"

namespace {

using runtest::Bytes;

constexpr int kBoundMs = 30000;  // bound of a whole station in these tests

class StationGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qttest::App(); }

  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(tmp_.path().empty());
    setenv("TMP", tmp_.path().c_str(), 1);
    setenv(runtest::kRunWaitsVariable, runtest::kShortRunWaits, 1);
    setenv("XDG_STATE_HOME", (work_ / "state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work_ / "config").c_str(), 1);
    setenv("ZORVEX_USB_SOCKET", port_.Port().c_str(), 1);
    platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
    std::string error;
    ASSERT_TRUE(zlink::LoadAndInstallVariantKeys("", &error)) << error;
    images_ = {runtest::MakeImage(1, 2, 0x1000, testsupport::RandomBytes(9216, 21)),
               runtest::MakeImage(1, 3, 0x80, testsupport::RandomBytes(5056, 22)),
               runtest::MakeImage(1, 1, 0x8000, testsupport::RandomBytes(3008, 23))};
    ASSERT_TRUE(testsupport::WriteBytes(work_ / "qdpk.dll", runtest::PackageOfImages(images_)));
  }
  void TearDown() override {
    for (const char* name :
         {"TMP", runtest::kRunWaitsVariable, "XDG_STATE_HOME", "XDG_CONFIG_HOME", "ZORVEX_USB_SOCKET"})
      unsetenv(name);
  }

  // A device of the station, unplugged until Plug; the port leads to
  // device k from Plug(k) on.
  void AddDevice(std::vector<std::string> args) { ASSERT_TRUE(port_.Add(std::move(args))); }
  sim::SimProcess& Device(size_t k) { return port_[k]; }
  void Plug(size_t k) { ASSERT_TRUE(port_.Plug(k)); }

  // The main window with the images ticked, its program folder this
  // test's.
  void OpenWindow(CZentroDlg& main, int voice, int data, int software) {
    main.EnsureInitialised();
    std::snprintf(main.m_szProgramFolder, sizeof main.m_szProgramFolder, "%s/", work_.path().c_str());
    main.m_nVoice = voice;
    main.m_nData = data;
    main.m_nSoftware = software;
  }

  // Runs the station window until it closes; drive gets each of its events
  // (and ends it). Every station here ends within kBoundMs: then the test
  // stops it.
  void RunStation(CStationDlg& station, std::function<void(const std::string&, int)> drive) {
    std::vector<std::string>& seen = events_;
    QObject::connect(&station, &CStationDlg::StationEvent, &station, [&, drive](const QString& what, int n) {
      seen.push_back(what.toStdString() + ":" + std::to_string(n));
      drive(what.toStdString(), n);
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &station, [&] {
      ADD_FAILURE() << "the station did not end in time";
      station.OnStop();
      station.done(0);
    });
    bound.start(kBoundMs);
    station.DoModal();
  }
  // The events of one kind, with their devices ("left:1", ...).
  std::vector<std::string> Events(const std::string& what) const {
    std::vector<std::string> out;
    for (const std::string& e : events_)
      if (e.rfind(what + ":", 0) == 0) out.push_back(e);
    return out;
  }

  std::vector<history::RunRecord> Runs() {
    return testsupport::ReadHistory(work_ / "state/zentro/history.db");
  }

  testsupport::TempDir work_{"zentro-station-gui-test"};
  testsupport::TempDir tmp_{"zentro-station-gui-test"};
  testsupport::UsbPortDevices port_{work_ / "usb.sock"};
  std::vector<Bytes> images_;
  std::vector<std::string> events_;
  testsupport::MessageBoxRecorder boxes_;
};

// Three devices, the second unplugged by the simulator in the middle of its
// voice image: it fails with why, the other two get every image; the tally
// and the list say so, each device rings, no box opens, and each device is
// in the history as the window's station's, with its number.
TEST_F(StationGuiTest, ThreeDevicesOneFailingMidImage) {
  AddDevice({"--variant", "D"});
  AddDevice({"--variant", "D", "--unplug-after-bytes", "4096"});
  AddDevice({"--variant", "D"});
  CZentroDlg main;
  OpenWindow(main, 1, 1, 1);
  CStationDlg station(main);
  RunStation(station, [&](const std::string& what, int n) {
    if (what == "waiting") Plug(static_cast<size_t>(n - 1));
    // The second unplugs itself.
    if (what == "unplug" && n == 1) {
      ASSERT_TRUE(Device(0).Unplug());
    }
    if (what == "unplug" && n == 3) station.OnStop();
    if (what == "ended") station.close();
  });

  EXPECT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes()[0];
  EXPECT_EQ(station.Passed(), 2);
  EXPECT_EQ(station.Failed(), 1);
  EXPECT_TRUE(station.Report().stopped);
  ASSERT_EQ(station.Devices().size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const CStationDlg::DeviceRow& row = station.Devices()[k];
    EXPECT_EQ(row.number, k + 1);
    EXPECT_EQ(row.passed, k != 1);
    EXPECT_GT(row.seconds, 0.0);
    EXPECT_LT(row.seconds, 20.0);
  }
  // Why the second failed: each image, the voice image's transfer first;
  // what the single run would have shown in its box is kept with it.
  const CStationDlg::DeviceRow& failed = station.Devices()[1];
  EXPECT_EQ(failed.reason.rfind("语音文件: Download failed: the device went away after taking ", 0), 0u)
      << failed.reason;
  EXPECT_NE(failed.reason.find("; 数据文件: link lost before the image was sent"), std::string::npos)
      << failed.reason;
  EXPECT_EQ(failed.boxes, "USB disconnect!\n\nCheck USB!");
  EXPECT_EQ(station.Devices()[2].boxes, "语音文件更新成功!\r\n数据库文件更新成功!\r\n软件更新成功!\r\n");
  EXPECT_EQ(station.ResultText(), "Device 3: passed");
  EXPECT_EQ(station.TallyText().rfind("Passed: 2    Failed: 1    Devices per hour: ", 0), 0u);
  EXPECT_EQ(station.Sounds(), (std::vector<bool>{true, false, true}));
  // Seen to go after its failed run without an unplug of the test's.
  EXPECT_EQ(Events("left"), (std::vector<std::string>{"left:1", "left:2"}));

  for (size_t k : {0u, 2u}) {
    for (int i = 0; i < 3; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "usb-%04d.payload", i + 1);
      ASSERT_TRUE(Device(k).WaitForEvent("image_stored", 10000, 0,
                                         [&](const sim::SimEvent& e) { return e.Str("file") == name; }));
      EXPECT_EQ(Device(k).StoredFile(name), Bytes(images_[i].begin() + 1024, images_[i].end())) << k << name;
    }
  }
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  const char* results[] = {"passed", "failed", "passed"};
  for (int k = 0; k < 3; ++k) {
    const history::RunRecord& run = runs[2 - k];
    EXPECT_EQ(run.source, kWindowStationSource);
    EXPECT_EQ(run.device, k + 1);
    EXPECT_EQ(run.result, results[k]);
    EXPECT_EQ(run.images.size(), 3u);
  }
  // The history dialog names them so.
  CHistoryDlg history(nullptr, work_ / "state/zentro/history.db");
  history.EnsureInitialised();
  ASSERT_EQ(history.m_listRuns.GetItemCount(), 3);
  EXPECT_EQ(history.m_listRuns.GetItemText(0, 3), "连续更新 #3");
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_FALSE(app::UpdateRunActive());
}

// A stop during an image ends the station after that image: by 停止, and
// by the close box once its question is answered yes (the window then
// closes by itself). The device keeps what it got and counts as failed.
TEST_F(StationGuiTest, StopDuringAnImageEndsAfterThatImage) {
  AddDevice({"--variant", "D"});
  struct Case {
    const char* name;
    bool closeBox;
  } cases[] = {{"停止", false}, {"close box", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    events_.clear();
    testsupport::MessageBoxRecorder answers({.answer = IDYES});
    CZentroDlg main;
    OpenWindow(main, 1, 1, 1);
    const size_t stored = Device(0).EventsNamed("image_stored").size();
    CStationDlg station(main);
    RunStation(station, [&](const std::string& what, int) {
      if (what == "waiting") Plug(0);
      if (what == "image_start" && Events("image_start").size() == 1) {
        if (c.closeBox) {
          station.close();
        } else {
          station.OnStop();
        }
      }
      if (what == "ended" && !c.closeBox) station.close();
    });
    EXPECT_FALSE(station.isVisible());
    EXPECT_EQ(answers.Boxes().size(), c.closeBox ? 1u : 0u);
    EXPECT_TRUE(station.Report().stopped);
    EXPECT_EQ(Events("image_end").size(), 1u);
    ASSERT_EQ(station.Devices().size(), 1u);
    EXPECT_FALSE(station.Devices()[0].passed);
    EXPECT_TRUE(Device(0).WaitForEvent("image_stored", 10000, stored));
    EXPECT_EQ(Device(0).EventsNamed("image_stored").size(), stored + 1);
    ASSERT_FALSE(Runs().empty());
    EXPECT_EQ(Runs()[0].outcome, "stopped");
    ASSERT_TRUE(Device(0).Unplug());
  }
}

// An unplug and replug of 0.3 s, and one without a pause, are each a new
// device.
TEST_F(StationGuiTest, QuickUnplugAndReplugIsANewDevice) {
  AddDevice({"--variant", "D"});
  CZentroDlg main;
  OpenWindow(main, 0, 0, 1);
  CStationDlg station(main);
  const int pausesMs[] = {300, 0};
  RunStation(station, [&](const std::string& what, int n) {
    if (what == "waiting" && n == 1) Plug(0);
    if (what == "unplug" && n <= 2) {
      ASSERT_TRUE(Device(0).Unplug());
      if (pausesMs[n - 1] == 0) {
        ASSERT_TRUE(Device(0).Plug());
      } else {
        QTimer::singleShot(pausesMs[n - 1], &station, [&] { ASSERT_TRUE(Device(0).Plug()); });
      }
    }
    if (what == "unplug" && n == 3) station.OnStop();
    if (what == "ended") station.close();
  });
  EXPECT_EQ(Events("left"), (std::vector<std::string>{"left:1", "left:2"}));
  EXPECT_EQ(Events("arrived"), (std::vector<std::string>{"arrived:1", "arrived:2", "arrived:3"}));
  EXPECT_EQ(station.Passed(), 3);
  EXPECT_EQ(Device(0).EventsNamed("image_stored").size(), 3u);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// A serial image goes over the port the main window has connected, its
// download's message kept with the device's result instead of a box.
TEST_F(StationGuiTest, SerialImageGoesOverTheConnectedPortWithoutABox) {
  AddDevice({"--variant", "D"});
  Device(0).ApplyEnvironment();  // its serial port among the ports, its USB socket
  images_[0] = runtest::MakeImage(0, 2, 0x1000, testsupport::RandomBytes(3072, 21));
  ASSERT_TRUE(testsupport::WriteBytes(work_ / "qdpk.dll", runtest::PackageOfImages(images_)));
  CZentroDlg main;
  OpenWindow(main, 1, 0, 1);
  main.m_setCom.m_nPort = Device(0).ComPortNumber();
  main.m_setCom.m_nSpeed = 115200;
  main.OnConnect();
  ASSERT_EQ(main.m_bConnected, 1) << "the simulator's port did not open";
  CStationDlg station(main);
  RunStation(station, [&](const std::string& what, int) {
    if (what == "waiting") {
      ASSERT_TRUE(Device(0).Plug());
    }
    if (what == "unplug") station.OnStop();
    if (what == "ended") station.close();
  });
  main.OnConnect();  // disconnect
  EXPECT_TRUE(boxes_.Boxes().empty());
  ASSERT_EQ(station.Devices().size(), 1u);
  EXPECT_TRUE(station.Devices()[0].passed);
  // (The summary names the USB images only, as the single run's does.)
  EXPECT_EQ(station.Devices()[0].boxes, "File Transfer is completed!\n软件更新成功!\r\n");
  EXPECT_EQ(testsupport::StoredImage(Device(0), "uart-0001.bin"), images_[0]);
  EXPECT_EQ(testsupport::StoredImage(Device(0), "usb-0001.payload"),
            Bytes(images_[2].begin() + 1024, images_[2].end()));
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].images.size(), 2u);
  EXPECT_EQ(runs[0].images[0].link, "serial");
  EXPECT_EQ(runs[0].images[0].sent, static_cast<std::int64_t>(images_[0].size()));
}

// With a package key installed, the package's signature is checked once,
// before the first device: a package without its signature never starts
// the station, and its refusal is shown in the window, not in a box; a
// signed one serves every device, each recorded as verified.
TEST_F(StationGuiTest, SignatureIsCheckedOnceAndARefusalShowsNoBox) {
  AddDevice({"--variant", "D"});
  testsupport::SigningKeys keys;
  std::string error;
  ASSERT_TRUE(keys.Make(work_ / "keyring", &error, work_ / "package-keys")) << error;
  CZentroDlg main;
  OpenWindow(main, 0, 0, 1);
  {
    CStationDlg station(main);
    RunStation(station, [&](const std::string& what, int) {
      if (what == "ended") station.close();
    });
    EXPECT_EQ(station.Report().outcome, app::RunOutcome::kSignatureRefused);
    EXPECT_EQ(station.ResultText().rfind("无法验证升级包的签名，拒绝更新！\n原因：no signature file", 0), 0u)
        << station.ResultText();
    EXPECT_TRUE(station.Devices().empty());
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].outcome, "signature_refused");

  const std::string package = work_ / "qdpk.dll";
  testsupport::WriteText(package + ".minisig", keys.Sign(testsupport::ReadBytes(package), keys.installed,
                                                         testsupport::kTrustedComment));
  CStationDlg station(main);
  RunStation(station, [&](const std::string& what, int n) {
    if (what == "waiting" && n == 1) Plug(0);
    if (what == "unplug" && n == 1) {
      ASSERT_TRUE(Device(0).Unplug());
      ASSERT_TRUE(Device(0).Plug());
    }
    if (what == "unplug" && n == 2) station.OnStop();
    if (what == "ended") station.close();
  });
  EXPECT_EQ(station.Passed(), 2);
  EXPECT_EQ(station.Report().signature.state, update::SignatureState::kVerified);
  EXPECT_EQ(station.Devices()[1].boxes, testsupport::VerifiedNote(keys) + "软件更新成功!\r\n");
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(runs[k].device, 2 - k);
    EXPECT_EQ(runs[k].signature.state, "verified");
    EXPECT_EQ(runs[k].signature.keyId, keys.installedId);
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// The sound can be switched off, and the choice is kept for the next
// station.
TEST_F(StationGuiTest, SoundChoiceIsKept) {
  CZentroDlg main;
  OpenWindow(main, 0, 0, 1);
  {
    CStationDlg station(main);
    EXPECT_TRUE(station.SoundOn());
    auto* box = station.findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    box->click();
    EXPECT_FALSE(station.SoundOn());
  }
  QSettings written(QString::fromStdString(StationSoundSettingPath()), QSettings::IniFormat);
  EXPECT_EQ(written.value("station/sound").toBool(), false);
  EXPECT_EQ(StationSoundSettingPath(), work_ / "config/zentro/station.ini");
  CStationDlg station(main);
  EXPECT_FALSE(station.SoundOn());
}

}  // namespace
