// The update run in the window (offscreen), against the simulated device:
// the real main window with its USB presence poll, the real download status
// dialog over libZorvexUSB.so, the real UART download over the simulator's
// pseudo-terminal; message boxes are intercepted and answered. The run's
// fixed waits are shortened through their test hook unless a case needs
// their length.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <string>
#include <vector>

#include "app/zentro_dlg.h"
#include "link/gui/download_status_dialog.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_loop.h"
#include "run/update_run.h"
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

class UpdateGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qttest::App(); }

  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(tmp_.path().empty());
    setenv("TMP", tmp_.path().c_str(), 1);
    setenv(runtest::kRunWaitsVariable, runtest::kShortRunWaits, 1);
    setenv("XDG_STATE_HOME", (work_ / "state").c_str(), 1);
    platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
    std::string error;
    ASSERT_TRUE(zlink::LoadAndInstallVariantKeys("", &error)) << error;
  }

  void TearDown() override {
    unsetenv("TMP");
    unsetenv(runtest::kRunWaitsVariable);
    unsetenv("XDG_STATE_HOME");
  }

  bool StartSim(const std::vector<std::string>& args) {
    const ::testing::AssertionResult started = testsupport::StartSimulator(sim_, args);
    EXPECT_TRUE(started);
    return static_cast<bool>(started);
  }

  // Three images (port per image: 1 USB, 0 UART) packed with variant D's key
  // into this test's own folder, which the window then takes as its
  // program folder.
  void MakePackage(int voicePort, int mapPort, int softwarePort, size_t voiceSize = 65536, int variant = 3) {
    images_ = {
        runtest::MakeImage(voicePort, 2, 0x20000, testsupport::RandomBytes(voicePort ? voiceSize : 3072, 21)),
        runtest::MakeImage(mapPort, 3, 0x80, testsupport::RandomBytes(40960, 22)),
        runtest::MakeImage(softwarePort, 1, 0x8000, testsupport::RandomBytes(16384, 23)),
    };
    ASSERT_TRUE(testsupport::WriteBytes(work_ / "qdpk.dll", runtest::PackageOfImages(images_, variant)));
  }

  // A package of three USB images, and keys made for the test whose public
  // key lies in package-keys/ beside it (the window then checks signatures).
  void MakeSignablePackage(testsupport::SigningKeys* keys) {
    MakePackage(1, 1, 1);
    std::string error;
    ASSERT_TRUE(keys->Make(work_ / "keyring", &error, work_ / "package-keys")) << error;
  }

  // The window, initialised, its program folder pointed at this test's
  // package, after the presence poll has run once.
  void OpenWindow(CZentroDlg& dlg) {
    dlg.EnsureInitialised();
    std::snprintf(dlg.m_szProgramFolder, sizeof dlg.m_szProgramFolder, "%s/", work_.path().c_str());
    ASSERT_TRUE(qttest::PumpUntil([&] { return dlg.m_strUsbStatus != "USB: x"; }, 10000));
  }

  void Tick(CZentroDlg& dlg, int voice, int data, int software) {
    dlg.m_nVoice = voice;
    dlg.m_nData = data;
    dlg.m_nSoftware = software;
    dlg.UpdateData(FALSE);
  }

  static void ClickUpdate(CZentroDlg& dlg) {
    auto* button = qobject_cast<QAbstractButton*>(dlg.GetDlgWidget(IDC_UPDATE));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();  // the whole run happens inside
  }

  std::vector<std::string> Boxes() { return boxes_.Boxes(); }

  // The runs in the history, newest first.
  std::vector<history::RunRecord> Runs() {
    return testsupport::ReadHistory(work_ / "state/zentro/history.db");
  }
  // The newest run as the history holds it now: "result outcome".
  std::string NewestRun() {
    const std::vector<history::RunRecord> runs = Runs();
    return runs.empty() ? "none" : runs[0].result + " " + runs[0].outcome;
  }
  // The images of a run: "image result reason".
  static std::vector<std::string> Images(const history::RunRecord& run) {
    std::vector<std::string> out;
    for (const history::ImageRecord& r : run.images)
      out.push_back(r.image + " " + r.result + (r.reason.empty() ? "" : " " + r.reason));
    return out;
  }

  testsupport::TempDir work_{"zentro-run-test"};
  testsupport::TempDir tmp_{"zentro-run-test"};
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::vector<Bytes> images_;
  // Answers every box at once; like a real modal box it handles the
  // messages that are waiting while it is up. The newest run of the
  // history as each box came (NewestRun), in order.
  std::vector<std::string> runAtBoxes_;
  testsupport::MessageBoxRecorder boxes_{
      {.processPending = true,
       .onBox = [this](const platform::MessageBoxRequest&) { runAtBoxes_.push_back(NewestRun()); }}};
};

