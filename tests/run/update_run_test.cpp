// The update run engine with a recording front end: real update packages,
// real unpacking into a real temporary folder, real download images; the
// front end (boxes, notes, waits, downloads) is a fake that records every
// call in order and answers as each case needs.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "history/run_recorder.h"
#include "link/variants.h"
#include "platform/language.h"
#include "run/package_release.h"
#include "run/update_record.h"
#include "run/update_run.h"
#include "run/update_station.h"
#include "support/files.h"
#include "support/run_fixture.h"
#include "support/run_program.h"
#include "support/signed_packages.h"
#include "update/download_image.h"
#include "update/update_package.h"

namespace {

using app::ImageStep;
using app::RunOutcome;
using app::StepResult;
using runtest::Bytes;

// The history file of the running test (set by the fixture).
std::string g_historyPath;

class FakeHost : public app::StationHost {
 public:
  int voice = 0, data = 0, software = 0;
  bool usb = true, com = true;
  std::string package;
  int packageAsked = 0;
  std::map<ImageStep, bool> usbResult{
      {ImageStep::kVoice, true}, {ImageStep::kMap, true}, {ImageStep::kSoftware, true}};
  bool uartResult = true;

  std::vector<std::string> events;  // everything, in order
  std::vector<std::string> notes;
  std::vector<std::string> statusLines;
  std::vector<std::string> boxes;
  std::vector<DWORD> waits;
  std::map<std::string, Bytes> sent;  // image path -> bytes seen by the download
  // Called at the start of each Wait with its index (to change the world
  // between steps).
  std::function<void(int)> onWait;

  int VoiceSelected() override { return voice; }
  int DataSelected() override { return data; }
  int SoftwareSelected() override { return software; }
  bool UsbPresent() override { return usb; }
  bool ComConnected() override { return com; }
  std::string PackagePath() override {
    ++packageAsked;
    return package;
  }
  std::string keysFolder;  // the package keys ("": none installed)
  std::string PackageKeysFolder() override { return keysFolder; }
  void SignatureChecked(const update::SignatureReport& s) override {
    events.push_back(std::string("signature:") + update::SignatureStateName(s.state));
  }
  // The texts as written (the JSON events' form); without a translator
  // the people's form is the same.
  void Note(const platform::Text& text) override {
    notes.push_back(text.source);
    events.push_back("note:" + text.source);
  }
  void AppendStatusLine(const platform::Text& line) override {
    statusLines.push_back(line.source);
    events.push_back("status:" + line.source);
  }
  // Every box of the run ends it, and comes after its end is recorded.
  void ShowMessageBox(const platform::Text& text) override {
    EXPECT_FALSE(Recorder()->Active()) << "the box came before the run's end was recorded: " << text.source;
    boxes.push_back(text.source);
    events.push_back("box:" + text.source);
  }
  // The host's clock: it moves only with the waits.
  DWORD clock = 0;
  DWORD Ticks() override { return clock; }
  void Wait(DWORD ms) override {
    clock += ms;
    int index = static_cast<int>(waits.size());
    waits.push_back(ms);
    events.push_back("wait:" + std::to_string(ms));
    if (onWait) onWait(index);
  }
  void PostDisableUpdate() override { events.push_back("post-disable"); }
  void EnableUpdate() override { events.push_back("enable"); }
  void SetImagePath(ImageStep step, const std::string& path) override {
    events.push_back("path:" + std::to_string(static_cast<int>(step)) + ":" + path);
  }
  void Reset() override { events.push_back("reset"); }
  void Unpacking(bool active) override { events.push_back(active ? "unpacking" : "unpacked"); }
  bool RunUsbDownload(ImageStep step, const std::string& path, const platform::Text& name) override {
    events.push_back("usb:" + name.source);
    sent[path] = testsupport::ReadBytes(path);
    return usbResult[step];
  }
  bool RunUartDownload(ImageStep step, const std::string& path) override {
    events.push_back("uart:" + std::to_string(static_cast<int>(step)));
    sent[path] = testsupport::ReadBytes(path);
    return uartResult;
  }
  bool stop = false;
  bool StopRequested() override { return stop; }

  // Each run is recorded in the test's own history, or in the recorder
  // the test gives.
  history::Recorder recorder{"window", g_historyPath};
  history::Recorder* sharedRecorder = nullptr;
  history::Recorder* Recorder() override { return sharedRecorder ? sharedRecorder : &recorder; }
  // The images of the run's record: "image result reason", in order.
  std::vector<std::string> RecordedImages() const {
    std::vector<std::string> out;
    for (const history::ImageRecord& r : recorder.Current().images)
      out.push_back(r.image + " " + r.result + (r.reason.empty() ? "" : " " + r.reason));
    return out;
  }
  // The answer to an older release (none: the run's own refusal with its
  // box).
  std::optional<bool> allowOlder;
  bool AllowOlderRelease(const platform::Text& text, bool* asked) override {
    events.push_back("older:" + text.source);
    return allowOlder ? *allowOlder : app::UpdateRunHost::AllowOlderRelease(text, asked);
  }

  // Station: each call is recorded as "station:<what>:<device>[:passed]"
  // and handed to onStation (to plug, unplug or stop).
  std::function<void(const std::string&)> onStation;
  void Station(const std::string& what) {
    events.push_back("station:" + what);
    if (onStation) onStation(what);
  }
  void WaitingForDevice(int n) override { Station("waiting:" + std::to_string(n)); }
  void DeviceArrived(int n) override { Station("arrived:" + std::to_string(n)); }
  void DeviceDone(const app::DeviceReport& d) override {
    Station("done:" + std::to_string(d.number) + (d.passed ? ":passed" : ":failed"));
  }
  void WaitingForUnplug(int n) override { Station("unplug:" + std::to_string(n)); }
  void DeviceLeft(int n) override { Station("left:" + std::to_string(n)); }
  std::vector<std::string> StationEvents() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind("station:", 0) == 0) out.push_back(e.substr(8));
    return out;
  }

  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event;
    return n;
  }
};

class UpdateRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    ASSERT_FALSE(work_.path().empty());
    // Temporary folders of the run go to a place of this test's own.
    setenv("TMP", tmp_.path().c_str(), 1);
    g_historyPath = work_ / "history.db";
    g_nDeviceVariant = 3;
    runtest::PackageKey(3);  // the program folder's keys installed
    host_.package = work_ / "qdpk.dll";
    images_ = {
        runtest::MakeImage(1, 2, 0x1000, testsupport::RandomBytes(3008, 1)),
        runtest::MakeImage(1, 3, 0x80, testsupport::RandomBytes(5056, 2)),
        runtest::MakeImage(1, 1, 0x8000, testsupport::RandomBytes(2048, 3)),
    };
  }
  void TearDown() override { unsetenv("TMP"); }

  void WritePackage(int keyVariant = 3,
                    std::vector<std::string> names = {"edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"}) {
    auto key = runtest::PackageKey(keyVariant);
    std::vector<runtest::Member> members;
    for (int i = 0; i < 3; ++i) members.push_back({names[i], images_[i]});
    ASSERT_TRUE(testsupport::WriteBytes(host_.package, runtest::MakePackage(members, key.data())));
  }

  testsupport::TempDir tmp_{"zentro-run-test"};
  testsupport::TempDir work_{"zentro-run-test"};
  FakeHost host_;
  std::vector<Bytes> images_;
};

// The two checks before anything is unpacked: only their box appears, no
// folder is made and the package is not looked at.
TEST_F(UpdateRunTest, ChecksBeforeUnpackingShowOnlyTheirBox) {
  struct Case {
    bool usb;
    int voice, data, software;
    const char* box;
    RunOutcome outcome;
  } cases[] = {
      // USB absent: whatever the links (images here are UART) and the selection.
      {false, 1, 1, 1, app::kTextUsbNotConnected, RunOutcome::kUsbAbsent},
      {false, 0, 0, 0, app::kTextUsbNotConnected, RunOutcome::kUsbAbsent},
      {true, 0, 0, 0, "请选择要升级的文件！", RunOutcome::kNothingSelected},
  };
  for (auto& image : images_) image[1] = 0;  // every image for UART
  WritePackage();
  for (const Case& c : cases) {
    FakeHost host;
    host.package = host_.package;
    host.usb = c.usb;
    host.voice = c.voice, host.data = c.data, host.software = c.software;
    app::RunReport report = app::OnUpdate(host);
    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_EQ(host.events, std::vector<std::string>{std::string("box:") + c.box});
    EXPECT_EQ(host.packageAsked, 1);  // only its path, for the run's record
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
    EXPECT_FALSE(report.AllPassed());
  }
  EXPECT_EQ(std::string(app::kTextUsbNotConnected),
            "         USB没连接\n\r请检查电子设备与电脑是不是连接正常!");
}

// All three over USB, every download passing: the whole sequence of notes,
// waits, listings and summaries, the images handed over byte for byte, and
// the temporary folder gone at the end.
TEST_F(UpdateRunTest, AllUsbPassingRunsEveryStepInOrder) {
  WritePackage();
  host_.voice = host_.data = host_.software = 1;
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  EXPECT_TRUE(report.AllPassed());

  const std::string summary = "语音文件更新成功!\r\n数据库文件更新成功!\r\n软件更新成功!\r\n";
  EXPECT_EQ(report.summary.source, summary);
  ASSERT_FALSE(host_.boxes.empty());
  EXPECT_EQ(host_.boxes, std::vector<std::string>{summary});

  const std::string dir = report.tempFolder;
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.rfind(tmp_.path() + "/", 0), 0u) << dir;
  const std::string v = dir + "/edogvoice.hdr", m = dir + "/edogmap.hdr", s = dir + "/edogsoftware.hdr";
  std::vector<std::string> expected = {
      "note:正在解压升级程序...\r\n",
      "wait:200",
      "unpacking",
      // no package key installed: nothing checked, and the note says so
      "signature:unsigned",
      "note:升级包未经签名验证（未安装升级包公钥）\r\n",
      "unpacked",
      "note:升级程序解压完成！\r\n",
      "wait:200",
      // voice
      "post-disable",
      "path:0:" + v,
      "status:-> port: USB",
      "status:-> flash memory: Serial",
      "status:-> start address: 0x00001000",
      "status:-> file size: 3008",
      "status:-> packet count: 47",
      "post-disable",
      "note:语音文件更新开始！\r\n",
      "usb:语音文件",
      "note:语音文件更新完成！\r\n",
      "reset",
      "wait:2000",
      // map: NAND start address 0x80 listed as a byte address
      "path:1:" + m,
      "status:-> port: USB",
      "status:-> flash memory: NAND",
      "status:-> start address: 0x00010000",
      "status:-> file size: 5056",
      "status:-> packet count: 79",
      "note:数据库文件更新开始！\r\n",
      "usb:数据文件",
      "note:数据库文件更新完成！\r\n",
      "reset",
      "wait:2000",
      // software
      "path:2:" + s,
      "status:-> port: USB",
      "status:-> flash memory: e-flash",
      "status:-> start address: 0x00008000",
      "status:-> file size: 2048",
      "status:-> packet count: 32",
      "note:电子狗软件更新开始！\r\n",
      "usb:软件文件",
      "note:电子狗软件更新完成！\r\n",
      "reset",
      "enable",
      "box:" + summary,
  };
  EXPECT_EQ(host_.events, expected);
  EXPECT_EQ(host_.sent[v], images_[0]);
  EXPECT_EQ(host_.sent[m], images_[1]);
  EXPECT_EQ(host_.sent[s], images_[2]);
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_FALSE(app::UpdateRunActive());
}

// Each failed download is reported with the step's failed texts; the run
// completes but does not count as passed.
TEST_F(UpdateRunTest, FailedDownloadsAreReportedAndNeverPass) {
  WritePackage();
  host_.voice = host_.data = host_.software = 1;
  host_.usbResult[ImageStep::kVoice] = false;
  host_.usbResult[ImageStep::kSoftware] = false;
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  EXPECT_FALSE(report.AllPassed());
  EXPECT_EQ(report.steps[0], StepResult::kFailed);
  EXPECT_EQ(report.steps[1], StepResult::kPassed);
  EXPECT_EQ(report.steps[2], StepResult::kFailed);
  EXPECT_EQ(report.summary.source, "语音文件错误!\r\n数据库文件更新成功!\r\n电子狗软件错误!\r\n");
  EXPECT_EQ(host_.Count("note:语音文件更新失败，！\r\n"), 1);
  EXPECT_EQ(host_.Count("note:电子狗软件更新失败，！\r\n"), 1);

  // The map's failure texts too.
  FakeHost host;
  host.package = host_.package;
  host.data = 1;
  host.usbResult[ImageStep::kMap] = false;
  report = app::OnUpdate(host);
  EXPECT_EQ(report.summary.source, "数据库文件错误!\r\n");
  EXPECT_EQ(host.Count("note:数据库错误更新失败，！\r\n"), 1);
  EXPECT_FALSE(report.AllPassed());
}

