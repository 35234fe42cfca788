// zentro-tool update, send and info with --json against the simulated
// device: every line of standard output is a documented event with its
// fields, in runs that pass and runs that fail; errors stay on stderr.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli/json_events_check.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/run_fixture.h"
#include "support/run_program.h"

namespace {

using jsoncheck::Json;
using runtest::Bytes;
using testsupport::ProgramRun;

// Drives the program as a child process and judges it by its exit status, its two output streams
// and the events parsed from standard output. The update and send tests share one path: StartSim
// first, then Env and Com to point the program at that simulator, then a run, ParseEvents against
// the command's schema, and checks on the parsed list, whose last entry sums up the run.
// ExpectTransfersConsistent holds the rules that apply to a transfer whatever its outcome. The
// info test needs no simulator, and the last test compares the schemas themselves with the written
// documentation.
class JsonOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(tmp_.path().empty());
  }

  void StartSim(const std::vector<std::string>& args) {
    // One test may start several simulators in turn, with different arguments, so a running one is
    // stopped before its successor starts.
    if (sim_.Running()) sim_.Stop();
    std::string error;
    ASSERT_TRUE(sim_.Start(args, &error)) << error;
  }
  // Built anew for each run, after StartSim, because the socket path and configuration folder come
  // from the simulator. TMP points at tmp_, which lets a test count what the program left there.
  std::vector<std::string> Env() const {
    return {"TMP=" + tmp_.path(), "ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath(),
            "XDG_CONFIG_HOME=" + sim_.ConfigHome(), runtest::RunWaitsEnv()};
  }
  // The port number is the simulator's choice, so a test asks for it here instead of writing a
  // fixed name.
  std::string Com() const { return "COM" + std::to_string(sim_.ComPortNumber()); }

  // voice, map, software; port per image (1 USB, 0 serial line).
  std::string Package(int voicePort, int mapPort, int softwarePort) {
    // The payload sizes and the last argument of RandomBytes are fixed, so repeated calls build
    // the same payloads. None of the sizes is a multiple of 64: the software's 3000 bytes are sent
    // as 47 packets of 64, which is 3008 bytes.
    images_ = {runtest::MakeImage(voicePort, 2, 0x1000, testsupport::RandomBytes(9000, 1)),
               runtest::MakeImage(mapPort, 3, 0x80, testsupport::RandomBytes(5000, 2)),
               runtest::MakeImage(softwarePort, 1, 0x8000, testsupport::RandomBytes(3000, 3))};
    const std::string path = work_ / "qdpk.dll";
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_TRUE(testsupport::WriteBytes(path, runtest::PackageOfImages(images_)));
    return path;
  }

  testsupport::TempDir work_{"zentro-json-test"};
  // Kept apart from work_: the package is written to work_, and would otherwise be counted among
  // the program's leftover temporary files.
  testsupport::TempDir tmp_{"zentro-json-test"};
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::vector<Bytes> images_;
};

// What every transfer's events must show: progress never beyond the total,
// a passed image's last progress at its total, and a result for every start.
void ExpectTransfersConsistent(const std::vector<Json>& events) {
  // Images that have a start but no result yet. A result takes its image out, so whatever is left
  // at the end was started and never concluded.
  std::set<std::string> started;
  std::map<std::string, Json> lastProgress;
  for (const Json& e : events) {
    if (e["event"] == "image_start") started.insert(e["image"].get<std::string>());
    if (e["event"] == "progress") {
      EXPECT_LE(e["sent"].get<unsigned long long>(), e["total"].get<unsigned long long>()) << e;
      EXPECT_LE(e["percent"].get<int>(), 100) << e;
      // Overwritten by each later progress event, so when the result arrives this holds the
      // image's last one.
      lastProgress[e["image"].get<std::string>()] = e;
    }
    if (e["event"] == "image_result") {
      const std::string image = e["image"].get<std::string>();
      EXPECT_TRUE(e["result"] == "passed" || e["result"] == "failed") << e;
      // Ties the two fields both ways: a passed image must have an empty reason, and a failed one
      // must give a reason. A failure with an empty reason compares true with false and is
      // reported.
      EXPECT_EQ(e["reason"].get<std::string>().empty(), e["result"] == "passed") << e;
      // The field is optional, so its rules apply just to results that carry it.
      if (e.contains("taken")) {
        // What the device took: never more than was written; all of it
        // for a passed image.
        EXPECT_LE(e["taken"].get<unsigned long long>(), e["sent"].get<unsigned long long>()) << e;
        EXPECT_TRUE(e["taken_exact"].is_boolean()) << e;
        if (e["result"] == "passed") {
          EXPECT_EQ(e["taken"], e["total"]) << e;
          EXPECT_EQ(e["taken_exact"], true) << e;
        }
      }
      if (e["result"] == "passed") {
        // Must come before the lookups below: operator[] of the map would insert an empty entry
        // for an image without progress, and the comparison would then be between fields that were
        // never reported.
        ASSERT_TRUE(lastProgress.count(image)) << e;
        EXPECT_EQ(lastProgress[image]["sent"], lastProgress[image]["total"]) << e;
        EXPECT_EQ(lastProgress[image]["seconds_left"], 0) << e;
      }
      started.erase(image);  // send: also an image refused before it started
    }
  }
  // Fails when an image_start had no image_result after it, for example when a run broke off
  // without reporting the image it was sending.
  EXPECT_TRUE(started.empty());
}

