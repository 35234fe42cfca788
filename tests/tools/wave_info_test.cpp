// The wave reader: the chunk walk on real files, the channel test and the
// checks of adding a file to the list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/files.h"
#include "tools/wave_files.h"
#include "tools/wave_info.h"

using testsupport::Bytes;
using testsupport::TempDir;
using voicetest::WaveBytes;
using voicetest::WaveParams;

namespace {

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
