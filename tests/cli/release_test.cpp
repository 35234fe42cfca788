// zentro-tool release on real sources (Intel HEX, bitmaps, wave files
// through the real voice encoder library): the same bytes as hdrgen,
// imggen, voxgen and pack; the same bytes again in another folder and
// locale; every manifest fault names its line and leaves nothing behind;
// what --sign signs passes minisign -V, with a key without password, with
// its password from a file and typed on a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/bitmaps.h"
#include "support/files.h"
#include "support/minisign.h"
#include "support/pty.h"
#include "support/run_program.h"
#include "tools/hex_fixture.h"
#include "tools/wave_files.h"

namespace {

using testsupport::Bytes;
using testsupport::ProgramRun;
namespace fs = std::filesystem;

// The manifest of the test's release, as a maker writes it.
const char kManifest[] =
    "# A release of the test maker\n"
    "variant = \"D\"\n"
    "release = 5\n"
    "output = \"out/qdpk.dll\"\n"
    "\n"
    "[software]\n"
    "source = \"app.hex\"\n"
    "option = \"C\"\n"
    "offset = 0x1000\n"
    "\n"
    "[map]\n"
    "pictures = [\"pics/logo.bmp\", \"pics/arrow.bmp\"]\n"
    "address = 0x10000\n"
    "\n"
    "[voice]\n"
    "waves = [\"snd/hello.wav\", { file = \"snd/beep.wav\", bits = 3 }]\n"
    "address = 0x20000\n"
    "save_rate_bits = true\n";

// A wave file of a tone at 8000 Hz (silence in stereo).
Bytes ToneWave(int frames, double hz, int channels = 1) {
  voicetest::WaveParams params;
  params.channels = channels;
  params.frames = frames;
  if (channels != 1) return voicetest::WaveBytes(params);
  params.samples.resize(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    params.samples[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * hz * i / 8000));
  return voicetest::WaveBytes(params);
}

class ReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    MakeSources(dir_ / "src");
  }

  // The sources of kManifest in folder.
  static void MakeSources(const std::string& folder) {
    fs::create_directories(folder + "/pics");
    fs::create_directories(folder + "/snd");
    hextest::WriteText(folder + "/app.hex",
                       hextest::Text(hextest::DataRecords(0, testsupport::RandomBytes(9000, 5))) +
                           hextest::EndOfFile() + "\n");
    testsupport::WriteBytes(folder + "/pics/logo.bmp",
                            testsupport::MakeBitmap(40, 30, testsupport::MixedPixels(40, 30, 1)));
    testsupport::WriteBytes(folder + "/pics/arrow.bmp",
                            testsupport::MakeBitmap(16, 16, testsupport::MixedPixels(16, 16, 2)));
    testsupport::WriteBytes(folder + "/snd/hello.wav", ToneWave(4000, 440));
    testsupport::WriteBytes(folder + "/snd/beep.wav", ToneWave(1600, 1000));
    testsupport::WriteText(folder + "/release.toml", kManifest);
  }

  static ProgramRun Tool(const std::vector<std::string>& args, std::vector<std::string> env = {},
                         const std::string& folder = {}) {
    return testsupport::RunProgram(std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool", args, env, 60000,
                                   folder);
  }

  testsupport::TempDir dir_{"zentro-release-test"};
};