Bytes Slice(const Bytes& b, size_t from) { return Bytes(b.begin() + static_cast<long>(from), b.end()); }

// Pressing 更新 with all three ticked: every image through the download
// status dialog, the notes of each step, the three passed summaries in
// order in the last box, the device holding each image byte for byte, the
// temporary folder removed, Update enabled, the paths reset. A second press
// during the run does nothing.
TEST_F(UpdateGuiTest, AllUsbImagesUpdateTheDevice) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  CZentroDlg dlg;
  OpenWindow(dlg);
  ASSERT_EQ(dlg.m_bUsbPresent.load(), 1);
  Tick(dlg, 1, 1, 1);
  // 更新 stays disabled for the whole run: the steps, the downloads (whose
  // ends ask to enable it) and the waits between them (100 ms each here, so
  // that they are sampled). At the first sample a second run is started
  // while this one is active.
  setenv(runtest::kRunWaitsVariable, "10,100", 1);
  int nestedReturned = 0;
  int samples = 0, enabledSamples = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    if (!app::UpdateRunActive()) return;
    ++samples;
    if (dlg.GetDlgWidget(IDC_UPDATE)->isEnabled()) ++enabledSamples;
    if (nestedReturned == 0) {
      dlg.OnUpdate();
      ++nestedReturned;
    }
  });
  sampler.start(5);
  ClickUpdate(dlg);
  sampler.stop();

  EXPECT_EQ(nestedReturned, 1);
  EXPECT_GT(samples, 20);
  EXPECT_EQ(enabledSamples, 0);
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"语音文件更新成功!\r\n数据库文件更新成功!\r\n软件更新成功!\r\n"});
  EXPECT_EQ(dlg.m_strNotes,
            "V1.0\r\n正在解压升级程序...\r\n升级包未经签名验证（未安装升级包公钥）\r\n升级程序解压完成！\r\n"
            "语音文件更新开始！\r\n语音文件更新完成！\r\n"
            "数据库文件更新开始！\r\n数据库文件更新完成！\r\n"
            "电子狗软件更新开始！\r\n电子狗软件更新完成！\r\n");
  for (int i = 0; i < 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "usb-%04d", i + 1);
    EXPECT_EQ(testsupport::StoredImage(sim_, std::string(name) + ".payload"), Slice(images_[i], 1024))
        << name;
    EXPECT_EQ(sim_.StoredFile(std::string(name) + ".header"),
              Bytes(images_[i].begin(), images_[i].begin() + 20));
  }
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_TRUE(qttest::PumpUntil([&] { return dlg.GetDlgWidget(IDC_UPDATE)->isEnabled(); }, 5000));
  EXPECT_EQ(dlg.m_lbStatus.GetCount(), 0);
  EXPECT_EQ(dlg.m_strDownloadPath, "");
  EXPECT_EQ(dlg.m_strVoicePath, "");
  EXPECT_FALSE(app::UpdateRunActive());
}

