// zentro-tool speaks the user's language: English for en_US and de_DE,
// Chinese for zh_CN, the C locale and no locale at all. Runs of update and
// send that pass, find no device, or lose the device in the middle of an
// image print only that language; their JSON events are the same in every
// locale (the texts as written).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/json_events_check.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/run_fixture.h"
#include "support/run_program.h"

namespace {

using jsoncheck::Json;
using testsupport::ProgramRun;

struct Locale {
  const char* name;
  std::vector<std::string> env;
  bool chinese;
};
const Locale kLocales[] = {
    {"en_US", {"LANG=en_US.UTF-8"}, false},
    {"de_DE", {"LANG=de_DE.UTF-8"}, false},
    {"zh_CN", {"LANG=zh_CN.UTF-8"}, true},
    {"C", {"LANG=C.UTF-8"}, true},
    {"no LANG", {"LANG"}, true},
};

// True when text holds a character of the CJK blocks (ideographs, their
// punctuation, full-width forms).
bool HasCjk(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (length == 3 && i + 2 < text.size()) {
      const unsigned code = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                            (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      if ((code >= 0x3000 && code <= 0x9FFF) || (code >= 0xFF00 && code <= 0xFFEF)) return true;
    }
    i += static_cast<std::size_t>(length);
  }
  return false;
}

// One way a run can go, and what it says in each language.
struct Scenario {
  const char* name;
  std::vector<std::string> simArgs;  // empty: no device at all
  bool freshDevice;                  // the device changes in the run (unplugs): one for each run
  std::vector<std::string> args;     // after the command and its image or package
  int status;
  std::vector<std::string> chinese;  // in a Chinese run
  std::vector<std::string> english;  // in an English run, and never in a Chinese one
};

class CliLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(tmp_.path().empty());
    const auto key = runtest::PackageKey(3);
    package_ = work_ / "qdpk.dll";
    ASSERT_TRUE(testsupport::WriteBytes(
        package_,
        runtest::MakePackage(
            {{"edogvoice.hdr", runtest::MakeImage(1, 2, 0x1000, testsupport::RandomBytes(9000, 1))},
             {"edogmap.hdr", runtest::MakeImage(1, 3, 0x80, testsupport::RandomBytes(5000, 2))},
             {"edogsoftware.hdr", runtest::MakeImage(1, 1, 0x8000, testsupport::RandomBytes(3000, 3))}},
            key.data())));
    image_ = testsupport::WriteFileIn(work_.path(), "usb.hdr",
                                      runtest::MakeImage(1, 2, 0x1000, testsupport::RandomBytes(9000, 4)));
  }

  void StartSim(const std::vector<std::string>& args) {
    if (sim_.Running()) sim_.Stop();
    std::string error;
    ASSERT_TRUE(sim_.Start(args, &error)) << error;
  }

  ProgramRun Run(const std::string& command, const Scenario& s, const Locale& locale, bool json) {
    std::vector<std::string> args = {command};
    args.insert(args.end(), s.args.begin(), s.args.end());
    if (json) args.push_back("--json");
    if (command == "update") {
      args.push_back("--package");
      args.push_back(package_);
    } else {
      args.push_back(image_);
    }
    // A history of the test's own: no other test's runs hold it locked.
    std::vector<std::string> env = {"TMP=" + tmp_.path(), runtest::RunWaitsEnv(),
                                    "XDG_STATE_HOME=" + (work_ / "state"), "LC_ALL", "LC_MESSAGES"};
    if (sim_.Running()) {
      env.push_back("ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath());
      env.push_back("XDG_CONFIG_HOME=" + sim_.ConfigHome());
    } else {
      env.push_back("ZORVEX_USB_SOCKET=" + work_ / "no-device.sock");
    }
    env.insert(env.end(), locale.env.begin(), locale.env.end());
    return testsupport::RunZentroTool(args, env, 60000);
  }

  // Figures (digits in texts, the byte counts) replaced, in every field
  // and the fields within.
  static void MaskFigures(Json* value) {
    if (value->is_object()) {
      for (const char* figure : {"sent", "taken", "taken_exact", "total"}) value->erase(figure);
      for (auto& [key, field] : value->items()) MaskFigures(&field);
    } else if (value->is_array()) {
      for (Json& item : *value) MaskFigures(&item);
    } else if (value->is_string()) {
      // Each run of digits as one '#'.
      std::string masked;
      for (char c : value->get<std::string>()) {
        if (c < '0' || c > '9') {
          masked += c;
        } else if (masked.empty() || masked.back() != '#') {
          masked += '#';
        }
      }
      *value = masked;
    }
  }

  // The events of a --json run without their times and the progress (which
  // follows the clock); for a device that goes away in the middle, also
  // without the figures of how far it got (the moment decides them).
  static std::vector<Json> Comparable(const std::vector<Json>& events, bool maskFigures) {
    std::vector<Json> out;
    for (Json e : events) {
      if (e["event"] == "progress") continue;
      e.erase("t_ms");
      if (maskFigures) MaskFigures(&e);
      out.push_back(e);
    }
    return out;
  }

  void Check(const std::string& command, const Scenario& s) {
    SCOPED_TRACE(command + ", " + s.name);
    if (!s.simArgs.empty() && !s.freshDevice) StartSim(s.simArgs);
    if (s.simArgs.empty() && sim_.Running()) sim_.Stop();
    std::vector<Json> firstEvents;
    for (const Locale& locale : kLocales) {
      SCOPED_TRACE(locale.name);
      for (bool json : {false, true}) {
        if (s.freshDevice) StartSim(s.simArgs);
        const ProgramRun run = Run(command, s, locale, json);
        EXPECT_EQ(run.status, s.status) << run.out << run.err;
        if (json) {
          std::vector<Json> events;
          ASSERT_TRUE(jsoncheck::ParseEvents(
              run.out, command == "update" ? jsoncheck::UpdateSchema() : jsoncheck::SendSchema(), &events))
              << run.err;
          const std::vector<Json> comparable = Comparable(events, s.freshDevice);
          if (firstEvents.empty()) {
            firstEvents = comparable;
          } else {
            EXPECT_EQ(comparable, firstEvents) << "the events differ from " << kLocales[0].name;
          }
          continue;
        }
        const std::string all = run.out + run.err;
        if (locale.chinese) {
          for (const std::string& text : s.chinese)
            EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
          for (const std::string& text : s.english)
            EXPECT_EQ(all.find(text), std::string::npos) << text << "\n" << all;
        } else {
          EXPECT_FALSE(HasCjk(all)) << all;
          for (const std::string& text : s.english)
            EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
        }
      }
    }
  }

  testsupport::TempDir work_{"zentro-language-test"};
  testsupport::TempDir tmp_{"zentro-language-test"};
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::string package_;
  std::string image_;
};