// The package and C headers of release are those of the three tools and
// pack, the summary names each image and the package's SHA-256, and
// nothing is left beside the sources.
TEST_F(ReleaseTest, SameBytesAsTheToolsAndPack) {
  const std::string src = dir_ / "src";
  const std::vector<std::string> sources = testsupport::ListTree(src);
  const ProgramRun release = Tool({"release", src + "/release.toml"}, {testsupport::kEnglishLocale});
  ASSERT_EQ(release.status, 0) << release.out << release.err;
  EXPECT_EQ(testsupport::ListTree(src + "/out"),
            (std::vector<std::string>{"Image.h", "VOXA_DATA.h", "qdpk.dll"}));
  fs::remove_all(src + "/out");
  EXPECT_EQ(testsupport::ListTree(src), sources);
  MakeSources(dir_ / "tools");
  ASSERT_EQ(Tool({"release", dir_ / "tools/release.toml"}).status, 0);  // the same again, for the comparison

  const std::string t = dir_ / "tools";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"hdrgen", "-C", "--offset", "0x1000", t + "/app.hex"},
        {"imggen", "--address", "10000", "pics/logo.bmp", "pics/arrow.bmp"},
        {"voxgen", "--address", "20000", "--save-rate-bits", "snd/hello.wav", "snd/beep.wav:3"},
        {"pack", "-o", "qdpk.dll", "--voice", "snd/VOXA_DATA.HDR", "--map", "pics/Image.hdr", "--software",
         "app.hdr"}}) {
    const ProgramRun r = Tool(args, {}, t);
    ASSERT_EQ(r.status, 0) << args[0] << r.err;
  }
  EXPECT_EQ(testsupport::ReadBytes(t + "/out/qdpk.dll"), testsupport::ReadBytes(t + "/qdpk.dll"));
  EXPECT_EQ(testsupport::ReadText(t + "/out/Image.h"), testsupport::ReadText(t + "/pics/Image.h"));
  EXPECT_EQ(testsupport::ReadText(t + "/out/VOXA_DATA.h"), testsupport::ReadText(t + "/snd/VOXA_DATA.h"));
  // The C header lists the pictures as the manifest writes them.
  EXPECT_NE(testsupport::ReadText(t + "/out/Image.h").find("{ \"pics/arrow.bmp\" }"), std::string::npos);

  const ProgramRun sum = testsupport::RunProgram(testsupport::FindProgram("sha256sum"), {t + "/qdpk.dll"});
  ASSERT_EQ(sum.status, 0);
  EXPECT_NE(release.out.find("bytes  sha256 " + sum.out.substr(0, 64) + "\n"), std::string::npos)
      << release.out;
  EXPECT_EQ(release.out.rfind("release 5, variant D: " + src + "/out/qdpk.dll\n", 0), 0u) << release.out;
  for (const char* line : {"  voice     ", "start 0x00020000  Serial", "  map       ",
                           "start 0x00010000  Serial", "  software  ", "start 0x00001000  e-flash"})
    EXPECT_NE(release.out.find(line), std::string::npos) << line << "\n" << release.out;
}

