// zentro-tool voxgen, voxdump and info on voice images, with the real
// voice encoder library of the program folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>

#include "support/bitmaps.h"
#include "support/files.h"
#include "support/run_program.h"
#include "tools/voice_image.h"
#include "tools/wave_files.h"

using testsupport::Bytes;
using testsupport::RunZentroTool;
using testsupport::TempDir;

namespace {

// Runs zentro-tool on generated wave files and checks its exit status, its output and the files it
// leaves. Tone makes samples whose number fixes the encoded size, the fixture writes them to a
// temporary folder, and the image voxgen builds there is then read back with info and voxdump.
// Status 0 is success, 1 a refused input and 2 wrong usage or an image of the wrong kind. Tests
// that compare messages set an English LANG, as the C locale gives Chinese text.
std::vector<std::int16_t> Tone(int rate, int frames, double hz) {
  std::vector<std::int16_t> s(static_cast<size_t>(frames));
  // The amplitude of 8000 is well inside the 16-bit range, so the cast cannot overflow.
  for (int i = 0; i < frames; ++i)
    s[static_cast<size_t>(i)] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate));
  return s;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class VoiceCli : public ::testing::Test {
 protected:
  std::string Wave(const std::string& name, voicetest::WaveParams params) {
    return testsupport::WriteFileIn(dir_.path(), name, voicetest::WaveBytes(params));
  }
  // voxgen puts its results beside the wave files, so they land here too.
  TempDir dir_{"zentro-voxgen"};
};