// update --json: a run where everything passes (USB and the serial line)
// and runs that fail in different ways.
TEST_F(JsonOutputTest, UpdateEventsInPassedAndFailedRuns) {
  // One run of update and what must come of it. The voice image alone changes its port between
  // cases; map and software are always built for USB.
  struct Case {
    const char* name;
    std::vector<std::string> simArgs;
    int voicePort;
    std::vector<std::string> args;
    int status;
    // Says how the run ended, not whether the images passed: a device of another variant still
    // gives "completed", with both images failed and status 1.
    const char* outcome;
    // An image requested after the device has gone is still listed as failed: with the unplugging
    // at 4096 bytes, inside the 9000-byte voice image, both voice and map appear. With no device
    // from the start the list is empty.
    std::vector<std::string> imageResults;  // of result.images, in order
    const char* box;                        // a box that must be among the events
  } cases[] = {
      {"all pass, voice over the serial line",
       {"--variant", "D"},
       0,
       {"--voice", "--map", "--software", "--port", "COM"},
       0,
       "completed",
       {"passed", "passed", "passed"},
       "数据库文件更新成功!\r\n软件更新成功!\r\n"},
      {"device of another variant",
       {"--variant", "B"},
       1,
       {"--map", "--software"},
       1,
       "completed",
       {"failed", "failed"},
       "电子狗设备错误！\n"},
      {"unplugged during the voice image",
       {"--unplug-after-bytes", "4096"},
       1,
       {"--voice", "--map"},
       1,
       "usb_disconnected",
       {"failed", "failed"},
       "USB disconnect!\n\nCheck USB!"},
      {"no device",
       {"--unplugged"},
       1,
       {"--voice"},
       1,
       "usb_absent",
       {},
       "         USB没连接\n\r请检查电子设备与电脑是不是连接正常!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartSim(c.simArgs);
    std::vector<std::string> args = {"update", "--json", "--package", Package(c.voicePort, 1, 1)};
    // "COM" in the table is a placeholder, replaced by the real port name, which is known once
    // this case's simulator runs.
    for (const std::string& a : c.args) args.push_back(a == "COM" ? Com() : a);
    const ProgramRun run = testsupport::RunZentroTool(args, Env());
    EXPECT_EQ(run.status, c.status) << run.out << run.err;

    std::vector<Json> events;
    // A failure here ends the whole test, later cases included, because the lines below take the
    // last event and index into it.
    ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::UpdateSchema(), &events)) << run.err;
    const Json& result = events.back();
    EXPECT_EQ(result["result"], c.status == 0 ? "passed" : "failed");
    EXPECT_EQ(result["outcome"], c.outcome);
    // Checked before the loop that reads a string out of each entry.
    ASSERT_TRUE(jsoncheck::ImagesWellFormed(result["images"]));
    std::vector<std::string> results;
    for (const auto& i : result["images"]) results.push_back(i["result"]);
    EXPECT_EQ(results, c.imageResults);
    bool boxSeen = false;
    // The whole text must match, line breaks included; other boxes may appear beside it.
    for (const Json& b : jsoncheck::Named(events, "box")) boxSeen |= b["text"] == c.box;
    EXPECT_TRUE(boxSeen) << run.out;
    ExpectTransfersConsistent(events);
    // Boxes are events now, not lines on stderr; nothing else printed.
    EXPECT_EQ(run.err.find("zentro: "), std::string::npos) << run.err;
    // The program must clear its temporary folder in failed runs too, also when the device
    // vanishes halfway.
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  }
}