// Only the software selected: it starts after the 200 + 200 + 2000 + 2000 ms
// of the fixed waits.
TEST_F(UpdateRunTest, OnlySoftwareWaitsBeforeItsStep) {
  WritePackage();
  host_.software = 1;
  DWORD waitedBeforeDownload = 0;
  bool downloaded = false;
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  for (const auto& e : host_.events) {
    if (e == "usb:软件文件") downloaded = true;
    if (!downloaded && e.rfind("wait:", 0) == 0) waitedBeforeDownload += std::stoul(e.substr(5));
  }
  EXPECT_TRUE(downloaded);
  EXPECT_GE(waitedBeforeDownload, 4400u);
  EXPECT_EQ(host_.waits, (std::vector<DWORD>{200, 200, 2000, 2000}));
  EXPECT_EQ(report.summary.source, "软件更新成功!\r\n");
  EXPECT_EQ(host_.Count("post-disable"), 0);  // only the voice step posts
  EXPECT_TRUE(report.AllPassed());
}

// The host gives each fixed wait its length (a test's front end shortens
// them, in the same order). The test hook's value, as the front ends read
// it, gives the two waits new lengths, or leaves them when it is not of
// its form.
TEST_F(UpdateRunTest, TheHostGivesTheFixedWaitsTheirLengths) {
  WritePackage();
  struct ShortWaits : FakeHost {
    DWORD FixedWaitMs(DWORD ms) override { return ms / 100; }
  } host;
  host.package = host_.package;
  host.software = 1;
  EXPECT_EQ(app::OnUpdate(host).outcome, RunOutcome::kCompleted);
  EXPECT_EQ(host.waits, (std::vector<DWORD>{2, 2, 20, 20}));

  const struct {
    const char* hook;
    DWORD shortMs, stepMs;
  } cases[] = {{nullptr, 200, 2000}, {"", 200, 2000},       {"10,20", 10, 20},
               {"10", 200, 2000},    {"10,20x", 200, 2000}, {"10,99999999", 10, 60000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hook ? c.hook : "(not set)");
    EXPECT_EQ(app::HookedWaitMs(c.hook, app::kShortWaitMs), c.shortMs);
    EXPECT_EQ(app::HookedWaitMs(c.hook, app::kStepWaitMs), c.stepMs);
  }
}

// A package made with another variant's key unpacks, but every image fails
// its marker check; the three marker summaries run together on one line.
TEST_F(UpdateRunTest, PackageOfAnotherVariantFailsEveryMarker) {
  WritePackage(/*keyVariant=*/0);  // A, the run is set to D
  host_.voice = host_.data = host_.software = 1;
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  EXPECT_EQ(report.summary.source, "语音文件更新失败!数据库文件更新失败!软件更新失败!\r\n");
  EXPECT_EQ(host_.boxes.back(), report.summary.source);
  std::vector<std::string> expectedNotes = {
      "正在解压升级程序...\r\n",
      "升级包未经签名验证（未安装升级包公钥）\r\n",
      "升级程序解压完成！\r\n",
      "语音文件格式不符合要求，请重新下载。\r\n",
      "数据库文件格式错误，请重新下载。\r\n",
      "软件格式错误，请重新下载。\r\n",
  };
  EXPECT_EQ(host_.notes, expectedNotes);
  EXPECT_TRUE(host_.sent.empty());
  EXPECT_TRUE(host_.statusLines.empty());
  EXPECT_EQ(host_.Count("reset"), 0);
  for (auto r : report.steps) EXPECT_EQ(r, StepResult::kBadMarker);
  EXPECT_FALSE(report.AllPassed());
}

// Images shorter than a download header: the short-read texts of each step.
TEST_F(UpdateRunTest, ShortImagesGetTheShortReadTexts) {
  for (auto& image : images_) image.resize(14);
  WritePackage();
  host_.voice = host_.data = host_.software = 1;
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  // Members of 14 bytes unpack to 16 (whole 16-byte blocks), except the
  // last one at the end of the package: only that one is short.
  EXPECT_EQ(report.steps[2], StepResult::kShort);
  EXPECT_EQ(host_.Count("note:软件错误，请重新下载。\r\n"), 1);
  EXPECT_NE(report.summary.source.find("软件更新失败!"), std::string::npos);
  EXPECT_FALSE(report.AllPassed());
}

// Images whose files end before the payload their headers declare are
// listed and then refused, never handed to a download: a cut payload, the
// header block alone, part of the header block (a serial line image).
TEST_F(UpdateRunTest, CutImagesAreRefusedWithBothSizes) {
  images_[0].resize(1024 + 2000);
  images_[1].resize(1024);
  images_[2] = runtest::MakeImage(0, 1, 0x8000, testsupport::RandomBytes(2048, 3));
  images_[2].resize(512);
  WritePackage();
  host_.voice = host_.data = host_.software = 1;
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  for (auto r : report.steps) EXPECT_EQ(r, StepResult::kCutShort);
  EXPECT_FALSE(report.AllPassed());
  EXPECT_EQ(
      report.summary.source,
      "语音文件不完整（文件头声明 3008 字节数据，文件只有 2000 字节数据），更新失败!\r\n"
      "数据库文件不完整（文件头声明 5056 字节数据，文件只有 0 字节数据），更新失败!\r\n"
      "软件不完整（文件头声明 2048 字节数据，文件只有 512 字节，不足 1024 字节的文件头），更新失败!\r\n");
  EXPECT_EQ(report.refusals[0].source,
            "image cut short: its header declares 3008 payload bytes, the file holds 2000");
  EXPECT_EQ(report.refusals[1].source,
            "image cut short: its header declares 5056 payload bytes, the file holds 0");
  EXPECT_EQ(
      report.refusals[2].source,
      "image cut short: its header declares 2048 payload bytes, the file holds only 512 bytes, not even its "
      "1024-byte header block");
  for (const char* note : {"note:语音文件不完整，请重新下载。\r\n", "note:数据库文件不完整，请重新下载。\r\n",
                           "note:软件不完整，请重新下载。\r\n"})
    EXPECT_EQ(host_.Count(note), 1) << note;
  EXPECT_TRUE(host_.sent.empty());
  EXPECT_EQ(host_.statusLines.size(), 15u);  // each header listed
  EXPECT_EQ(host_.Count("reset"), 3);
  EXPECT_EQ(host_.boxes, std::vector<std::string>{report.summary.source});
}

