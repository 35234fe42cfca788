// Signed update packages on the command line, against the simulated device:
// zentro-tool run from a program folder of the test's own (a copy of the
// build's, with package-keys/ holding a key made by minisign), so that the
// keys are installed as beside a real program. update, the station, unpack
// and verify each refuse what must be refused, with the reason, before a
// byte reaches the device; a valid signature shows what was verified.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "json_events_check.h"
#include "sim/sim_process.h"
#include "support/files.h"
#include "support/run_fixture.h"
#include "support/run_program.h"
#include "support/signed_packages.h"
#include "support/simulator.h"

namespace {

using jsoncheck::Json;
using runtest::Bytes;
using testsupport::ProgramRun;

class SignedUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(program_.path().empty());
    ASSERT_FALSE(tmp_.path().empty());
    // The program folder: zentro-tool with its USB library and variant keys.
    for (const char* file : {"zentro-tool", "libZorvexUSB.so", "variants.ini"}) {
      std::error_code ec;
      const std::string from = std::string(ZENTRO_PROGRAM_DIR) + "/" + file;
      std::filesystem::create_hard_link(from, program_ / file, ec);
      if (ec) {
        ASSERT_TRUE(std::filesystem::copy_file(from, program_ / file, ec)) << ec.message();
      }
    }
    std::string error;
    ASSERT_TRUE(keys_.Make(work_ / "keyring", &error, program_ / "package-keys")) << error;
    package_ = work_ / "qdpk.dll";
    images_ = {runtest::MakeImage(1, 2, 0x20000, testsupport::RandomBytes(4096, 31)),
               runtest::MakeImage(1, 3, 0x80, testsupport::RandomBytes(8192, 32)),
               runtest::MakeImage(1, 1, 0x8000, testsupport::RandomBytes(2048, 33))};
    packageBytes_ = runtest::PackageOfImages(images_);
    ASSERT_TRUE(testsupport::WriteBytes(package_, packageBytes_));
  }

  void SignPackage() {
    testsupport::WriteText(package_ + ".minisig",
                           keys_.Sign(packageBytes_, keys_.installed, testsupport::kTrustedComment));
  }

  ProgramRun Tool(const std::vector<std::string>& args) {
    std::vector<std::string> env = {"TMP=" + tmp_.path(), runtest::RunWaitsEnv(),
                                    "XDG_STATE_HOME=" + (work_ / "state")};
    if (sim_.Running()) {
      env.push_back("ZORVEX_USB_SOCKET=" + sim_.UsbSocketPath());
      env.push_back("XDG_CONFIG_HOME=" + sim_.ConfigHome());
    }
    return testsupport::RunProgram(program_ / "zentro-tool", args, env, 60000);
  }

  // Nothing reached the device: no image stored, not even a handshake.
  void ExpectNothingAtTheDevice() {
    EXPECT_EQ(testsupport::ListTree(sim_.StoreDir()), std::vector<std::string>{"events.jsonl"});
    EXPECT_TRUE(sim_.EventsNamed("handshake_request").empty());
  }

  testsupport::TempDir work_{"zentro-signed-test"};
  testsupport::TempDir program_{"zentro-signed-test"};
  testsupport::TempDir tmp_{"zentro-signed-test"};
  testsupport::SigningKeys keys_;
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::string package_;
  Bytes packageBytes_;
  std::vector<Bytes> images_;
};