// A closer look at the passed run's details and the failed handshake's
// reasons.
TEST_F(JsonOutputTest, UpdateEventsCarryTheRunsTexts) {
  StartSim({"--variant", "D"});
  ProgramRun run =
      testsupport::RunZentroTool({"update", "--json", "--software", "--package", Package(1, 1, 1)}, Env());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::UpdateSchema(), &events));
  std::vector<std::string> notes;
  for (const Json& n : jsoncheck::Named(events, "note")) notes.push_back(n["text"]);
  // Compares the complete list, so an extra, missing or reordered note fails. The second note
  // belongs here because the package is accepted unsigned while no package key is installed.
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "正在解压升级程序...\n", "升级包未经签名验证（未安装升级包公钥）\n",
                       "升级程序解压完成！\n", "电子狗软件更新开始！\n", "电子狗软件更新完成！\n"}));
  std::vector<std::string> status;
  for (const Json& s : jsoncheck::Named(events, "status")) status.push_back(s["text"]);
  // The figures follow from the software image of Package: 3000 bytes need 47 packets of 64 bytes,
  // and 47 * 64 = 3008 is the size shown.
  EXPECT_EQ(status, (std::vector<std::string>{"-> port: USB", "-> flash memory: e-flash",
                                              "-> start address: 0x00008000", "-> file size: 3008",
                                              "-> packet count: 47"}));
  const auto results = jsoncheck::Named(events, "image_result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["image"], "software");
  EXPECT_EQ(results[0]["sent"], 3008);
  EXPECT_EQ(results[0]["total"], 3008);
  EXPECT_EQ(results[0]["taken"], 3008);
  EXPECT_EQ(results[0]["taken_exact"], true);

  // Same package, other device: the image is still sent as variant D, so a device of variant B
  // fails the handshake.
  StartSim({"--variant", "B"});
  run = testsupport::RunZentroTool({"update", "--json", "--software", "--package", Package(1, 1, 1)}, Env());
  EXPECT_EQ(run.status, 1);
  // The list is reused, and events of the passed run must not be able to satisfy the checks on
  // this one.
  events.clear();
  ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::UpdateSchema(), &events));
  EXPECT_EQ(events.back()["images"][0]["reason"], "the device did not pass the handshake of variant D");
  // Errors still go to stderr, for people: in the C locale's language, while
  // the event keeps the text as written.
  EXPECT_NE(run.err.find("zentro-tool: 设备没有通过加密D的握手验证"), std::string::npos) << run.err;
}

TEST_F(JsonOutputTest, SendEvents) {
  StartSim({"--variant", "D"});
  // 2048 * 3 + 5 = 6149 bytes, just past a packet boundary: 96 packets hold 6144, so a 97th is
  // needed and the padded payload is 97 * 64 = 6208.
  const Bytes usb = runtest::MakeImage(1, 3, 0x80, testsupport::RandomBytes(2048 * 3 + 5, 4));
  const Bytes uart = runtest::MakeImage(0, 1, 0, testsupport::RandomBytes(1500, 5));
  const std::string usbPath = testsupport::WriteFileIn(work_.path(), "usb.hdr", usb);
  const std::string uartPath = testsupport::WriteFileIn(work_.path(), "uart.hdr", uart);
  const std::string junk = testsupport::WriteFileIn(work_.path(), "junk.hdr", Bytes(100, 'x'));
  // Keeps the 1024-byte header and 4000 bytes of payload, so the header promises more (6208) than
  // the file holds.
  const std::string cut =
      testsupport::WriteFileIn(work_.path(), "cut.hdr", Bytes(usb.begin(), usb.begin() + 1024 + 4000));
  // Good and bad files alternate on purpose for the checks: the serial image passes after the
  // refused junk file, which shows that one refusal does not end the run.
  const ProgramRun run =
      testsupport::RunZentroTool({"send", "--json", "--port", Com(), usbPath, junk, uartPath, cut}, Env());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::SendSchema(), &events)) << run.err;
  ExpectTransfersConsistent(events);
  const auto results = jsoncheck::Named(events, "image_result");
  // Results come in the order of the arguments, refused files included; the count is asserted
  // before the entries are indexed.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0]["image"], usbPath);
  EXPECT_EQ(results[0]["result"], "passed");
  EXPECT_EQ(results[0]["sent"], 6208);  // 2048 * 3 + 5 bytes padded to whole packets
  EXPECT_EQ(results[1]["image"], junk);
  EXPECT_EQ(results[1]["result"], "failed");
  EXPECT_EQ(results[2]["image"], uartPath);
  EXPECT_EQ(results[2]["result"], "passed");
  // The serial line's figures: the whole file, each packet acknowledged.
  EXPECT_EQ(results[2]["sent"], uart.size());
  EXPECT_EQ(results[2]["taken"], uart.size());
  EXPECT_EQ(results[2]["total"], uart.size());
  EXPECT_EQ(results[3]["image"], cut);
  EXPECT_EQ(results[3]["result"], "failed");
  EXPECT_EQ(results[3]["reason"],
            "image cut short: its header declares 6208 payload bytes, the file holds 4000");
  EXPECT_EQ(events.back()["passed"], 2);
  EXPECT_EQ(events.back()["failed"], 2);
  // Two starts against four results: the junk and the cut file are refused before any transfer
  // begins. That makes starts[1] the serial image, although it is the third argument.
  const auto starts = jsoncheck::Named(events, "image_start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]["variant"], "D");
  EXPECT_EQ(starts[1]["port"], Com());
  EXPECT_EQ(starts[1]["baud"], 115200);
  bool completed = false;
  for (const Json& b : jsoncheck::Named(events, "box"))
    completed |= b["text"] == "File Transfer is completed!";
  EXPECT_TRUE(completed) << run.out;
  EXPECT_NE(run.err.find("zentro-tool: " + junk + ": 不是下载镜像"), std::string::npos) << run.err;
}