TEST_F(CliLanguageTest, UpdateSpeaksTheUsersLanguage) {
  const Scenario scenarios[] = {
      {"passes",
       {"--variant", "D"},
       false,
       {"--software"},
       0,
       {"电子狗软件更新完成！", "软件更新成功!", "软件：成功", "更新成功"},
       {"E-dog software update finished!", "Software updated successfully!", "software: passed",
        "update passed"}},
      {"no device",
       {},
       false,
       {"--voice"},
       1,
       {"USB没连接", "更新失败"},
       {"USB not connected", "update failed"}},
      // The device goes away during the voice image; the map step finds
      // none.
      {"device goes away",
       {"--variant", "D", "--unplug-after-bytes", "2048"},
       true,
       {"--voice", "--map"},
       1,
       {"语音文件更新失败，！", "下载失败：设备", "断开了连接", "语音：失败", "数据：失败（连接已断开）",
        "更新失败"},
       {"Voice update failed!", "Download failed: the device went away", "voice: failed",
        "map: failed (link lost)", "update failed"}},
  };
  for (const Scenario& s : scenarios) Check("update", s);
}

TEST_F(CliLanguageTest, SendSpeaksTheUsersLanguage) {
  const Scenario scenarios[] = {
      {"passes",
       {"--variant", "D"},
       false,
       {},
       0,
       {"串行闪存，加密D", "字节数据"},
       {"USB, Serial flash, variant D", "payload bytes"}},
      {"no device",
       {},
       false,
       {},
       1,
       {"send：1 个镜像文件中有 1 个没有送达设备"},
       {"send: 1 of 1 image(s) did not reach the device"}},
      {"device goes away",
       {"--variant", "D", "--unplug-after-bytes", "2048"},
       true,
       {},
       1,
       {"下载失败：设备", "断开了连接", "send：1 个镜像文件中有 1 个没有送达设备"},
       {"Download failed: the device went away", "send: 1 of 1 image(s) did not reach the device"}},
  };
  for (const Scenario& s : scenarios) Check("send", s);
}

}  // namespace