// update refuses every spoiled package with a one-line error that says why
// (and the run's box), before anything is unpacked or sent.
TEST_F(SignedUpdateTest, UpdateRefusesSpoiledPackagesBeforeAnythingIsSent) {
  ASSERT_TRUE(testsupport::StartSimulator(sim_, {"--variant", "D"}));
  for (const testsupport::SpoiledPackage& c : testsupport::SpoiledPackages(keys_, packageBytes_)) {
    SCOPED_TRACE(c.name);
    c.Write(package_);
    const ProgramRun run = Tool({"update", "--voice", "--map", "--software", "--package", package_});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string line = "zentro-tool: refused " + package_ + ": ";
    const std::size_t at = run.err.find(line);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string error = run.err.substr(at, run.err.find('\n', at) - at);
    EXPECT_NE(error.find(c.reasonHas), std::string::npos) << error;
    EXPECT_NE(run.err.find("拒绝更新！"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("升级程序解压完成"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("update failed"), std::string::npos) << run.out;
    EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);
  }
  ExpectNothingAtTheDevice();
}

// A valid signature: the update and the station say what was verified (note,
// JSON event, summary), and the device gets its images. A refused package
// ends the station before it waits for a device.
TEST_F(SignedUpdateTest, VerifiedPackageIsShownAndSent) {
  ASSERT_TRUE(testsupport::StartSimulator(sim_, {"--variant", "D"}));
  SignPackage();
  ProgramRun run = Tool({"update", "--software", "--package", package_});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string note = testsupport::VerifiedNote(keys_);
  EXPECT_NE(run.out.find(note.substr(0, note.size() - 2) + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("zentro: " + note + "软件更新成功!\r\n"), std::string::npos) << run.err;
  EXPECT_EQ(testsupport::StoredImage(sim_, "usb-0001.payload"),
            Bytes(images_[2].begin() + 1024, images_[2].end()));

  run = Tool({"update", "--json", "--voice", "--package", package_});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::UpdateSchema(), &events));
  const auto signature = jsoncheck::Named(events, "signature");
  ASSERT_EQ(signature.size(), 1u);
  EXPECT_EQ(signature[0]["state"], "verified");
  EXPECT_EQ(signature[0]["key_id"], keys_.installedId);
  EXPECT_EQ(signature[0]["trusted_comment"], testsupport::kTrustedComment);
  EXPECT_EQ(signature[0]["reason"], "");

  testsupport::SpoiledPackages(keys_, packageBytes_)[0].Write(package_);
  run = Tool({"update", "--watch", "--count", "1", "--json", "--software", "--package", package_});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  events.clear();
  ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::UpdateSchema(), &events)) << run.out;
  ASSERT_EQ(jsoncheck::Named(events, "signature").size(), 1u);
  EXPECT_EQ(jsoncheck::Named(events, "signature")[0]["state"], "refused");
  EXPECT_NE(jsoncheck::Named(events, "signature")[0]["reason"].get<std::string>().find("does not match"),
            std::string::npos);
  EXPECT_TRUE(jsoncheck::Named(events, "waiting").empty());
  EXPECT_EQ(events.back()["outcome"], "signature_refused");

  // The update history names the signature of each run, newest first.
  run = Tool({"history", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<Json> runs;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) runs.push_back(Json::parse(line));
  ASSERT_EQ(runs.size(), 3u) << run.out;
  EXPECT_EQ(runs[0]["source"], "station");
  EXPECT_EQ(runs[0]["outcome"], "signature_refused");
  EXPECT_EQ(runs[0]["signature"]["state"], "refused");
  for (int k = 1; k < 3; ++k) {
    EXPECT_EQ(runs[k]["result"], "passed");
    EXPECT_EQ(runs[k]["signature"]["state"], "verified");
    EXPECT_EQ(runs[k]["signature"]["key_id"], keys_.installedId);
    EXPECT_EQ(runs[k]["signature"]["trusted_comment"], testsupport::kTrustedComment);
  }
}