TEST_F(JsonOutputTest, InfoEvents) {
  const Bytes image = runtest::MakeImage(1, 3, 0x80, testsupport::RandomBytes(700, 6));
  const std::string good = testsupport::WriteFileIn(work_.path(), "good.hdr", image);
  // Ten bytes are below the 15 that info needs to read a header, which leads to a "rejected" event
  // and not an "unreadable" one.
  const std::string shortImage = testsupport::WriteFileIn(work_.path(), "short.hdr", Bytes(10, '$'));
  // A name that is not UTF-8: the line still parses.
  const std::string odd = testsupport::WriteFileIn(work_.path(), "odd\xff.hdr", image);
  const std::string missing = work_ / "missing.hdr";
  const ProgramRun run = testsupport::RunZentroTool({"info", "--json", good, shortImage, missing, odd});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::InfoSchema(), &events)) << run.err;
  // One event for each of the four files, in argument order, and a closing summary.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0]["event"], "header");
  EXPECT_EQ(events[0]["image"], good);
  EXPECT_EQ(events[0]["port"], "usb");
  EXPECT_EQ(events[0]["flash_memory"], 3);
  EXPECT_EQ(events[0]["start_address"], 0x80);
  // 700 bytes round up to 11 packets of 64, so 11 * 64 = 704.
  EXPECT_EQ(events[0]["file_size"], 704);
  EXPECT_EQ(events[0]["packet_count"], 11);
  // The lines are those info prints without --json.
  const ProgramRun plain = testsupport::RunZentroTool({"info", good});
  // Rebuilds the plain output from the event: the file name with a colon, then each entry of
  // "lines" on a line of its own.
  std::string lines = good + ":\n";
  for (const auto& l : events[0]["lines"]) lines += l.get<std::string>() + "\n";
  EXPECT_EQ(lines, plain.out);
  EXPECT_EQ(events[1]["event"], "rejected");
  EXPECT_EQ(events[1]["reason"], "short (fewer than 15 bytes)");
  EXPECT_EQ(events[2]["event"], "unreadable");
  EXPECT_NE(run.err.find("missing.hdr"), std::string::npos) << run.err;
  EXPECT_EQ(events[3]["event"], "header");
  // The byte 0xFF cannot occur in UTF-8, so the event carries the replacement character U+FFFD (EF
  // BF BD) in its place. The name in the event therefore differs from the name on disk.
  EXPECT_EQ(events[3]["image"], work_ / "odd\xef\xbf\xbd.hdr");
  // The good and the odd-named file count as listed; together with one rejected and one unreadable
  // file the counts add up to the four arguments.
  EXPECT_EQ(events[4]["listed"], 2);
  EXPECT_EQ(events[4]["rejected"], 1);
  EXPECT_EQ(events[4]["unreadable"], 1);
}

// The events and fields the tests rely on are the documented ones.
TEST(JsonEventsDoc, NamesEveryEventAndField) {
  const std::string doc = testsupport::ReadText(std::string(ZENTRO_SOURCE_DIR) + "/docs/json-events.md");
  ASSERT_FALSE(doc.empty());
  // Pointers, because a braced list cannot hold references; the schemas are not copied.
  for (const auto* schema : {&jsoncheck::UpdateSchema(), &jsoncheck::SendSchema(), &jsoncheck::InfoSchema(),
                             &jsoncheck::VerifySchema()}) {
    for (const auto& [event, fields] : *schema) {
      // An event must open a table cell of its own, as in "| `progress` |", while a field name may
      // stand anywhere in backquotes. A new event or field in a schema fails here until the
      // document names it; the reverse direction is not compared.
      EXPECT_NE(doc.find("| `" + event + "` |"), std::string::npos) << event;
      for (const auto& field : fields)
        EXPECT_NE(doc.find("`" + field.first + "`"), std::string::npos) << field.first;
    }
  }
}

}  // namespace