// Built in two folders, from two current folders, in two locales, with
// two temporary folders and signed at the same SOURCE_DATE_EPOCH: every
// output is byte for byte the same.
TEST_F(ReleaseTest, ReproducibleInAnotherFolderAndLocale) {
  std::string error;
  const testsupport::MinisignKey key = testsupport::MakeMinisignKey(dir_.path(), "maker", &error);
  ASSERT_FALSE(key.key.empty()) << error;
  const std::string a = dir_ / "a", b = dir_ / "deeper/folder/b";
  MakeSources(a);
  MakeSources(b);
  fs::create_directories(dir_ / "tmp1");
  fs::create_directories(dir_ / "tmp2");
  ProgramRun r = Tool({"release", "--sign", key.key, "release.toml"},
                      {"LANG=C", "TMP=" + (dir_ / "tmp1"), "SOURCE_DATE_EPOCH=1767225600"}, a);
  ASSERT_EQ(r.status, 0) << r.err;
  r = Tool(
      {"release", "--sign", key.key, b + "/release.toml"},
      {"LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8", "TMP=" + (dir_ / "tmp2"), "SOURCE_DATE_EPOCH=1767225600"},
      dir_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* file : {"qdpk.dll", "qdpk.dll.minisig", "Image.h", "VOXA_DATA.h"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(testsupport::ReadBytes(a + "/out/" + file), testsupport::ReadBytes(b + "/out/" + file));
  }
  EXPECT_EQ(testsupport::CountEntries(dir_ / "tmp1") + testsupport::CountEntries(dir_ / "tmp2"), 0);
}

// Every fault of a manifest names the manifest and its line (what is
// missing, the manifest or the section's line), and nothing is written.
TEST_F(ReleaseTest, ManifestFaultsNameTheirLineAndLeaveNothing) {
  const std::string src = dir_ / "src";
  auto replaced = [](const std::string& from, const std::string& to) {
    std::string text = kManifest;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string manifest;
    std::string error;
  } cases[] = {
      {replaced("release = 5", "release = 0"), "m.toml:3: release: must be a whole number from 1"},
      {replaced("release = 5", "release = \"5\""), "m.toml:3: release: must be a whole number"},
      {replaced("release = 5\n", ""), "m.toml: release is missing"},
      {replaced("output = \"out/qdpk.dll\"\n", ""), "m.toml: output is missing"},
      {replaced("variant = \"D\"", "variant = \"K\""),
       "m.toml:2: variant: must be one letter from \"A\" to \"H\""},
      {replaced("variant = \"D\"", "variant = \"D\"\nkeys = \"none.ini\""), "m.toml:3: "},
      {replaced("option = \"C\"", "option = \"X\""), "m.toml:8: [software] option: must be one of"},
      {replaced("option = \"C\"", "option = \"I\""), "m.toml:9: [software] option I always downloads to 0x0"},
      {replaced("offset = 0x1000", "ofset = 0x1000"), "m.toml:9: [software] ofset is no key of the manifest"},
      {replaced("source = \"app.hex\"", "source = \"none.hex\""), "m.toml:7: none.hex: cannot be read"},
      {replaced("[software]\nsource = \"app.hex\"\noption = \"C\"\noffset = 0x1000\n", ""),
       "m.toml: the package needs voice, map and software ([software] missing)"},
      {replaced("source = \"app.hex\"\n", ""), "m.toml:6: [software] needs source"},
      {replaced("address = 0x10000", "address = -1"), "m.toml:13: [map] address: must be a whole number"},
      {replaced("\"pics/arrow.bmp\"]", "\"pics/arrow.bmp\", 7]"),
       "m.toml:12: [map] pictures: must be a list"},
      {replaced("\"pics/arrow.bmp\"", "\n  \"pics/none.bmp\""), "m.toml:13: pics/none.bmp: cannot be read"},
      {replaced("address = 0x10000", "address = 0x10000\nflash = \"nand\"\nport = \"usb\"\naddress = 1"),
       "m.toml:16: Error while parsing"},  // toml++: a key given twice
      {replaced("address = 0x20000", "address = 0x20100\nflash = \"nand\""),
       "m.toml:17: The NAND start address 0x20100 is not a multiple of 512 (the page size): use 0x20000 or "
       "0x20200."},
      {replaced("bits = 3", "bits = 5"), "m.toml:16: [voice] waves: must be 3 or 4"},
      {replaced("save_rate_bits = true", "save_rate_bits = 1"), "m.toml:18: [voice] save_rate_bits: must be"},
      {replaced("[voice]", "[voices]"), "m.toml:15: voices is no key of the manifest"},
      {"release = 5\noutput = \"x\n", "m.toml:2: Error while parsing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    testsupport::WriteText(src + "/m.toml", c.manifest);
    const ProgramRun r = Tool({"release", "m.toml"}, {testsupport::kEnglishLocale}, src);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err.rfind("zentro-tool: " + c.error, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    EXPECT_FALSE(fs::exists(src + "/out"));
  }
  // A source that cannot be used: a picture that is no picture (its line),
  // a stereo wave file (its line); sources and output untouched.
  const std::vector<std::string> sources = testsupport::ListTree(src);
  testsupport::WriteText(src + "/pics/arrow.bmp", "BM no bitmap");
  testsupport::WriteText(src + "/m.toml", kManifest);
  ProgramRun r = Tool({"release", "m.toml"}, {testsupport::kEnglishLocale}, src);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("zentro-tool: m.toml:12: The picture \"pics/arrow.bmp\" could not be read", 0), 0u)
      << r.err;
  MakeSources(src);
  testsupport::WriteBytes(src + "/snd/beep.wav", ToneWave(100, 9, 2));
  r = Tool({"release", "m.toml"}, {testsupport::kEnglishLocale}, src);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("zentro-tool: m.toml:16: beep.wav : Stereo File is not supported.", 0), 0u) << r.err;
  EXPECT_EQ(testsupport::ListTree(src), sources);
}

// --sign: what is signed passes minisign -V and zentro-tool verify, with
// release:5 in the trusted comment; a key with a password takes it from a
// file or the terminal, and a wrong one writes nothing.
TEST_F(ReleaseTest, SignedReleasesPassMinisign) {
  std::string error;
  const testsupport::MinisignKey key = testsupport::MakeMinisignKey(dir_.path(), "maker", &error);
  ASSERT_FALSE(key.key.empty()) << error;
  const std::string sealed = dir_ / "sealed.key";
  ASSERT_TRUE(testsupport::WriteText(sealed, testsupport::SealedMinisignKey(key, "open sesame")));
  const std::string src = dir_ / "src", package = src + "/out/qdpk.dll";
  const std::string minisign = testsupport::FindProgram("minisign");
  auto verified = [&] {
    const ProgramRun v = testsupport::RunProgram(minisign, {"-V", "-p", key.pub, "-m", package}, {}, 30000);
    EXPECT_NE(v.out.find("\trelease:5"), std::string::npos) << v.out;
    return v.status == 0;
  };

  ProgramRun r = Tool({"release", "--sign", key.key, src + "/release.toml"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(verified());
  fs::create_directories(dir_ / "keys");
  fs::copy_file(key.pub, dir_ / "keys/maker.pub");
  r = Tool({"verify", "--keys-dir", dir_ / "keys", package}, {testsupport::kEnglishLocale});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nrelease 5\nverified\n"), std::string::npos) << r.out;

  fs::remove_all(src + "/out");
  testsupport::WriteText(dir_ / "wrong", "open sesam\n");
  r = Tool({"release", "--sign", sealed, "--password-file", dir_ / "wrong", src + "/release.toml"},
           {testsupport::kEnglishLocale});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zentro-tool: cannot open the secret key " + sealed + ": wrong password (or a damaged key)\n");
  EXPECT_FALSE(fs::exists(src + "/out"));
  testsupport::WriteText(dir_ / "right", "open sesame\n");
  r = Tool({"release", "--sign", sealed, "--password-file", dir_ / "right", src + "/release.toml"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(verified());

  // Typed on the terminal, not echoed.
  fs::remove_all(src + "/out");
  testsupport::PseudoTerminal tty;
  ASSERT_TRUE(tty.ok());
  const std::string tool = std::string(ZENTRO_PROGRAM_DIR) + "/zentro-tool";
  const pid_t pid =
      testsupport::StartProgram("/bin/sh",
                                {"-c", "exec \"$0\" release --sign \"$1\" \"$2\" < \"$3\"", tool, sealed,
                                 src + "/release.toml", tty.slave()},
                                {testsupport::kEnglishLocale}, dir_ / "tty.out", dir_ / "tty.err");
  ASSERT_GT(pid, 0);
  // The prompt (on standard error, beside the terminal the password comes
  // from), then the password typed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (testsupport::ReadText(dir_ / "tty.err").find("Password for " + sealed + ": ") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(testsupport::ReadText(dir_ / "tty.err").find("Password for"), std::string::npos);
  ASSERT_EQ(::write(tty.master(), "open sesame\n", 12), 12);
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(pid, 60000, &status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << testsupport::ReadText(dir_ / "tty.err");
  EXPECT_TRUE(verified());
  // Not echoed: nothing of it came back from the terminal.
  std::string echoed;
  pollfd p{tty.master(), POLLIN, 0};
  char buffer[256];
  ssize_t n;
  while (::poll(&p, 1, 0) > 0 && (n = ::read(tty.master(), buffer, sizeof buffer)) > 0)
    echoed.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(echoed.find("sesame"), std::string::npos) << echoed;
}

}  // namespace