// A cut software image: the summary box says so with both sizes, the
// download status dialog never opens, the device gets nothing.
TEST_F(UpdateGuiTest, CutImageIsRefusedInTheSummary) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  images_[2].resize(1024 + 8192);
  ASSERT_TRUE(testsupport::WriteBytes(work_ / "qdpk.dll", runtest::PackageOfImages(images_)));
  CZentroDlg dlg;
  OpenWindow(dlg);
  Tick(dlg, 0, 0, 1);
  ClickUpdate(dlg);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "软件不完整（文件头声明 16384 字节数据，文件只有 8192 字节数据），更新失败!\r\n"});
  EXPECT_TRUE(sim_.EventsNamed("usb_open").empty());
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
}

// While the package unpacks (which holds the UI thread), the window shows a
// busy cursor and the unpacking note as a status line, on the screen
// before the unpacking begins; both are gone when the run goes on.
TEST_F(UpdateGuiTest, UnpackingShowsABusyCursorAndAStatusLine) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  CZentroDlg dlg;
  OpenWindow(dlg);
  Tick(dlg, 0, 0, 1);
  QWidget* line = dlg.GetDlgWidget(IDC_BUSY_STATUS);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isHidden());
  // What the screen showed each time the window got to process events.
  int busySamples = 0;
  std::string shownText;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor && cursor->shape() == Qt::WaitCursor && !line->isHidden()) {
      ++busySamples;
      shownText = static_cast<QLabel*>(line)->text().toStdString();
      EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0) << "shown before the unpacking";
    }
  });
  sampler.start(0);
  ClickUpdate(dlg);
  sampler.stop();
  EXPECT_GE(busySamples, 1);
  EXPECT_EQ(shownText, "正在解压升级程序...");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(line->isHidden());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"软件更新成功!\r\n"});
}

// The device unplugged during the voice transfer: the download dialog says
// how far the image got and closes, the presence poll sees the device gone
// during the next wait, and the map step ends the run with the disconnect
// box and no summary after it; Update is enabled and the temporary folder
// removed.
TEST_F(UpdateGuiTest, UnplugBetweenStepsEndsTheRun) {
  ASSERT_TRUE(StartSim({"--variant", "D", "--unplug-after-bytes", "4096"}));
  // The wait after the voice step as long as in the product: the presence
  // poll (every 1000 ms while present) must see the device gone meanwhile.
  setenv(runtest::kRunWaitsVariable, "10,2000", 1);
  MakePackage(1, 1, 1, 2u << 20);
  CZentroDlg dlg;
  OpenWindow(dlg);
  Tick(dlg, 1, 1, 0);
  ClickUpdate(dlg);

  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].rfind("Download failed: ", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("the device went away after taking "), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find(" of 2097152 bytes."), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[1], "USB disconnect!\n\nCheck USB!");
  EXPECT_NE(dlg.m_strNotes.find("语音文件更新失败，！\r\n"), std::string::npos) << dlg.m_strNotes;
  EXPECT_EQ(dlg.m_strNotes.find("数据库文件更新开始"), std::string::npos);
  platform::MessageLoop::Current()->PumpFor(300);
  EXPECT_TRUE(dlg.GetDlgWidget(IDC_UPDATE)->isEnabled());
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_FALSE(dlg.IsEnded());
}