// A missing "edogmap.hdr": the missing-file note and open-failure summary;
// the software step still runs.
TEST_F(UpdateRunTest, MissingMapImageEndsOnlyItsStep) {
  WritePackage(3, {"edogvoice.hdr", "othermap.hdr", "edogsoftware.hdr"});
  host_.data = host_.software = 1;
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  EXPECT_EQ(host_.Count("note:未找到数据文件\r\n"), 1);
  EXPECT_EQ(report.summary.source, "数据库文件更新失败!软件更新成功!\r\n");
  EXPECT_EQ(report.steps[1], StepResult::kMissing);
  EXPECT_EQ(report.steps[2], StepResult::kPassed);
  EXPECT_FALSE(report.AllPassed());

  // And a missing voice image has its own texts.
  FakeHost host;
  host.package = host_.package;
  WritePackage(3, {"voice.hdr", "edogmap.hdr", "edogsoftware.hdr"});
  host.voice = 1;
  report = app::OnUpdate(host);
  EXPECT_EQ(host.Count("note:未找到语音文件\r\n"), 1);
  EXPECT_EQ(report.summary.source, "语音文件更新失败!\r\n");
}

// UART images: each step hands its own image to the UART download (the file
// is there while it runs); the summary box is shown empty.
TEST_F(UpdateRunTest, UartImagesGoToTheUartDownloadWithTheirOwnPath) {
  for (auto& image : images_) image[1] = 0;
  WritePackage();
  host_.voice = host_.data = host_.software = 1;
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  EXPECT_EQ(host_.boxes, std::vector<std::string>{""});
  EXPECT_EQ(report.summary.source, "");
  EXPECT_EQ(host_.Count("uart:0"), 1);
  EXPECT_EQ(host_.Count("uart:1"), 1);
  EXPECT_EQ(host_.Count("uart:2"), 1);
  EXPECT_EQ(host_.Count("reset"), 3);
  EXPECT_EQ(host_.Count("status:-> port: UART"), 3);
  EXPECT_EQ(host_.Count("post-disable"), 1);  // only at the start of the voice step
  EXPECT_EQ(host_.sent[report.tempFolder + "/edogvoice.hdr"], images_[0]);
  EXPECT_EQ(host_.sent[report.tempFolder + "/edogmap.hdr"], images_[1]);
  EXPECT_EQ(host_.sent[report.tempFolder + "/edogsoftware.hdr"], images_[2]);
  EXPECT_TRUE(report.AllPassed());
  EXPECT_FALSE(std::filesystem::exists(report.tempFolder));

  // A UART download that did not complete makes the run fail.
  FakeHost host;
  host.package = host_.package;
  host.software = 1;
  host.uartResult = false;
  report = app::OnUpdate(host);
  EXPECT_EQ(report.outcome, RunOutcome::kCompleted);
  EXPECT_EQ(report.steps[2], StepResult::kFailed);
  EXPECT_FALSE(report.AllPassed());
}

// Early ends: the USB unplugged between steps, or the COM port not
// connected for a UART image: the run's end recorded (every selected image
// listed), then the box, Update enabled, and no summary box after it; the
// temporary folder is removed.
TEST_F(UpdateRunTest, LostLinkEndsTheRunEarly) {
  struct Case {
    int uartStep;  // -1: all USB
    bool unplugAfterVoice;
    bool com;
    const char* box;
    RunOutcome outcome;
  } cases[] = {
      {-1, true, true, "USB disconnect!\n\nCheck USB!", RunOutcome::kUsbDisconnected},
      {1, false, false, "COMx disconnect!\n\nCheck COMx port!", RunOutcome::kComDisconnected},
  };
  for (const Case& c : cases) {
    images_[1][1] = c.uartStep == 1 ? 0 : 1;
    WritePackage();
    FakeHost host;
    host.package = host_.package;
    host.voice = host.data = host.software = 1;
    host.com = c.com;
    // The wait after the voice step is the third wait.
    if (c.unplugAfterVoice)
      host.onWait = [&host](int i) {
        if (i == 2) host.usb = false;
      };
    app::RunReport report = app::OnUpdate(host);
    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_EQ(report.steps[0], StepResult::kPassed);
    EXPECT_EQ(report.steps[1], StepResult::kInterrupted);
    EXPECT_EQ(report.steps[2], StepResult::kNotRun);
    EXPECT_FALSE(report.AllPassed());
    ASSERT_GE(host.events.size(), 2u);
    EXPECT_EQ(host.events[host.events.size() - 2], std::string("box:") + c.box);
    EXPECT_EQ(host.events.back(), "enable");
    EXPECT_EQ(host.boxes.size(), 1u) << "no summary after the box";
    EXPECT_EQ(report.selected, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(host.recorder.Current().outcome, app::OutcomeName(c.outcome));
    EXPECT_EQ(host.recorder.Current().result, history::kFailed);
    EXPECT_EQ(host.RecordedImages(),
              (std::vector<std::string>{"voice passed", "map failed link lost before the image was sent",
                                        "software failed link lost before the image was sent"}));
    EXPECT_FALSE(std::filesystem::exists(report.tempFolder));
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
    EXPECT_EQ(host.Count("usb:软件文件"), 0);
  }
  EXPECT_FALSE(app::UpdateRunActive());
}

// A package that cannot be unpacked: its box, and nothing else afterwards
// (no Update enabling, no summary); nothing is left in the temporary place.
TEST_F(UpdateRunTest, UnpackFailureShowsTheMismatchBox) {
  host_.voice = 1;
  struct Case {
    const char* what;
    Bytes package;  // empty: none
    std::vector<std::string> notesBeforeBox;
  } cases[] = {
      {"no package", {}, {}},
      // The second member runs past the end of the package: the first one
      // was written already.
      {"cut package",
       runtest::MakePackage(
           {{"edogvoice.hdr", Bytes(64)}, {"edogmap.hdr", Bytes(64)}, {"edogsoftware.hdr", Bytes(64)}},
           runtest::PackageKey(3).data()),
       {"signature:unsigned", "note:升级包未经签名验证（未安装升级包公钥）\r\n"}},
  };
  cases[1].package.resize(96 + 64 + 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.voice = 1;
    host.package = work_ / "qdpk.dll";
    std::filesystem::remove(host.package);
    if (!c.package.empty()) {
      ASSERT_TRUE(testsupport::WriteBytes(host.package, c.package));
    }
    app::RunReport report = app::OnUpdate(host);
    EXPECT_EQ(report.outcome, RunOutcome::kUnpackFailed);
    // The window is busy only while the package is checked and unpacks: not
    // during the box.
    std::vector<std::string> expected = {"note:正在解压升级程序...\r\n", "wait:200", "unpacking"};
    expected.insert(expected.end(), c.notesBeforeBox.begin(), c.notesBeforeBox.end());
    expected.push_back("unpacked");
    expected.push_back("box:数据与下载工具不配对，请更换数据！");
    EXPECT_EQ(host.events, expected);
    EXPECT_FALSE(report.AllPassed());
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  }
}

// A temporary folder that cannot be made, or that cannot take the members
// (a file size limit stands in for a full disk): the box says so instead of
// blaming the package.
TEST_F(UpdateRunTest, TemporaryFolderProblemsAreNotBlamedOnThePackage) {
  WritePackage();
  // In a child process, so that the limit touches nothing else; first,
  // while this process runs no thread (a recorder's would stay), as
  // ThreadSanitizer does not follow threads started after such a fork.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool passed = false;
    {
      // Gone before the exit: its recorder's threads end with it.
      FakeHost host;
      host.package = host_.package;
      host.voice = 1;
      app::RunReport r = app::OnUpdate(host);
      passed = r.outcome == RunOutcome::kTempFolderFailed && host.boxes.size() == 1 &&
               host.boxes[0].rfind(std::string(app::kTextTempFolderFailed) + "\n", 0) == 0 &&
               host.boxes[0].find("File too large") != std::string::npos;
    }
    ::_exit(passed ? 42 : 1);
  }
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(child, 30000, &status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  host_.voice = 1;
  setenv("TMP", "/sys", 1);  // no folder can be made there, not even by root
  app::RunReport report = app::OnUpdate(host_);
  setenv("TMP", tmp_.path().c_str(), 1);
  EXPECT_EQ(report.outcome, RunOutcome::kTempFolderFailed);
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_EQ(host_.events.back(), "box:" + host_.boxes[0]);
  EXPECT_EQ(host_.events.end()[-2], "unpacked");
  EXPECT_EQ(host_.boxes[0].rfind(std::string(app::kTextTempFolderFailed) + "\n", 0), 0u) << host_.boxes[0];
  EXPECT_NE(host_.boxes[0].find("/sys"), std::string::npos) << host_.boxes[0];

  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0) << "the folder of the failed unpacking is gone";
}