// No downgrade by replay: once release 5 of the maker's key reached a
// device, release 3 is refused by update and the station before anything
// is unpacked or sent, unless --allow-older is given; the signature event
// and the history carry the release.
TEST_F(SignedUpdateTest, OlderReleaseIsRefusedUnlessAllowed) {
  ASSERT_TRUE(testsupport::StartSimulator(sim_, {"--variant", "D"}));
  auto sign = [&](const std::string& comment) {
    testsupport::WriteText(package_ + ".minisig", keys_.Sign(packageBytes_, keys_.installed, comment));
  };
  auto stored = [&] { return testsupport::ListTree(sim_.StoreDir()).size(); };
  sign("timestamp:1767225600\tfile:qdpk.dll\thashed\trelease:5");
  ProgramRun run = Tool({"update", "--software", "--package", package_});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("release 5\n"), std::string::npos) << run.out;
  const std::size_t afterFive = stored();

  sign("release:3");
  const std::string why = "this package is release 3; release 5 has already been installed here";
  run = Tool({"update", "--software", "--json", "--package", package_});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("zentro-tool: refused " + package_ + ": " + why + "\n"), std::string::npos)
      << run.err;
  std::vector<Json> events;
  ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::UpdateSchema(), &events)) << run.out;
  ASSERT_EQ(jsoncheck::Named(events, "signature").size(), 1u);
  EXPECT_EQ(jsoncheck::Named(events, "signature")[0]["release"], 3);
  EXPECT_EQ(events.back()["outcome"], "older_release");
  EXPECT_EQ(stored(), afterFive);
  EXPECT_EQ(testsupport::CountEntries(tmp_.path()), 0);

  run = Tool({"update", "--watch", "--count", "1", "--software", "--package", package_});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("waiting for device"), std::string::npos) << run.out;

  run = Tool({"update", "--software", "--allow-older", "--package", package_});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(why + ": sent anyway (--allow-older)\n"), std::string::npos) << run.out;
  EXPECT_GT(stored(), afterFive);

  run = Tool({"history", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::int64_t> releases;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) releases.push_back(Json::parse(line)["package_release"]);
  EXPECT_EQ(releases, (std::vector<std::int64_t>{3, 3, 3, 5}));
}

// unpack checks the signature before it writes a member; its first line
// says what was verified.
TEST_F(SignedUpdateTest, UnpackChecksTheSignatureFirst) {
  const std::string out = work_ / "out";
  std::filesystem::create_directory(out);
  ProgramRun run = Tool({"unpack", package_, out});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zentro-tool: refused " + package_ + ": no signature file " + package_ + ".minisig\n");
  EXPECT_EQ(testsupport::CountEntries(out), 0);

  SignPackage();
  run = Tool({"unpack", package_, out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("signature: verified by key " + keys_.installedId +
                              ", trusted comment: release 2027-01, variant D\n" + out + "/edogvoice.hdr",
                          0),
            0u)
      << run.out;
  EXPECT_EQ(testsupport::ReadBytes(out + "/edogsoftware.hdr"), images_[2]);
}

// verify: the key id, the trusted comment and the verdict; exit 0 only for
// a valid signature by an installed key (those beside the program, or
// --keys-dir).
TEST_F(SignedUpdateTest, VerifyTellsKeyCommentAndVerdict) {
  SignPackage();
  ProgramRun run = Tool({"verify", package_});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "key id: " + keys_.installedId +
                         "\ntrusted comment: release 2027-01, variant D\nrelease unknown\nverified\n");
  EXPECT_EQ(run.err, "");

  // Against other keys: the key is not installed there; with no key at all
  // nothing is verified.
  const std::string strangers = work_ / "strangers";
  std::filesystem::create_directory(strangers);
  std::filesystem::copy_file(keys_.other.pub, strangers + "/other.pub");
  run = Tool({"verify", "--keys-dir", strangers, package_});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("refused: signed by key " + keys_.installedId + ", which is not installed"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("trusted comment (not verified): release 2027-01, variant D\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("is not verified"), std::string::npos) << run.err;
  run = Tool({"verify", "--keys-dir", work_ / "none", package_});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("key id: " + keys_.installedId + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("not verified: no package key installed in " + work_ / "none"), std::string::npos)
      << run.out;

  for (const testsupport::SpoiledPackage& c : testsupport::SpoiledPackages(keys_, packageBytes_)) {
    SCOPED_TRACE(c.name);
    c.Write(package_);
    run = Tool({"verify", "--json", package_});
    EXPECT_EQ(run.status, 1);
    std::vector<Json> events;
    ASSERT_TRUE(jsoncheck::ParseEvents(run.out, jsoncheck::VerifySchema(), &events)) << run.out;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["state"], "refused");
    EXPECT_NE(events[0]["reason"].get<std::string>().find(c.reasonHas), std::string::npos) << events[0];
    EXPECT_EQ(events[1]["result"], "failed");
  }
}

}  // namespace