// Closing the window (Esc or the close box) during a run asks whether to
// stop. Yes, during the wait after the voice image (30 s long here): the
// wait ends at once, the run stops before the next image, removes its
// files, records the images it did not send, and the window closes. No:
// the run goes on.
TEST_F(UpdateGuiTest, ClosingTheWindowDuringARunAsksWhetherToStop) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    // A wait after the voice step long enough for the close to come in it;
    // one that a stop must cut short.
    setenv(runtest::kRunWaitsVariable, answer == IDYES ? "10,30000" : "10,250", 1);
    testsupport::MessageBoxRecorder boxes{{.answer = answer}};
    CZentroDlg dlg;
    OpenWindow(dlg);
    Tick(dlg, 1, 1, 1);
    const size_t imagesBefore = sim_.EventsNamed("image_stored").size();
    // During the wait after the voice image, the title bar's close box.
    bool closed = false;
    std::chrono::steady_clock::time_point closedAt;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (closed || dlg.m_strNotes.find("语音文件更新完成") == std::string::npos) return;
      closed = true;
      closedAt = std::chrono::steady_clock::now();
      dlg.close();
    });
    closer.start(5);
    ClickUpdate(dlg);
    closer.stop();
    ASSERT_TRUE(closed);
    const auto shown = boxes.Boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], kTextStopUpdate);
    if (answer == IDYES) {
      EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(15))
          << "the wait went on after the stop";
      EXPECT_EQ(shown.size(), 1u) << "no summary after a stop";
      EXPECT_EQ(dlg.m_strNotes.find("数据库文件更新开始"), std::string::npos) << dlg.m_strNotes;
      EXPECT_TRUE(dlg.IsEnded()) << "the window closes";
      EXPECT_EQ(sim_.EventsNamed("image_stored").size(), imagesBefore + 1);
      const std::vector<history::RunRecord> runs = Runs();
      ASSERT_FALSE(runs.empty());
      EXPECT_EQ(runs[0].result, history::kFailed);
      EXPECT_EQ(runs[0].outcome, "stopped");
      EXPECT_EQ(Images(runs[0]),
                (std::vector<std::string>{"voice passed", "map failed not sent (the run was stopped)",
                                          "software failed not sent (the run was stopped)"}));
    } else {
      EXPECT_EQ(shown.back(), "语音文件更新成功!\r\n数据库文件更新成功!\r\n软件更新成功!\r\n");
      EXPECT_FALSE(dlg.IsEnded());
    }
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
    EXPECT_FALSE(app::UpdateRunActive());
  }
}

// The close box while an image is being sent (the device held still by
// SIGSTOP meanwhile): the window is not blocked by the download dialog, so
// the close reaches it and asks the same question; Yes lets the image
// finish and stops the run before the next one. Nothing else reaches the
// window during the transfer: a click on a check box changes nothing.
TEST_F(UpdateGuiTest, CloseBoxDuringATransferAsksAndStopsAfterThatImage) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1, 16u << 20);
  testsupport::MessageBoxRecorder boxes{{.answer = IDYES}};
  CZentroDlg dlg;
  OpenWindow(dlg);
  dlg.show();
  ASSERT_NE(dlg.windowHandle(), nullptr);
  Tick(dlg, 1, 1, 1);
  // Whether a modal dialog blocks the window (Qt then drops its close box).
  struct BlockWatch : QObject {
    bool blocked = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::WindowBlocked) blocked = true;
      if (e->type() == QEvent::WindowUnblocked) blocked = false;
      return false;
    }
  } watch;
  dlg.windowHandle()->installEventFilter(&watch);
  auto* dataBox = qobject_cast<QAbstractButton*>(dlg.GetDlgWidget(IDC_CHECK_DATA));
  ASSERT_NE(dataBox, nullptr);

  bool acted = false, transferring = false, blocked = true;
  int dataAfterClick = -1;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (acted) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dwn = dynamic_cast<CUsbDwn*>(w);
      if (!dwn || !dwn->isVisible() || !dwn->Transferring() || dwn->m_progress.GetPos() < 1) continue;
      acted = true;
      ::kill(sim_.Pid(), SIGSTOP);
      transferring = dwn->Transferring();
      blocked = watch.blocked;
      const QPointF at = QRectF(dataBox->rect()).center();
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, dataBox->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dataBox, &click);
      }
      dataAfterClick = dlg.m_nData;
      dlg.close();  // the title bar's close box: the question, answered Yes
      ::kill(sim_.Pid(), SIGCONT);
      return;
    }
  });
  closer.start(5);
  ClickUpdate(dlg);
  closer.stop();
  dlg.windowHandle()->removeEventFilter(&watch);

  ASSERT_TRUE(acted) << "no transfer was seen";
  EXPECT_TRUE(transferring);
  EXPECT_FALSE(blocked) << "the download dialog blocks the window's close box";
  EXPECT_EQ(dataAfterClick, 1) << "the window took a click during the transfer";
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{kTextStopUpdate});
  EXPECT_TRUE(dlg.IsEnded()) << "the window closes";
  EXPECT_EQ(testsupport::StoredImage(sim_, "usb-0001.payload"), Slice(images_[0], 1024)) << "finished whole";
  EXPECT_EQ(sim_.EventsNamed("image_stored").size(), 1u);
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].outcome, "stopped");
  EXPECT_EQ(Images(runs[0]),
            (std::vector<std::string>{"voice passed", "map failed not sent (the run was stopped)",
                                      "software failed not sent (the run was stopped)"}));
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
}