// Without variant keys the run says so before it makes or unpacks anything.
TEST_F(UpdateRunTest, MissingKeysAreSaidBeforeAnythingIsUnpacked) {
  WritePackage();
  zlink::UninstallVariantKeys();
  host_.voice = host_.data = host_.software = 1;
  app::RunReport report = app::OnUpdate(host_);
  runtest::PackageKey(3);
  EXPECT_EQ(report.outcome, RunOutcome::kNoKeys);
  EXPECT_EQ(host_.events, std::vector<std::string>{"box:" + zlink::MissingKeysText().source});
  EXPECT_EQ(host_.packageAsked, 1);  // only its path, for the run's record
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
}

// A stop asked for during the run (the window being closed) ends it after
// the image in progress, between images, without a summary; the temporary
// folder goes. The images it did not send are listed as not sent: the run
// never counts as passed.
TEST_F(UpdateRunTest, StopEndsTheRunBetweenImages) {
  WritePackage();
  host_.voice = host_.data = host_.software = 1;
  // Asked for while the voice image is being sent.
  bool askedDuringVoice = false;
  struct StoppingHost : FakeHost {
    bool* asked;
    bool RunUsbDownload(ImageStep step, const std::string& path, const platform::Text& name) override {
      const bool ok = FakeHost::RunUsbDownload(step, path, name);
      if (step == ImageStep::kVoice) {
        stop = true;
        *asked = true;
      }
      return ok;
    }
  } host;
  host.asked = &askedDuringVoice;
  host.package = host_.package;
  host.voice = host.data = host.software = 1;
  app::RunReport report = app::OnUpdate(host);
  EXPECT_TRUE(askedDuringVoice);
  EXPECT_EQ(report.outcome, RunOutcome::kStopped);
  EXPECT_EQ(host.Count("usb:语音文件"), 1);
  EXPECT_EQ(host.Count("note:语音文件更新完成！\r\n"), 1) << "the image in progress is finished";
  EXPECT_EQ(host.Count("usb:数据文件"), 0);
  EXPECT_EQ(host.Count("usb:软件文件"), 0);
  EXPECT_TRUE(host.boxes.empty()) << "no summary";
  EXPECT_EQ(host.events.back(), "enable");
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_FALSE(report.AllPassed());
  EXPECT_EQ(report.selected, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(report.steps[1], StepResult::kNotRun);
  EXPECT_FALSE(app::RecordedAsPassed(report));
  EXPECT_EQ(host.recorder.Current().outcome, "stopped");
  EXPECT_EQ(host.recorder.Current().result, history::kFailed);
  EXPECT_EQ(host.RecordedImages(),
            (std::vector<std::string>{"voice passed", "map failed not sent (the run was stopped)",
                                      "software failed not sent (the run was stopped)"}));
  EXPECT_FALSE(app::UpdateRunActive());
}

// A selection changed during an earlier wait counts; a second run started
// while one is active does nothing.
TEST_F(UpdateRunTest, SelectionsAreReadPerStepAndASecondRunIsRefused) {
  WritePackage();
  host_.voice = 1;
  host_.software = 1;
  std::vector<app::RunReport> nested;
  host_.onWait = [&](int i) {
    if (i == 2) {  // after the voice step
      host_.data = 1;
      host_.software = 0;
      FakeHost other;
      other.package = host_.package;
      other.voice = 1;
      nested.push_back(app::OnUpdate(other));
      EXPECT_TRUE(other.events.empty());
    }
  };
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].outcome, RunOutcome::kBusy);
  EXPECT_EQ(report.summary.source, "语音文件更新成功!\r\n数据库文件更新成功!\r\n");
  EXPECT_EQ(report.selected, (std::array<bool, 3>{true, true, false}));
  EXPECT_TRUE(report.AllPassed());
  // After the run a new one may start.
  FakeHost again;
  again.package = host_.package;
  again.software = 1;
  EXPECT_EQ(app::OnUpdate(again).outcome, RunOutcome::kCompleted);
}

