// The wave reader: the chunk walk on real files, the channel test, the data
// chunk against the file's length, files that shrink while they are read,
// and the checks of adding a file to the list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/files.h"
#include "tools/wave_files.h"
#include "tools/wave_info.h"

using testsupport::Bytes;
using testsupport::TempDir;
using voicetest::WaveBytes;
using voicetest::WaveParams;

namespace {

// The data chunk's size field of a WaveBytes file without a LIST chunk
// first, and the size of the rest of the file before it.
constexpr std::size_t kDataSize = 40, kDataStart = 44;

void SetLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A chunk: id, size, body and (odd sizes) the pad byte, when asked.
Bytes Chunk(const char* id, const Bytes& body, bool pad = true) {
  Bytes b;
  voicetest::Tag(b, id);
  voicetest::Le32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && body.size() % 2 != 0) b.push_back(0);
  return b;
}

TEST(WaveReader, ChunkWalkOnBytes) {
  auto rateOf = [](const Bytes& b, std::int32_t* rate) { return WaveSampleRateOf(b.data(), b.size(), rate); };
  std::int32_t rate = 0;

  // A canonical file and one with a list chunk before "fmt ".
  EXPECT_EQ(rateOf(WaveBytes({.rate = 22050, .frames = 3}), &rate), WaveError::kNone);
  EXPECT_EQ(rate, 22050);
  EXPECT_EQ(rateOf(WaveBytes({.rate = 16000, .frames = 3, .note = "INFOabc", .noteFirst = true}), &rate),
            WaveError::kNone);
  EXPECT_EQ(rate, 16000);
  // Odd chunk sizes are used as stored (no padding byte).
  EXPECT_EQ(rateOf(WaveBytes({.rate = 11025, .note = "odd", .noteFirst = true}), &rate), WaveError::kNone);
  EXPECT_EQ(rate, 11025);

  // Empty: -1, no error.
  EXPECT_EQ(WaveSampleRateOf(nullptr, 0, &rate), WaveError::kNone);
  EXPECT_EQ(rate, -1);

  Bytes good = WaveBytes({.rate = 8000, .frames = 2, .note = "INFO", .noteFirst = true});
  struct Bad {
    const char* what;
    Bytes bytes;
  };
  std::vector<Bad> bad;
  {
    Bytes b = good;
    b[0] = 'X';
    bad.push_back({"not RIFF", b});
  }
  {
    Bytes b = good;
    b[8] = 'X';
    bad.push_back({"not WAVE", b});
  }
  bad.push_back({"RIFF only", Bytes(good.begin(), good.begin() + 11)});
  bad.push_back({"no chunk after WAVE", Bytes(good.begin(), good.begin() + 12)});
  bad.push_back({"chunk header cut", Bytes(good.begin(), good.begin() + 17)});
  {
    Bytes b = good;  // the LIST chunk's size points past the end
    b[16] = 0x00, b[17] = 0x10, b[18] = 0x00, b[19] = 0x00;
    bad.push_back({"size past the end", b});
  }
  {
    Bytes b = good;  // a size that would wrap a 32-bit offset back to the start
    b[16] = 0xF4, b[17] = 0xFF, b[18] = 0xFF, b[19] = 0xFF;
    bad.push_back({"size that wraps", b});
  }
  {
    Bytes b = good;  // "fmt " found, but its rate lies beyond the end
    const std::size_t fmt = 12 + 8 + 4;
    bad.push_back({"rate cut", Bytes(b.begin(), b.begin() + static_cast<long>(fmt) + 14)});
  }
  {
    Bytes b = WaveBytes({.frames = 1});
    b[12] = 'f', b[13] = 'a', b[14] = 'k', b[15] = 'e';  // no "fmt " at all
    bad.push_back({"no fmt chunk", b});
  }
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rateOf(c.bytes, &rate), WaveError::kFormatError);
    EXPECT_EQ(rate, -1);
  }
}

TEST(WaveReader, OddChunksMayCarryTheirPadByte) {
  // RIFF pads a chunk of odd size with a zero byte; writers that leave it
  // out are read too.
  const Bytes canonical = WaveBytes({.rate = 12000, .frames = 3});
  const Bytes fmt(canonical.begin() + 12, canonical.begin() + 36);
  const Bytes data(canonical.begin() + 36, canonical.end());
  for (bool pad : {true, false}) {
    SCOPED_TRACE(pad ? "padded" : "not padded");
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Bytes& part : {Chunk("junk", {1, 2, 3}, pad), fmt, Chunk("LIST", {'a'}, pad), data})
      b.insert(b.end(), part.begin(), part.end());
    std::int32_t rate = 0;
    EXPECT_EQ(WaveSampleRateOf(b.data(), b.size(), &rate), WaveError::kNone);
    EXPECT_EQ(rate, 12000);
    WaveData d;
    ASSERT_EQ(WaveDataOf(b.data(), b.size(), &d), WaveError::kNone);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.claimed, 6u);
    EXPECT_EQ(d.held, 6u);
  }
}