// A missing or broken variants.ini: the box at start-up names the file and
// the line, the window opens all the same, and 更新 says that the keys are
// missing instead of unpacking anything.
TEST_F(UpdateGuiTest, WithoutKeysTheWindowOpensAndTheUpdateSaysSo) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(1, 1, 1);
  struct Case {
    const char* what;
    std::string content;  // "": no file
    std::string error;    // after the file's path
  } const cases[] = {
      {"missing", "", ": cannot open the variant key file"},
      {"broken", "[identities]\n1=too-short\n", ":2: an identity must be exactly 15 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    testsupport::TempDir folder{"zentro-keys"};
    if (!c.content.empty()) {
      ASSERT_TRUE(testsupport::WriteText(folder / "variants.ini", c.content));
    }
    platform::SetProgramFolder(folder.path() + "/");
    zlink::UninstallVariantKeys();
    EXPECT_FALSE(LoadVariantKeysAtStart());
    platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
    const std::string line = folder / "variants.ini" + c.error;
    EXPECT_EQ(Boxes(), std::vector<std::string>{line});

    CZentroDlg dlg;
    OpenWindow(dlg);
    dlg.show();
    EXPECT_TRUE(dlg.isVisible());
    Tick(dlg, 1, 1, 1);
    ClickUpdate(dlg);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{line, std::string(zlink::kTextKeysMissing) + "\n" + line}));
    EXPECT_EQ(dlg.m_strNotes, "V1.0\r\n");
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
    EXPECT_TRUE(sim_.EventsNamed("handshake_request").empty());
    dlg.hide();
  }
}

// Runs that end at a check or early: only their box (no summary after an
// early end), shown once the run's end is in the history. The USB absent
// box comes even when every image would go over the serial line.
TEST_F(UpdateGuiTest, ChecksEndTheRunWithTheirBox) {
  struct Case {
    const char* name;
    bool plugged;
    int voice, data, software;
    const char* box;
    const char* outcome;
    bool brokenPackage = false;
  } cases[] = {
      {"USB absent", false, 1, 1, 1, "         USB没连接\n\r请检查电子设备与电脑是不是连接正常!",
       "usb_absent"},
      {"nothing selected", true, 0, 0, 0, "请选择要升级的文件！", "nothing_selected"},
      {"COM port not connected", true, 1, 0, 0, "COMx disconnect!\n\nCheck COMx port!", "com_disconnected"},
      {"package that does not unpack", true, 1, 0, 0, "数据与下载工具不配对，请更换数据！", "unpack_failed",
       true},
  };
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(0, 0, 0);
  const Bytes package = testsupport::ReadBytes(work_ / "qdpk.dll");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plugged ? sim_.Plug() : sim_.Unplug();
    ASSERT_TRUE(testsupport::WriteBytes(work_ / "qdpk.dll", c.brokenPackage ? Bytes(50, 1) : package));
    boxes_.Clear();
    runAtBoxes_.clear();
    CZentroDlg dlg;
    OpenWindow(dlg);
    ASSERT_EQ(dlg.m_bUsbPresent.load(), c.plugged ? 1 : 0);
    Tick(dlg, c.voice, c.data, c.software);
    ClickUpdate(dlg);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(runAtBoxes_, std::vector<std::string>{std::string("failed ") + c.outcome});
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
    platform::MessageLoop::Current()->PumpFor(300);
    EXPECT_TRUE(dlg.GetDlgWidget(IDC_UPDATE)->isEnabled());
  }
}