// The unpacking uses the reference identity of the device variant in force.
TEST_F(UpdateRunTest, UnpacksWithTheSelectedVariantsKey) {
  WritePackage(/*keyVariant=*/6);  // G
  g_nDeviceVariant = 6;
  host_.software = 1;
  app::RunReport report = app::OnUpdate(host_);
  g_nDeviceVariant = 3;
  EXPECT_EQ(report.summary.source, "软件更新成功!\r\n");
}

// The header listing of unusual values.
TEST(UpdateRunListing, FlashValuesAndNandAddresses) {
  struct Case {
    int port, flash;
    std::uint32_t start;
    std::vector<std::string> lines;
  } cases[] = {
      {1, 3, 0x80, {"-> port: USB", "-> flash memory: NAND", "-> start address: 0x00010000"}},
      {0, 2, 0x80, {"-> port: UART", "-> flash memory: Serial", "-> start address: 0x00000080"}},
      {7, 7, 5, {"-> port: USB", "-> flash memory: unknown (7)", "-> start address: 0x00000005"}},
      {1, 3, 0x00800001, {"-> port: USB", "-> flash memory: NAND", "-> start address: 0x00000200"}},
  };
  for (const Case& c : cases) {
    Bytes image = runtest::MakeImage(c.port, c.flash, c.start, {});
    update::DownloadHeader header;
    ASSERT_EQ(update::DecodeDownloadHeader(image.data(), 15, &header), update::HeaderStatus::kOk);
    auto lines = update::ListDownloadHeader(header);
    ASSERT_EQ(lines.size(), 5u);
    lines.resize(3);
    EXPECT_EQ(lines, c.lines);
  }
}

// The station: one unpacking, then device after device with the images
// kept in between; a failed device is counted and the next one taken;
// --count ends it without waiting for the last unplugging; the folder goes
// at the end.
TEST_F(UpdateRunTest, StationUnpacksOnceAndTakesDeviceAfterDevice) {
  WritePackage();
  host_.voice = host_.data = host_.software = 1;
  host_.usb = false;
  host_.onStation = [&](const std::string& what) {
    if (what.rfind("waiting:", 0) == 0) host_.usb = true;  // plugged in
    if (what.rfind("unplug:", 0) == 0) host_.usb = false;
    const bool second = what == "arrived:2";
    if (what.rfind("arrived:", 0) == 0)
      for (auto& r : host_.usbResult) r.second = !second;
  };
  const app::StationReport report = app::RunStation(host_, 3);
  EXPECT_EQ(report.outcome, RunOutcome::kCompleted);
  EXPECT_EQ(report.passed, 2);
  EXPECT_EQ(report.failed, 1);
  EXPECT_FALSE(report.stopped);
  EXPECT_FALSE(report.AllPassed());
  EXPECT_EQ(host_.StationEvents(),
            (std::vector<std::string>{"waiting:1", "arrived:1", "done:1:passed", "unplug:1", "left:1",
                                      "waiting:2", "arrived:2", "done:2:failed", "unplug:2", "left:2",
                                      "waiting:3", "arrived:3", "done:3:passed"}));
  EXPECT_EQ(host_.Count("note:升级程序解压完成！\r\n"), 1);
  EXPECT_EQ(host_.Count("wait:2000"), 6);  // each device's run keeps its waits
  EXPECT_EQ(host_.boxes.size(), 3u);       // and its summary
  // The same three unpacked images for every device: the third got them
  // byte for byte.
  ASSERT_EQ(host_.sent.size(), 3u);
  for (const auto& [path, bytes] : host_.sent) {
    for (int i = 0; i < 3; ++i) {
      const std::string name = app::StepTexts(static_cast<ImageStep>(i)).imageName;
      if (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) {
        EXPECT_EQ(bytes, images_[i]) << path;
      }
    }
  }
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_FALSE(app::UpdateRunActive());
}