TEST_F(VoiceCli, VoxgenInfoAndVoxdump) {
  const std::string a = Wave("Ahead.wav", {.rate = 8000, .samples = Tone(8000, 4000, 440)});
  // The odd count is deliberate: 3001 samples of 3 bits are 9003 bits and do not fill whole bytes.
  // The :3 after the path below chooses the bits for this file alone; the other keeps 4.
  const std::string b = Wave("slow.wav", {.rate = 16000, .samples = Tone(16000, 3001, 300)});
  // The lines of zentro-tool as they read in English.
  auto r =
      RunZentroTool({"voxgen", "--address", "20000", "--save-rate-bits", a, b + ":3"}, {"LANG=en_US.UTF-8"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "progress: 100%\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Finish up converting!! 2 file(s) has been converted to \"VOXA_DATA.HDR\" \"" +
                                  dir_ / "VOXA_DATA.HDR" + "\"\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "data file: " + dir_ / "VOXA_DATA.HDR")) << r.out;
  // Said, not refused: a rate that is not the list's.
  EXPECT_EQ(r.err, "zentro-tool voxgen: warning: " + b +
                       " is sampled at 16000 Hz, while most of the list is at 8000 Hz.\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Ahead.enc"));  // cleaned
  // The header shows the file name in upper case with a lower-case extension.
  EXPECT_TRUE(Contains(testsupport::ReadText(dir_ / "VOXA_DATA.h"), "{ \"SLOW.wav\", 16000, 3 }"));

  // The image: 4000 samples at 4 bits and 3001 at 3 bits.
  voice::VoiceImageInfo image;
  platform::Error error;
  ASSERT_TRUE(voice::ReadVoiceImage(dir_ / "VOXA_DATA.HDR", &image, &error)) << error.Message().source;
  ASSERT_EQ(image.entries.size(), 2u);
  // 4000 samples at 4 bits are 2000 bytes.
  EXPECT_EQ(image.entries[0].length, 2000);
  // 9003 bits round up to 1126 bytes.
  EXPECT_EQ(image.entries[1].length, (3001 * 3 + 7) / 8);
  // On serial flash the first voice follows the table directly: a count byte, two entries of 9
  // bytes and an end byte make 20, so it lies at 0x20014.
  EXPECT_EQ(image.entries[0].address, 0x20000u + 2 + 18);

  r = RunZentroTool({"info", dir_ / "VOXA_DATA.HDR"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "-> flash memory: Serial\n-> start address: 0x00020000\n")) << r.out;
  EXPECT_TRUE(Contains(
      r.out, "-> voice files: 2\n-> voice file 0: 8000 Hz, 4 bits\n-> voice file 1: 16000 Hz, 3 bits\n"))
      << r.out;

  // Beside a picture image: each is described by its own tool's reader only.
  const std::string bitmap =
      testsupport::WriteFileIn(dir_.path(), "dot.bmp", testsupport::MakeBitmap(2, 2, {0xFF0000, 0, 0, 0xFF}));
  r = RunZentroTool({"imggen", "-o", dir_ / "Image.hdr", bitmap});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunZentroTool({"info", dir_ / "VOXA_DATA.HDR", dir_ / "Image.hdr"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Blocks come in the order of the arguments, so all text before this heading belongs to the
  // voice image.
  const std::size_t pictureBlock = r.out.find(dir_ / "Image.hdr:\n");
  // This must stop the test, because substr with npos as its start would throw.
  ASSERT_NE(pictureBlock, std::string::npos) << r.out;
  EXPECT_FALSE(Contains(r.out.substr(0, pictureBlock), "-> picture")) << r.out;
  EXPECT_TRUE(Contains(r.out.substr(pictureBlock), "-> pictures: 1\n-> picture 0: 2 x 2 at 0x")) << r.out;
  EXPECT_FALSE(Contains(r.out.substr(pictureBlock), "-> voice")) << r.out;

  r = RunZentroTool({"voxdump", dir_ / "VOXA_DATA.HDR", dir_ / "out"}, {"LANG=en_US.UTF-8"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The dumped names combine the entry's index with the upper-case name from the C header beside
  // the image.
  EXPECT_TRUE(Contains(r.out, dir_ / "out/000-AHEAD.wav: 8000 Hz, 4 bits, 4000 samples")) << r.out;
  // One sample more than went in: 1126 bytes hold 9008 bits, room for 3002 codes of 3 bits, and
  // the image stores only the byte length.
  EXPECT_TRUE(Contains(r.out, dir_ / "out/001-SLOW.wav: 16000 Hz, 3 bits, 3002 samples")) << r.out;
  EXPECT_EQ(testsupport::ListTree(dir_ / "out"), (std::vector<std::string>{"000-AHEAD.wav", "001-SLOW.wav"}));
}

TEST_F(VoiceCli, NandUartAndKeptEncodedFiles) {
  const std::string a = Wave("a.wav", {.rate = 8000, .samples = Tone(8000, 1500, 500)});
  // A start inside a NAND page is refused, naming the page starts.
  auto r = RunZentroTool({"voxgen", "--flash", "nand", "--address", "20100", "-o", "V.BIN", a},
                         {"LANG=en_US.UTF-8"});
  // 0x20100 lies 256 bytes into a page, so the message offers the page starts on either side of
  // it.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, "not a multiple of 512 (the page size): use 0x20000 or 0x20200.")) << r.err;
  // The refusal comes before encoding, so not even an encoded file appears.
  EXPECT_EQ(testsupport::ListTree(dir_.path()), std::vector<std::string>{"a.wav"});
  r = RunZentroTool({"voxgen", "--flash", "nand", "--port", "uart", "--keep-enc", "-o", "V.BIN", a, a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "a.enc"));
  // The same wave file is listed twice; the second encoded file gets a number so that it does not
  // overwrite the first.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "a.1.enc"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "V.h"));
  // UART images are padded to whole blocks of 1024 bytes, the header block included.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "V.BIN") % 1024, 0u);
  r = RunZentroTool({"info", dir_ / "V.BIN"});
  EXPECT_TRUE(Contains(r.out, "-> port: UART\n-> flash memory: NAND\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "-> voice files: 2\n")) << r.out;
  EXPECT_FALSE(Contains(r.out, "Hz")) << r.out;  // this table carries no rates
  // The image has no rates, so the caller supplies one for the wave files.
  r = RunZentroTool({"voxdump", "--rate", "8000", dir_ / "V.BIN", dir_ / "out"}, {"LANG=en_US.UTF-8"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Whole pages: 750 bytes of codewords take two pages, 2048 samples.
  EXPECT_TRUE(Contains(r.out, "000-A.wav: 8000 Hz, 4 bits, 2048 samples")) << r.out;
}

// voxgen on a wave file that another thread cuts and writes again over and
// over: each run ends with success or a refusal, never by a signal.
TEST_F(VoiceCli, AWaveFileThatShrinksMeanwhileNeverCrashesVoxgen) {
  const Bytes whole = voicetest::WaveBytes({.rate = 8000, .samples = Tone(8000, 40000, 440)});
  const std::string path = testsupport::WriteFileIn(dir_.path(), "moving.wav", whole);
  // Shared by both threads, hence atomic.
  std::atomic<bool> stop{false};
  std::thread cutter([&] {
    // Opened without truncation, so the same file is changed in place while voxgen may have it
    // open. Replacing it with a new file would leave the one being read intact.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (std::size_t i = 0; !stop; ++i) {
      // Even rounds empty the file, odd ones cut it at a shifting place: 7919 bytes for i = 1,
      // 23757 for i = 3. The cut thus falls in the header as well as in the samples.
      const std::size_t cut = i % 2 == 0 ? 0 : (i * 7919) % whole.size();
      if (::ftruncate(fd, static_cast<off_t>(cut)) != 0) break;
      // Written at offset 0 in one call, so the file is whole again before the next cut.
      if (::pwrite(fd, whole.data(), whole.size(), 0) != static_cast<ssize_t>(whole.size())) break;
    }
    ::close(fd);
  });
  // The loop ends after 40 runs or five seconds, whichever is first, which bounds the test on a
  // slow machine.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int runs = 0;
  // Counts the runs by exit status, so that a failure shows the status and how often it came.
  std::map<int, int> statuses;
  for (; runs < 40 && std::chrono::steady_clock::now() < end; ++runs)
    ++statuses[RunZentroTool({"voxgen", "--keep-enc", path}, {}, 20000).status];
  // The flag must be set before join, or the cutter would loop for ever.
  stop = true;
  cutter.join();
  for (const auto& [status, count] : statuses)
    EXPECT_TRUE(status == 0 || status == 1) << status << " x" << count;
  // With no run at all the map would be empty and the check above would pass without testing
  // anything.
  EXPECT_GT(runs, 0);
}

TEST_F(VoiceCli, RefusedFilesAndBadUse) {
  const std::string good = Wave("good.wav", {.rate = 8000, .samples = Tone(8000, 100, 440)});
  const std::string stereo = Wave("st.wav", {.channels = 2, .frames = 10});
  const std::string text = testsupport::WriteFileIn(dir_.path(), "text.wav", Bytes{'h', 'i'});
  // A valid header with no samples, which is only refused once its encoded file turns out empty.
  const std::string empty = Wave("empty.wav", {.rate = 8000, .frames = 0});

  // The messages as they read in English; the tool's own stereo message
  // reads the same in every language.
  const std::vector<std::string> english = {"LANG=en_US.UTF-8"};
  auto r = RunZentroTool({"voxgen", good, stereo, text, dir_ / "gone.wav"}, english);
  EXPECT_EQ(r.status, 1);
  // All three bad files are reported in argument order, not just the first, and the good one does
  // not save the run.
  EXPECT_EQ(r.err,
            "zentro-tool voxgen: st.wav : Stereo File is not supported. Use mono wave file.\n"
            "zentro-tool voxgen: " +
                text +
                ": Unexpected file format: not a RIFF/WAVE file with a \"fmt \" chunk.\n"
                "zentro-tool voxgen: " +
                dir_ / "gone.wav" + ": The file could not be opened or read (No such file or directory).\n");
  // The inputs are checked before encoding starts, so the good file was not encoded either.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "good.enc"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "VOXA_DATA.HDR"));

  // A wave file whose data chunk claims an hour, cut at a second.
  Bytes hour = voicetest::WaveBytes({.rate = 8000, .frames = 8000});
  // The data chunk's size field, low byte first: 3600 seconds of 8000 samples with 2 bytes each.
  // The file really holds 8000 samples, the 16000 bytes named in the message.
  hour[40] = 0x00, hour[41] = 0xE8, hour[42] = 0x6E, hour[43] = 0x03;  // 57600000 bytes
  const std::string cut = testsupport::WriteFileIn(dir_.path(), "cut.wav", hour);
  r = RunZentroTool({"voxgen", good, cut}, english);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zentro-tool voxgen: " + cut +
                ": The file is cut short: its data chunk claims 57600000 bytes of samples, but the file "
                "holds only 16000.\n");
  // In Chinese (the C locale), the same reason in Chinese.
  r = RunZentroTool({"voxgen", good, cut}, {"LANG=C.UTF-8"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(
      r.err, cut + ": 文件被截断：其 data 块声明有 57600000 字节采样数据，但文件中只有 16000 字节。"))
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "VOXA_DATA.HDR"));

  r = RunZentroTool({"voxgen", good, empty}, english);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, empty + ": The encoded file is empty: the wave file has no samples.\n"))
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "VOXA_DATA.HDR"));

  // Each call has one fault: no input, an unknown value or option, a malformed address, an output
  // name with a folder, a missing argument, or a number out of range. The names a and b need not
  // exist, as the options already fail.
  const std::vector<std::vector<std::string>> usage = {
      {"voxgen"},
      {"voxgen", "--flash", "eflash", good},
      {"voxgen", "--port", "spi", good},
      {"voxgen", "--address", "xyz", good},
      {"voxgen", "-o", "sub/X.HDR", good},
      {"voxgen", "--bogus", good},
      {"voxdump", dir_ / "x.HDR"},
      {"voxdump", "--bits", "5", "a", "b"},
      {"voxdump", "--rate", "0", "a", "b"},
  };
  for (const auto& args : usage) {
    SCOPED_TRACE(args.back());
    r = RunZentroTool(args);
    EXPECT_EQ(r.status, 2);
    // A usage error is a single line, not a help page.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }

  // An image that is not a voice image: info lists only its header; voxdump refuses it.
  const std::string payload =
      testsupport::WriteFileIn(dir_.path(), "p.bin", testsupport::RandomBytes(3000, 5));
  // wrap puts a proper image header in front of random bytes, so only the payload shows that this
  // is no voice image.
  ASSERT_EQ(
      RunZentroTool({"wrap", "--port", "usb", "--flash", "2", "--start", "0", "-o", dir_ / "w.hdr", payload})
          .status,
      0);
  r = RunZentroTool({"info", dir_ / "w.hdr"});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(Contains(r.out, "voice")) << r.out;
  r = RunZentroTool({"voxdump", dir_ / "w.hdr", dir_ / "out"}, english);
  // Unlike a bad wave file, which gives 1, an image of another kind gives 2, the same as wrong
  // usage.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Contains(r.err, "is not a voice image")) << r.err;
}

}  // namespace