// A UART image with the COM port connected: the step's own image goes over
// the serial line and the run waits for the download's end; the summary box
// is empty.
TEST_F(UpdateGuiTest, UartImageGoesOverTheConnectedPort) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(0, 1, 1);
  CZentroDlg dlg;
  OpenWindow(dlg);
  dlg.m_setCom.m_nPort = sim_.ComPortNumber();
  dlg.m_setCom.m_nSpeed = 115200;
  dlg.OnConnect();
  ASSERT_EQ(dlg.m_bConnected, 1) << "the simulator's port did not open";
  Tick(dlg, 1, 0, 0);
  ClickUpdate(dlg);
  dlg.OnConnect();  // disconnect

  EXPECT_EQ(Boxes(), (std::vector<std::string>{"File Transfer is completed!", ""}));
  EXPECT_EQ(testsupport::StoredImage(sim_, "uart-0001.bin"), images_[0]);
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_EQ(dlg.m_lbStatus.GetCount(), 0);  // reset after the image
}

// With the real message boxes (a user pressing OK on each): the early end's
// box is modal, the voice step's queued disable is handled while it is up,
// and Update is enabled once the run has ended.
TEST_F(UpdateGuiTest, RealBoxesLeaveUpdateEnabledAfterAnEarlyEnd) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  MakePackage(0, 1, 1);
  platform::SetMessageBoxHandler(platform::qt::ShowQtMessageBox);
  std::vector<std::string> seen;
  QTimer presser;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible()) {
        seen.push_back(box->text().toStdString());
        box->accept();
      }
    }
  });
  presser.start(100);
  CZentroDlg dlg;
  OpenWindow(dlg);
  Tick(dlg, 1, 0, 0);
  ClickUpdate(dlg);
  platform::MessageLoop::Current()->PumpFor(300);
  presser.stop();
  EXPECT_EQ(seen, std::vector<std::string>{"COMx disconnect!\n\nCheck COMx port!"});
  EXPECT_TRUE(dlg.GetDlgWidget(IDC_UPDATE)->isEnabled());
}