TEST(WaveReader, TheDataChunkMustFitTheFile) {
  // One second at 8000 Hz of what claims to be an hour.
  Bytes hour = WaveBytes({.rate = 8000, .frames = 8000});
  SetLe32(hour, kDataSize, 3600u * 16000u);
  const Bytes whole = WaveBytes({.rate = 8000, .frames = 10, .note = "INFOtitle"});
  Bytes odd = WaveBytes({.rate = 8000, .frames = 2});
  SetLe32(odd, kDataSize, 3);  // 3 bytes of samples, then their pad byte
  Bytes listFirst = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Bytes& part : {Bytes(whole.begin() + 12, whole.begin() + 36), Chunk("LIST", Bytes(100, 'x'))})
    listFirst.insert(listFirst.end(), part.begin(), part.end());

  struct Case {
    const char* what;
    Bytes bytes;
    WaveError error;
    bool found;
    std::uint64_t claimed, held;
    const char* text;  // the message's second line, "" for none
  } cases[] = {
      {"whole, a chunk after the data", whole, WaveError::kNone, true, 20, whole.size() - kDataStart, ""},
      {"odd data with its pad byte", odd, WaveError::kNone, true, 3, 4, ""},
      {"an hour cut at one second", hour, WaveError::kCutShort, true, 57600000, 16000,
       "The file is cut short: its data chunk claims 57600000 bytes of samples, but the file holds only "
       "16000."},
      {"cut by one byte", Bytes(whole.begin(), whole.begin() + kDataStart + 19), WaveError::kCutShort, true,
       20, 19, "its data chunk claims 20 bytes of samples, but the file holds only 19."},
      {"a size of 2^32 - 1",
       [&] {
         Bytes b = whole;
         SetLe32(b, kDataSize, 0xFFFFFFFF);
         return b;
       }(),
       WaveError::kCutShort, true, 0xFFFFFFFF, whole.size() - kDataStart, "claims 4294967295 bytes"},
      {"a list chunk before the data, cut", Bytes(listFirst.begin(), listFirst.end() - 40),
       WaveError::kCutShort, false, 100, 60,
       "The file is cut short: its \"LIST\" chunk claims 100 bytes, but the file holds only 60 of them."},
      {"cut inside the data chunk's header", Bytes(whole.begin(), whole.begin() + 39), WaveError::kCutShort,
       false, 8, 3, "The file is cut short: it ends 3 bytes into the chunk header at byte 36."},
      {"no data chunk", Bytes(whole.begin(), whole.begin() + 36), WaveError::kNone, false, 0, 0, ""},
      {"empty", Bytes{}, WaveError::kNone, false, 0, 0, ""},
      {"not a wave file", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
       WaveError::kFormatError, false, 0, 0, "Unexpected file format"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveData d;
    EXPECT_EQ(WaveDataOf(c.bytes.data(), c.bytes.size(), &d), c.error);
    const std::string path = testsupport::WriteFileIn(dir.path(), "w.wav", c.bytes);
    WaveData f;
    EXPECT_EQ(CheckWaveData(path, &f), c.error);
    for (const WaveData* x : {&d, &f}) {
      EXPECT_EQ(x->found, c.found);
      EXPECT_EQ(x->fileSize, c.bytes.size());
      if (c.found || c.error == WaveError::kCutShort) {
        EXPECT_EQ(x->claimed, c.claimed);
        EXPECT_EQ(x->held, c.held);
      }
    }
    if (*c.text) {
      const std::string text = WaveErrorText(path, c.error, 0, &f);
      EXPECT_EQ(text.rfind(path + "\n", 0), 0u) << text;
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
  }

  // Adding a cut file to the list is refused with both lengths.
  CWaveInfo info("");
  WaveRow row;
  std::string message;
  const std::string cut = testsupport::WriteFileIn(dir.path(), "cut.wav", hour);
  EXPECT_EQ(CheckWaveForList(info, cut, &row, &message), WaveAdd::kError);
  EXPECT_EQ(message,
            cut +
                "\nThe file is cut short: its data chunk claims 57600000 bytes of samples, but the file "
                "holds only 16000.");
}

TEST(WaveReader, AFileThatShrinksWhileItIsReadIsRefusedCleanly) {
  // Another thread cuts the file and writes it whole again, over and over,
  // while it is added to the list: every answer is one that the file as a
  // whole or as cut would give, never a crash. (A read may meet the page
  // while it is being written again: the zeros past the cut, a rate of 0.)
  TempDir dir;
  const Bytes whole = WaveBytes({.rate = 16000, .frames = 20000, .note = "INFOsome text", .noteFirst = true});
  const std::string path = testsupport::WriteFileIn(dir.path(), "moving.wav", whole);
  std::atomic<bool> stop{false};
  std::thread cutter([&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (std::size_t i = 0; !stop; ++i) {
      const off_t cuts[] = {0, 11, 30, 50, 70, 200};
      if (::ftruncate(fd, cuts[i % 6]) != 0) break;
      if (::pwrite(fd, whole.data(), whole.size(), 0) != static_cast<ssize_t>(whole.size())) break;
    }
    ::close(fd);
  });
  int added = 0, refused = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < end; ++i) {
    CWaveInfo info("");
    WaveRow row;
    std::string message;
    const WaveAdd result = CheckWaveForList(info, path, &row, &message);
    if (result == WaveAdd::kAdded) {
      ++added;
      EXPECT_TRUE(row.rate == 16000 || row.rate == -1 || row.rate == 0) << row.rate;
    } else {
      ++refused;
      EXPECT_EQ(message.rfind(path + "\n", 0), 0u) << message;
    }
    WaveError e = WaveError::kNone;
    const std::int32_t rate = GetWaveSampleRate(path, &e);
    EXPECT_TRUE(rate == 16000 || rate == -1 || rate == 0) << rate;
  }
  stop = true;
  cutter.join();
  EXPECT_GT(added + refused, 0);
}