// Between devices the station looks every 100 ms; the device it has
// updated is held, so that an unplug and replug quicker than a look is seen
// by the hold at its next check, and without a hold by the next look that
// finds no device.
TEST_F(UpdateRunTest, StationSeesADepartureWithinALook) {
  WritePackage();
  struct HoldingHost : FakeHost {
    bool holds = true;
    bool held = false, left = false;
    int looks = 0;
    bool UsbPresent() override {
      ++looks;
      return usb;
    }
    bool HoldDevice() override {
      if (!holds) return FakeHost::HoldDevice();
      held = usb;
      return held;
    }
    bool HeldDeviceLeft() override { return held && left; }
    void ReleaseDevice() override { held = false; }
  };
  struct Case {
    const char* name;
    bool holds;
    bool unplugged;  // false: a device is back before the next look
    DWORD seenWithinMs;
  } cases[] = {
      {"held, swapped between two looks", true, false, app::kStationHoldCheckMs},
      {"held, unplugged", true, true, app::kStationHoldCheckMs},
      {"no hold, unplugged", false, true, app::kStationPollMs + app::kStationHoldCheckMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoldingHost host;
    host.holds = c.holds;
    host.package = host_.package;
    host.software = 1;
    host.usb = false;
    int looksWhileWaiting = 0;
    DWORD goneAt = 0, seenAt = 0;
    host.onWait = [&](int) {
      // Plugged in 250 ms after the station began to wait for device 1;
      // gone 300 ms after it began to wait for the unplugging.
      const std::vector<std::string> events = host.StationEvents();
      const std::string last = events.empty() ? "" : events.back();
      if (last == "waiting:1" && host.clock >= 250) host.usb = true;
      if (last == "unplug:1" && goneAt == 0 && host.clock >= 300) {
        goneAt = host.clock;
        host.left = true;
        host.usb = !c.unplugged;
      }
    };
    host.onStation = [&](const std::string& what) {
      if (what == "waiting:1") host.clock = 0;
      if (what == "arrived:1") looksWhileWaiting = host.looks;
      if (what == "unplug:1") host.clock = 0;
      if (what == "left:1") seenAt = host.clock;
      if (what == "waiting:2") host.stop = true;
    };
    const app::StationReport report = app::RunStation(host, 0);
    EXPECT_EQ(report.passed, 1);
    EXPECT_EQ(host.StationEvents(), (std::vector<std::string>{"waiting:1", "arrived:1", "done:1:passed",
                                                              "unplug:1", "left:1", "waiting:2"}));
    // Looked for every 100 ms: found at the first look after 250 ms.
    EXPECT_EQ(looksWhileWaiting, 4);
    ASSERT_GT(goneAt, 0u);
    EXPECT_LE(seenAt - goneAt, c.seenWithinMs);
    EXPECT_FALSE(host.held);  // let go
  }
}

// A stop asked for in the station ends it between images and waits only: a
// device whose every image went counts as passed, one left short as
// failed, and is recorded so, with the images it did not get; the folder
// goes on every path.
TEST_F(UpdateRunTest, StationStopsBetweenImagesAndWaitsOnly) {
  WritePackage();
  const std::string notSent = " failed not sent (the run was stopped)";
  const std::vector<std::string> allPassed = {"voice passed", "map passed", "software passed"};
  struct Case {
    const char* name;
    const char* stopAt;  // a station event, or "usb:<display name>" (during that image)
    int passed, failed;
    std::vector<std::string> events;
    std::vector<std::string> recorded;  // the device's record: its images
  } cases[] = {
      {"waiting for the first device", "waiting:1", 0, 0, {"waiting:1"}, {}},
      {"during the voice image",
       "usb:语音文件",
       0,
       1,
       {"waiting:1", "arrived:1", "done:1:failed"},
       {"voice passed", "map" + notSent, "software" + notSent}},
      {"during the last image", "usb:软件文件", 1, 0, {"waiting:1", "arrived:1", "done:1:passed"}, allPassed},
      {"waiting for the unplugging",
       "unplug:1",
       1,
       0,
       {"waiting:1", "arrived:1", "done:1:passed", "unplug:1"},
       allPassed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct StoppingHost : FakeHost {
      std::string stopAt;
      bool RunUsbDownload(ImageStep step, const std::string& path, const platform::Text& name) override {
        const bool ok = FakeHost::RunUsbDownload(step, path, name);
        if ("usb:" + name.source == stopAt) stop = true;
        return ok;
      }
    } host;
    host.stopAt = c.stopAt;
    host.package = host_.package;
    host.voice = host.data = host.software = 1;
    host.onStation = [&](const std::string& what) {
      if (what == c.stopAt) host.stop = true;
    };
    const app::StationReport report = app::RunStation(host, 0);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.passed, c.passed);
    EXPECT_EQ(report.failed, c.failed);
    EXPECT_EQ(report.AllPassed(), c.passed == 1);
    EXPECT_EQ(host.StationEvents(), c.events);
    EXPECT_EQ(host.RecordedImages(), c.recorded);
    if (!c.recorded.empty()) {
      EXPECT_EQ(host.recorder.Current().result, c.passed ? history::kPassed : history::kFailed);
    }
    EXPECT_EQ(host.Count("usb:数据文件"), c.passed);  // no image begins after the stop
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  }
}

// With a package key installed: a signed package is checked before it is
// unpacked; what was verified is noted and heads the summary box.
TEST_F(UpdateRunTest, VerifiedPackageIsNotedAndHeadsTheSummary) {
  testsupport::SigningKeys keys;
  std::string error;
  ASSERT_TRUE(keys.Make(work_ / "keys", &error)) << error;
  WritePackage();
  testsupport::WriteText(host_.package + ".minisig", keys.Sign(testsupport::ReadBytes(host_.package),
                                                               keys.installed, testsupport::kTrustedComment));
  host_.keysFolder = keys.keysFolder;
  host_.software = 1;
  app::RunReport report = app::OnUpdate(host_);
  ASSERT_EQ(report.outcome, RunOutcome::kCompleted);
  EXPECT_TRUE(report.AllPassed());
  const std::string verified = testsupport::VerifiedNote(keys);
  const std::vector<std::string> head = {"note:正在解压升级程序...\r\n",
                                         "wait:200",
                                         "unpacking",
                                         "signature:verified",
                                         "note:" + verified,
                                         "note:release unknown\r\n",
                                         "unpacked",
                                         "note:升级程序解压完成！\r\n"};
  EXPECT_EQ(std::vector<std::string>(host_.events.begin(), host_.events.begin() + 8), head);
  EXPECT_EQ(report.summary.source, verified + "软件更新成功!\r\n");
  EXPECT_EQ(report.signature.state, update::SignatureState::kVerified);
  EXPECT_EQ(report.signature.keyId, keys.installedId);
  EXPECT_EQ(report.signature.trustedComment, testsupport::kTrustedComment);
}

// Every refusal ends the run before anything is unpacked or sent: its box
// says why, no folder is left; the station does not begin either.
TEST_F(UpdateRunTest, RefusedPackageEndsTheRunBeforeUnpacking) {
  testsupport::SigningKeys keys;
  std::string error;
  ASSERT_TRUE(keys.Make(work_ / "keys", &error)) << error;
  WritePackage();
  for (const testsupport::SpoiledPackage& c :
       testsupport::SpoiledPackages(keys, testsupport::ReadBytes(host_.package))) {
    SCOPED_TRACE(c.name);
    c.Write(host_.package);
    FakeHost host;
    host.package = host_.package;
    host.keysFolder = keys.keysFolder;
    host.voice = host.data = host.software = 1;
    app::RunReport report = app::OnUpdate(host);
    EXPECT_EQ(report.outcome, RunOutcome::kSignatureRefused);
    EXPECT_EQ(report.signature.fault, c.fault);
    // The busy state ends before the box.
    ASSERT_EQ(host.events.size(), 6u);
    EXPECT_EQ(host.events[2], "unpacking");
    EXPECT_EQ(host.events[3], "signature:refused");
    EXPECT_EQ(host.events[4], "unpacked");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], app::SignatureRefusalText(report.signature).source);
    EXPECT_NE(host.boxes[0].find("拒绝更新！\n"), std::string::npos) << host.boxes[0];
    EXPECT_NE(host.boxes[0].find(c.reasonHas), std::string::npos) << host.boxes[0];
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);

    FakeHost station;
    station.package = host_.package;
    station.keysFolder = keys.keysFolder;
    station.software = 1;
    const app::StationReport s = app::RunStation(station, 1);
    EXPECT_EQ(s.outcome, RunOutcome::kSignatureRefused);
    EXPECT_EQ(s.signature.fault, c.fault);
    EXPECT_TRUE(station.StationEvents().empty());
  }
}