// With a package key beside the package: each refused package ends the run
// with the box that says why, and nothing reaches the device; a validly
// signed one updates it, and what was verified heads the summary box.
TEST_F(UpdateGuiTest, SignedPackageIsCheckedBeforeAnythingIsSent) {
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  testsupport::SigningKeys keys;
  MakeSignablePackage(&keys);
  const std::string package = work_ / "qdpk.dll";
  const Bytes signedBytes = testsupport::ReadBytes(package);
  CZentroDlg dlg;
  OpenWindow(dlg);
  Tick(dlg, 1, 1, 1);
  for (const testsupport::SpoiledPackage& c : testsupport::SpoiledPackages(keys, signedBytes)) {
    SCOPED_TRACE(c.name);
    c.Write(package);
    boxes_.Clear();
    runAtBoxes_.clear();
    ClickUpdate(dlg);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(runAtBoxes_, std::vector<std::string>{"failed signature_refused"}) << "recorded before the box";
    EXPECT_NE(boxes[0].find("拒绝更新！\n"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(c.reasonHas), std::string::npos) << boxes[0];
    EXPECT_TRUE(dlg.GetDlgWidget(IDC_UPDATE)->isEnabled());
  }
  // Nothing reached the device: no image stored, not even a handshake.
  EXPECT_EQ(testsupport::ListTree(sim_.StoreDir()), std::vector<std::string>{"events.jsonl"});
  EXPECT_TRUE(sim_.EventsNamed("handshake_request").empty());

  testsupport::WriteBytes(package, signedBytes);
  testsupport::WriteText(package + ".minisig",
                         keys.Sign(signedBytes, keys.installed, testsupport::kTrustedComment));
  boxes_.Clear();
  runAtBoxes_.clear();
  Tick(dlg, 0, 0, 1);
  ClickUpdate(dlg);
  EXPECT_EQ(Boxes(), std::vector<std::string>{testsupport::VerifiedNote(keys) + "软件更新成功!\r\n"});
  EXPECT_EQ(runAtBoxes_, std::vector<std::string>{"passed completed"}) << "recorded before the summary";
  EXPECT_NE(dlg.m_strNotes.find(testsupport::VerifiedNote(keys)), std::string::npos) << dlg.m_strNotes;
  EXPECT_EQ(testsupport::StoredImage(sim_, "usb-0001.payload"), Slice(images_[2], 1024));
}

// An older release than one the window already sent with the same key:
// a question, and No (as any answer but Yes) refuses it before anything is
// unpacked; Yes sends it.
TEST_F(UpdateGuiTest, OlderReleaseIsAQuestionAndNoRefusesIt) {
  setenv("XDG_STATE_HOME", (work_ / "state").c_str(), 1);
  ASSERT_TRUE(StartSim({"--variant", "D"}));
  testsupport::SigningKeys keys;
  MakeSignablePackage(&keys);
  const std::string package = work_ / "qdpk.dll";
  const Bytes packageBytes = testsupport::ReadBytes(package);
  auto sign = [&](const std::string& comment) {
    testsupport::WriteText(package + ".minisig", keys.Sign(packageBytes, keys.installed, comment));
  };
  CZentroDlg dlg;
  OpenWindow(dlg);
  Tick(dlg, 0, 0, 1);
  sign("release:5");
  ClickUpdate(dlg);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("软件更新成功!"), std::string::npos) << Boxes()[0];
  const auto stored = testsupport::ListTree(sim_.StoreDir()).size();

  sign("release:3");
  const std::string question =
      "升级包的版本比本机已安装过的旧：\nthis package is release 3; release 5 has already been installed "
      "here\n\n仍要安装这个旧版本吗？";
  boxes_.Clear();
  ClickUpdate(dlg);
  EXPECT_EQ(Boxes(), std::vector<std::string>{question});
  EXPECT_EQ(testsupport::ListTree(sim_.StoreDir()).size(), stored);
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_TRUE(dlg.GetDlgWidget(IDC_UPDATE)->isEnabled());

  testsupport::MessageBoxRecorder yes{{.processPending = true, .answer = IDYES}};
  ClickUpdate(dlg);
  const std::vector<std::string> answered = yes.Boxes();
  ASSERT_EQ(answered.size(), 2u);
  EXPECT_EQ(answered[0], question);
  EXPECT_NE(answered[1].find("软件更新成功!"), std::string::npos) << answered[1];
  EXPECT_GT(testsupport::ListTree(sim_.StoreDir()).size(), stored);
  unsetenv("XDG_STATE_HOME");
}

// zentro --variant B, or variant = B in the user's zentro.conf: the window
// serves variant B (beside the USB status line) and updates a variant B
// device with a variant B package.
TEST_F(UpdateGuiTest, TheWindowsVariantComesFromTheCommandLineOrTheSettings) {
  ASSERT_TRUE(StartSim({"--variant", "B"}));
  MakePackage(1, 1, 1, 65536, 1);
  testsupport::WriteText(work_ / "zentro.conf", "[device]\nvariant = B\n");
  const struct {
    std::vector<std::string> args;
    platform::SettingsFiles files;
  } cases[] = {
      {{"--variant", "B"}, {}},
      {{}, {work_ / "none.conf", work_ / "zentro.conf"}},
  };
  int stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "zentro.conf" : "--variant");
    int variant = -1;
    std::string usage;
    std::vector<std::string> problems;
    ASSERT_TRUE(WindowVariant(c.args, platform::Settings::Load(c.files), &variant, &usage, &problems));
    EXPECT_TRUE(problems.empty());
    CZentroDlg dlg;
    dlg.m_nRadio = variant;  // as the application hands it on
    OpenWindow(dlg);
    auto* label = qobject_cast<QLabel*>(dlg.GetDlgWidget(IDC_VARIANT_STATUS));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "加密B");
    Tick(dlg, 0, 0, 1);
    boxes_.Clear();
    ClickUpdate(dlg);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"软件更新成功!\r\n"});
    ++stored;
    EXPECT_EQ(testsupport::StoredImage(sim_, "usb-000" + std::to_string(stored) + ".payload"),
              Slice(images_[2], 1024));
  }
}

}  // namespace