TEST(WaveReader, FilesAndTheChannelTest) {
  TempDir dir;
  WaveError e = WaveError::kNone;
  int channels = -1;

  const std::string mono =
      testsupport::WriteFileIn(dir.path(), "mono.wav", WaveBytes({.rate = 8000, .frames = 4}));
  EXPECT_EQ(GetWaveSampleRate(mono, &e), 8000);
  EXPECT_EQ(e, WaveError::kNone);
  EXPECT_EQ(ReadWaveChannels(mono, &channels), WaveError::kNone);
  EXPECT_EQ(channels, 1);
  EXPECT_FALSE(IsRefusedChannelCount(channels));

  for (int n : {2, 4}) {
    const std::string path = testsupport::WriteFileIn(dir.path(), std::to_string(n) + ".wav",
                                                      WaveBytes({.rate = 8000, .channels = n, .frames = 2}));
    ASSERT_EQ(ReadWaveChannels(path, &channels), WaveError::kNone);
    EXPECT_EQ(channels, n);
    EXPECT_EQ(IsRefusedChannelCount(channels), n == 2);
  }

  // The channel test reads offset 22 of the canonical layout, whatever
  // chunk lies there; the rate comes from the chunk walk.
  Bytes listFirst =
      WaveBytes({.rate = 16000, .frames = 2, .note = std::string("ab\x02\x00xyz", 7), .noteFirst = true});
  const std::string lf = testsupport::WriteFileIn(dir.path(), "lf.wav", listFirst);
  EXPECT_EQ(GetWaveSampleRate(lf), 16000);
  ASSERT_EQ(ReadWaveChannels(lf, &channels), WaveError::kNone);
  EXPECT_EQ(channels, 2);  // bytes "\x02\x00" of the list chunk

  const std::string empty = testsupport::WriteFileIn(dir.path(), "empty.wav", Bytes{});
  EXPECT_EQ(GetWaveSampleRate(empty, &e), -1);
  EXPECT_EQ(e, WaveError::kNone);
  EXPECT_EQ(ReadWaveChannels(empty, &channels), WaveError::kNone);
  EXPECT_EQ(channels, 0);

  // A file shorter than 44 bytes: what it lacks counts as zero.
  const std::string shortFile = testsupport::WriteFileIn(dir.path(), "short.wav", Bytes(23, 0x02));
  ASSERT_EQ(ReadWaveChannels(shortFile, &channels), WaveError::kNone);
  EXPECT_EQ(channels, 2);  // byte 22 only
  EXPECT_EQ(GetWaveSampleRate(shortFile, &e), -1);
  EXPECT_EQ(e, WaveError::kFormatError);

  int sys = 0;
  EXPECT_EQ(GetWaveSampleRate(dir / "missing.wav", &e, &sys), -1);
  EXPECT_EQ(e, WaveError::kFileError);
  EXPECT_EQ(sys, ENOENT);
  EXPECT_EQ(ReadWaveChannels(dir / "missing.wav", &channels), WaveError::kFileError);
  GetWaveSampleRate(dir.path(), &e);
  EXPECT_EQ(e, WaveError::kFileError);  // a folder
  ASSERT_EQ(::mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
  GetWaveSampleRate(dir / "fifo.wav", &e);  // refused, not waited on
  EXPECT_EQ(e, WaveError::kFileError);
}

TEST(WaveReader, LoadKeepsTheRateOfAFileNotFound) {
  TempDir dir;
  const std::string a = testsupport::WriteFileIn(dir.path(), "a.wav", WaveBytes({.rate = 11025}));
  CWaveInfo info("");
  EXPECT_EQ(info.m_nFs, 8000);
  EXPECT_EQ(info.m_nNbit, 4);
  EXPECT_TRUE(info.Load(a));
  EXPECT_EQ(info.m_nFs, 11025);
  EXPECT_EQ(info.GetName(), "a.wav");
  EXPECT_FALSE(info.Load(dir / "gone.wav"));
  EXPECT_EQ(info.m_nFs, 11025);
  EXPECT_EQ(info.GetPath(), dir / "gone.wav");
  EXPECT_EQ(info.GetName(), "gone.wav");
}

TEST(WaveReader, AddingToTheList) {
  TempDir dir;
  CWaveInfo info("");
  WaveRow row;
  std::string message;

  const Bytes monoBytes = WaveBytes({.rate = 22050, .frames = 10});
  const std::string mono = testsupport::WriteFileIn(dir.path(), "Hello.wav", monoBytes);
  ASSERT_EQ(CheckWaveForList(info, mono, &row, &message), WaveAdd::kAdded);
  EXPECT_EQ(row.name, "Hello.wav");
  EXPECT_EQ(row.rate, 22050);
  EXPECT_EQ(row.nbit, 4);
  EXPECT_EQ(row.size, monoBytes.size());
  EXPECT_EQ(row.path, mono);

  const std::string stereo =
      testsupport::WriteFileIn(dir.path(), "st.wav", WaveBytes({.channels = 2, .frames = 2}));
  EXPECT_EQ(CheckWaveForList(info, stereo, &row, &message), WaveAdd::kStereo);
  EXPECT_EQ(message, "st.wav : Stereo File is not supported.\nUse mono wave file.");

  const std::string text =
      testsupport::WriteFileIn(dir.path(), "text.wav", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  EXPECT_EQ(CheckWaveForList(info, text, &row, &message), WaveAdd::kError);
  EXPECT_EQ(message, text + "\nUnexpected file format: not a RIFF/WAVE file with a \"fmt \" chunk.");

  EXPECT_EQ(CheckWaveForList(info, dir / "gone.wav", &row, &message), WaveAdd::kError);
  EXPECT_EQ(message,
            dir / "gone.wav" + "\nThe file could not be opened or read (No such file or directory).");

  // An empty file passes and is listed with rate -1 and size 0.
  const std::string empty = testsupport::WriteFileIn(dir.path(), "empty.wav", Bytes{});
  ASSERT_EQ(CheckWaveForList(info, empty, &row, &message), WaveAdd::kAdded);
  EXPECT_EQ(row.rate, -1);
  EXPECT_EQ(row.size, 0u);
}

}  // namespace

// What the voice tool says of a list's rates: the files off the list's
// rate, then the list's rate when the device does not play it.
TEST(WaveRateWarnings, OffTheListAndOffTheDevice) {
  const struct {
    std::vector<std::int32_t> rates;
    std::vector<std::string> warnings;
  } cases[] = {
      {{}, {}},
      {{8000}, {}},
      {{8000, 8000, 8000}, {}},
      {{22050}, {"w0 is sampled at 22050 Hz; the device plays 8000 Hz."}},
      {{16000, 16000}, {"2 wave files are sampled at 16000 Hz; the device plays 8000 Hz."}},
      {{8000, 22050, 8000}, {"w1 is sampled at 22050 Hz, while most of the list is at 8000 Hz."}},
      // Equally many: the first file's rate is the list's.
      {{22050, 8000},
       {"w1 is sampled at 8000 Hz, while most of the list is at 22050 Hz.",
        "w0 is sampled at 22050 Hz; the device plays 8000 Hz."}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < c.rates.size(); ++i) paths.push_back("w" + std::to_string(i));
    EXPECT_EQ(WaveRateWarnings(paths, c.rates), c.warnings) << ::testing::PrintToString(c.rates);
  }
}