// The release of a verified package against the update history: a lower
// release than one already sent with the same key is refused before
// anything is unpacked (or sent when the host allows it); the same or a
// higher one, one without a release, and another key's pass. The station
// refuses before it waits for a device.
TEST_F(UpdateRunTest, OlderReleaseThanOneSentIsRefusedBeforeUnpacking) {
  testsupport::SigningKeys keys;
  std::string error;
  ASSERT_TRUE(keys.Make(work_ / "keys", &error)) << error;
  std::filesystem::copy_file(keys.other.pub, keys.keysFolder + "/other.pub");
  WritePackage();
  const Bytes package = testsupport::ReadBytes(host_.package);
  const std::string historyPath = work_ / "history.db";
  history::Recorder recorder("update", historyPath);
  auto run = [&](FakeHost& host, const testsupport::MinisignKey& key, const std::string& comment,
                 std::optional<bool> allow) {
    testsupport::WriteText(host_.package + ".minisig", keys.Sign(package, key, comment));
    host.package = host_.package;
    host.keysFolder = keys.keysFolder;
    host.software = 1;
    host.sharedRecorder = &recorder;
    host.allowOlder = allow;
    return app::OnUpdate(host);
  };
  const std::string minisignLike = "timestamp:1767225600\tfile:qdpk.dll\thashed\t";

  FakeHost firstHost;
  const app::RunReport first = run(firstHost, keys.installed, minisignLike + "release:5", std::nullopt);
  ASSERT_EQ(first.outcome, RunOutcome::kCompleted);
  EXPECT_EQ(firstHost.Count("note:release 5\r\n"), 1);
  EXPECT_EQ(recorder.Current().packageRelease, 5);

  FakeHost olderHost;
  const app::RunReport older = run(olderHost, keys.installed, minisignLike + "release:3", std::nullopt);
  EXPECT_EQ(older.outcome, RunOutcome::kOlderRelease);
  const std::string why = "this package is release 3; release 5 has already been installed here";
  ASSERT_EQ(olderHost.boxes.size(), 1u);
  EXPECT_EQ(olderHost.boxes[0], app::OlderReleaseRefusalText(platform::Text::Same(why)).source);
  EXPECT_EQ(olderHost.Count("older:" + why), 1);
  EXPECT_EQ(olderHost.events.back(), "box:" + olderHost.boxes[0]);
  EXPECT_EQ(olderHost.Count("note:升级程序解压完成！\r\n"), 0);
  EXPECT_TRUE(olderHost.sent.empty());
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  EXPECT_EQ(recorder.Current().outcome, "older_release");

  FakeHost allowedHost;
  const app::RunReport allowed = run(allowedHost, keys.installed, "release:3", true);
  EXPECT_EQ(allowed.outcome, RunOutcome::kCompleted);
  EXPECT_TRUE(allowedHost.boxes.size() == 1 &&
              allowedHost.boxes[0].find("软件更新成功") != std::string::npos);
  // Sent once does not lower the bar: 5 is still the highest.
  FakeHost againHost;
  EXPECT_EQ(run(againHost, keys.installed, "release:4", std::nullopt).outcome, RunOutcome::kOlderRelease);

  struct Case {
    const testsupport::MinisignKey* key;
    const char* comment;
    const char* note;
  } passing[] = {
      {&keys.installed, "release:5", "note:release 5\r\n"},                         // the same release again
      {&keys.installed, "release:6", "note:release 6\r\n"},                         // a newer one
      {&keys.installed, testsupport::kTrustedComment, "note:release unknown\r\n"},  // none
      {&keys.other, "release:1", "note:release 1\r\n"},                             // another key's own count
  };
  for (const Case& c : passing) {
    SCOPED_TRACE(c.comment);
    FakeHost host;
    const app::RunReport report = run(host, *c.key, c.comment, std::nullopt);
    EXPECT_EQ(report.outcome, RunOutcome::kCompleted);
    EXPECT_EQ(host.Count(c.note), 1);
    EXPECT_EQ(host.Count("older:"), 0);
  }
  history::Store store;
  std::int64_t highest = 0;
  platform::Text storeWhy;
  ASSERT_TRUE(store.Open(historyPath, history::Store::Mode::kRead, &storeWhy)) << storeWhy.source;
  ASSERT_TRUE(store.HighestSentRelease(keys.installedId, &highest, &storeWhy));
  EXPECT_EQ(highest, 6);

  testsupport::WriteText(host_.package + ".minisig", keys.Sign(package, keys.installed, "release:2"));
  FakeHost station;
  station.package = host_.package;
  station.keysFolder = keys.keysFolder;
  station.software = 1;
  station.sharedRecorder = &recorder;
  const app::StationReport s = app::RunStation(station, 1);
  EXPECT_EQ(s.outcome, RunOutcome::kOlderRelease);
  EXPECT_TRUE(station.StationEvents().empty());
  EXPECT_EQ(station.boxes.size(), 1u);
}

}  // namespace

// In English every summary text of a step ends its line, so that a summary
// of several images reads one image a line (the Chinese keeps the design's
// run-together texts); the box that refuses a package for its signature
// reads as two lines, each a sentence, the reason given once.
TEST(UpdateRunTextsTest, EnglishSummaryTextsEndTheirLineAndTheRefusalReadsWell) {
  struct NoTranslator {
    ~NoTranslator() { platform::SetTranslator(nullptr); }
  } restore;
  platform::TranslateOnDemand(platform::Language::kEnglish, ZENTRO_PROGRAM_DIR);
  for (ImageStep step : {ImageStep::kVoice, ImageStep::kMap, ImageStep::kSoftware}) {
    const app::ImageStepTexts& t = app::StepTexts(step);
    std::vector<std::string> summaries;
    for (const char* text :
         {t.openFailSummary, t.shortReadSummary, t.markerSummary, t.passedSummary, t.failedSummary}) {
      summaries.push_back(platform::translate("UpdateRun", text));
      EXPECT_NE(summaries.back(), text) << "not translated";
    }
    for (std::uint64_t length : {100u, 5000u})
      summaries.push_back(app::CutShortSummary(step, 8192, length).local);
    for (const std::string& english : summaries) EXPECT_EQ(english.back(), '\n') << english;
  }

  update::SignatureReport signature;
  signature.state = update::SignatureState::kRefused;
  signature.fault = update::SignatureFault::kNoSignatureFile;
  signature.reason = platform::Text::translate("PackageSignature", "no signature file %1")
                         .Arg({"/opt/zentro/qdpk.dll.minisig"});
  const std::string box = app::SignatureRefusalText(signature).local;
  const std::size_t end = box.find('\n');
  ASSERT_NE(end, std::string::npos) << box;
  const std::string second = box.substr(end + 1);
  EXPECT_EQ(second.find('\n'), std::string::npos) << box;
  for (const std::string& line : {box.substr(0, end), second})
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(line.front()))) << line;
  EXPECT_NE(second.find(signature.reason.local), std::string::npos) << box;
  EXPECT_EQ(box.find("signature file"), box.rfind("signature file")) << box;
}
