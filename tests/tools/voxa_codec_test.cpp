// libVoxa100.so itself: wave files of several sample formats in, G.726 at 4
// and 3 bits out, back through Decoder with a signal-to-noise floor; the
// packing of the last byte; the result codes of its failures.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "support/files.h"
#include "tools/sound_compare.h"

using testsupport::TempDir;
using voicetest::ReadWave;
using voicetest::SnrDb;

namespace {

using EntryFn = int (*)(int, const char* const*, int*, void*, void*, void*);

// Loads the codec library once for the whole suite, takes its two entry points by name and calls
// them through the same argc/argv style interface. Each test writes a wave file into its own
// temporary folder, encodes it, decodes the result and compares samples, sizes or result codes.
// The library handle and both function pointers are static and shared by the tests, while the
// folder belongs to the fixture object and is new for each test. Encode must succeed before Decode
// has a file to read, and the raw encoded file does not tell Decode its bit count, so both calls
// must name the same one.
class VoxaCodec : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves undefined functions at load, so an unresolved one fails here with
    // dlerror's text and not in the middle of a test. The path is built by literal concatenation,
    // so the macro must expand to a string literal.
    handle_ = dlopen(ZENTRO_PROGRAM_DIR "/libVoxa100.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    encoder_ = reinterpret_cast<EntryFn>(dlsym(handle_, "Encoder"));
    decoder_ = reinterpret_cast<EntryFn>(dlsym(handle_, "Decoder"));
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  // A fatal failure in SetUpTestSuite only leaves that function, and dlsym results are not checked
  // there. A null pointer is caught here, before a test body can call through it.
  void SetUp() override {
    ASSERT_NE(encoder_, nullptr);
    ASSERT_NE(decoder_, nullptr);
  }

  // The strings are taken by value and outlive the call, which keeps the c_str() pointers in argv
  // valid. The argument count is simply the length of the list, so a shorter or longer list tests
  // the count check. No null pointer ends argv.
  static int Call(EntryFn fn, std::vector<std::string> args, int* status = nullptr) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return fn(static_cast<int>(argv.size()), argv.data(), status, nullptr, nullptr, nullptr);
  }
  static int Encode(const std::string& bits, const std::string& in, const std::string& out,
                    int* status = nullptr) {
    return Call(encoder_, {"Encode", bits, in, out}, status);
  }
  static int Decode(const std::string& bits, const std::string& in, const std::string& out, int rate,
                    int* status = nullptr) {
    return Call(decoder_, {"Decode", bits, in, out, std::to_string(rate)}, status);
  }

  // Speech-like test signal: a voiced sound whose pitch glides between 110
  // and 220 Hz, five harmonics with falling strength, in syllables of
  // 200 ms with rises and falls, and a little noise; peak about -6 dBFS.
  static std::vector<double> Speechlike(int rate, double seconds) {
    const int n = static_cast<int>(rate * seconds);
    std::vector<double> x(static_cast<size_t>(n));
    double phase = 0;
    // The fixed seed makes the noise, and so the measured signal-to-noise ratios, the same on each
    // run.
    std::uint32_t noise = 12345;
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double f0 = 165 + 55 * std::sin(2 * M_PI * 0.7 * t);
      // The phase is summed step by step because the pitch changes: sin(2 * pi * f0 * t) would add
      // the slope of f0 times t to the frequency and leave the intended range.
      phase += 2 * M_PI * f0 / rate;
      double v = 0;
      for (int h = 1; h <= 5; ++h) v += std::sin(h * phase) / h;
      // The squared sine is 0 at both ends of a 200 ms syllable and 1 at 100 ms, so syllables join
      // without a jump.
      const double syllable = std::pow(std::sin(M_PI * std::fmod(t, 0.2) / 0.2), 2);
      noise = noise * 1664525u + 1013904223u;
      // The upper 24 bits are scaled to 0..1 and centred, which gives noise within +-0.005.
      const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.01;
      // The five harmonics sum to at most about 1.58, so the factor 0.3 keeps the peak near 0.48,
      // clear of clipping.
      x[static_cast<size_t>(i)] = 0.3 * syllable * v + hiss;
    }
    return x;
  }

  // Channels beyond the first get copies of the same samples. The ASSERT here only leaves this
  // helper; the calling test runs on and fails at its next step.
  static void WriteWave(const std::string& path, const std::vector<double>& x, int rate, int format,
                        int channels = 1) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<double> frames;
    for (double v : x)
      for (int c = 0; c < channels; ++c) frames.push_back(v);
    // The writef variant counts frames, not single values, so the count is x.size() for stereo
    // too.
    sf_writef_double(f, frames.data(), static_cast<sf_count_t>(x.size()));
    // Closing completes the header and the data on disk, so it must come before the codec reads
    // the file.
    sf_close(f);
  }

  TempDir dir_{"zentro-voxa"};
  static void* handle_;
  static EntryFn encoder_;
  static EntryFn decoder_;
};

void* VoxaCodec::handle_ = nullptr;
EntryFn VoxaCodec::encoder_ = nullptr;
EntryFn VoxaCodec::decoder_ = nullptr;

TEST_F(VoxaCodec, RoundTripKeepsTheSignal) {
  struct Case {
    int rate;
    const char* bits;
    double floorDb;
  } cases[] = {{8000, "-4", 30}, {8000, "-3", 24}, {16000, "-4", 36}, {16000, "-3", 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + c.bits);
    const std::vector<double> x = Speechlike(c.rate, 2.0);
    const std::string in = dir_ / "in.wav", enc = dir_ / "in.enc", out = dir_ / "out.wav";
    WriteWave(in, x, c.rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    int samples = 0;
    ASSERT_EQ(Encode(c.bits, in, enc, &samples), 0);
    EXPECT_EQ(samples, static_cast<int>(x.size()));
    // The digit after the dash is the codeword size: "-4" gives 4.
    const int bits = c.bits[1] - '0';
    // Rounded up to whole bytes: 16000 samples at 3 bits are 48000 bits, or 6000 bytes.
    EXPECT_EQ(std::filesystem::file_size(enc), (x.size() * bits + 7) / 8);
    ASSERT_EQ(Decode(c.bits, enc, out, c.rate), 0);
    int rate = 0;
    const std::vector<double> y = ReadWave(out, &rate);
    EXPECT_EQ(rate, c.rate);
    EXPECT_GE(y.size(), x.size());
    // At most 7 bits of the last byte are spare, room for two more 3-bit codewords, which the
    // decoder cannot tell from real ones.
    EXPECT_LE(y.size(), x.size() + 2);
    const double snr = SnrDb(x, y);
    EXPECT_GE(snr, c.floorDb);
    std::printf("  %d Hz, %s bits: SNR %.1f dB\n", c.rate, c.bits + 1, snr);
  }
}

TEST_F(VoxaCodec, ReadsEverySampleFormat) {
  const std::vector<double> x = Speechlike(8000, 0.5);
  const int formats[] = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32,
                         SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE, SF_FORMAT_ALAW,   SF_FORMAT_ULAW};
  for (int format : formats) {
    SCOPED_TRACE(format);
    const std::string in = dir_ / "f.wav", enc = dir_ / "f.enc", out = dir_ / "f-out.wav";
    WriteWave(in, x, 8000, SF_FORMAT_WAV | format);
    ASSERT_EQ(Encode("-4", in, enc), 0);
    // Two 4-bit codewords fill a byte, and the 4000 samples are even in number, so nothing is
    // rounded: 2000 bytes.
    EXPECT_EQ(std::filesystem::file_size(enc), x.size() / 2);
    ASSERT_EQ(Decode("-4", enc, out, 8000), 0);
    // Unsigned 8-bit samples have a step of 1/128, coarse against the quiet parts of the signal,
    // hence the lower floor.
    EXPECT_GE(SnrDb(x, ReadWave(out)), format == SF_FORMAT_PCM_U8 ? 10 : 15);
  }
  // Floats beyond full scale are clipped, not wrapped.
  std::vector<double> loud(800, 1.7);
  WriteWave(dir_ / "loud.wav", loud, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_EQ(Encode("-4", dir_ / "loud.wav", dir_ / "loud.enc"), 0);
  ASSERT_EQ(Decode("-4", dir_ / "loud.enc", dir_ / "loud-out.wav", 8000), 0);
  const std::vector<double> y = ReadWave(dir_ / "loud-out.wav");
  ASSERT_EQ(y.size(), 800u);
  // A wrapped 16-bit value of 1.7 would come out near -0.3. The last sample is tested because the
  // adaptive quantizer needs some samples to climb to a sudden loud level.
  EXPECT_GT(y.back(), 0.8);
}

// No sample is lost when the codewords do not fill the last byte.
TEST_F(VoxaCodec, TheLastByteIsCompleted) {
  // Nine samples at 3 bits take 27 bits, so 4 bytes; their 32 bits hold ten whole codewords, and
  // ten samples are decoded.
  struct Case {
    int samples;
    const char* bits;
    std::uintmax_t bytes;
    size_t decoded;
  } cases[] = {{0, "-4", 0, 0}, {3, "-4", 2, 4},  {4, "-4", 2, 4},
               {8, "-3", 3, 8}, {9, "-3", 4, 10}, {10, "-3", 4, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.samples) + c.bits);
    std::vector<double> x(static_cast<size_t>(c.samples), 0.25);
    WriteWave(dir_ / "s.wav", x, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Starting at -1 shows that the encoder really stores a count, even the 0 of the empty file.
    int status = -1;
    ASSERT_EQ(Encode(c.bits, dir_ / "s.wav", dir_ / "s.enc", &status), 0);
    EXPECT_EQ(status, c.samples);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "s.enc"), c.bytes);
    ASSERT_EQ(Decode(c.bits, dir_ / "s.enc", dir_ / "s-out.wav", 8000, &status), 0);
    EXPECT_EQ(ReadWave(dir_ / "s-out.wav").size(), c.decoded);
  }
}

TEST_F(VoxaCodec, FailuresHaveTheirCodesAndLeaveNoOutput) {
  const std::vector<double> x = Speechlike(8000, 0.1);
  const std::string mono = dir_ / "mono.wav", stereo = dir_ / "stereo.wav", text = dir_ / "text.wav";
  WriteWave(mono, x, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  WriteWave(stereo, x, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2);
  testsupport::WriteBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
  // A valid encoded file lets the decoder cases fail for the reason they name and not for their
  // input.
  ASSERT_EQ(Encode("-4", mono, dir_ / "mono.enc"), 0);
  // No case may create this path, as its absence is checked after each one.
  const std::string out = dir_ / "out";
  // The expected codes group by cause: 1 for arguments, 2 for an input that cannot be read as
  // needed, 3 for stereo, 4 for an output that cannot be written.
  struct Case {
    const char* what;
    EntryFn* fn;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"three arguments", &encoder_, {"Encode", "-4", mono}, 1},
      {"first string", &encoder_, {"Decode", "-4", mono, out}, 1},
      {"bits", &encoder_, {"Encode", "-5", mono, out}, 1},
      {"bits without dash", &encoder_, {"Encode", "4", mono, out}, 1},
      {"output is the input", &encoder_, {"Encode", "-4", mono, mono}, 1},
      {"missing input", &encoder_, {"Encode", "-4", dir_ / "missing.wav", out}, 2},
      {"not a wave file", &encoder_, {"Encode", "-4", text, out}, 2},
      {"a folder", &encoder_, {"Encode", "-4", dir_.path(), out}, 2},
      {"stereo", &encoder_, {"Encode", "-4", stereo, out}, 3},
      {"output folder missing", &encoder_, {"Encode", "-3", mono, dir_ / "no/x.enc"}, 4},
      {"output is a folder", &encoder_, {"Encode", "-3", mono, dir_.path()}, 4},
      {"decoder: first string", &decoder_, {"Encode", "-4", dir_ / "mono.enc", out}, 1},
      {"decoder: rate", &decoder_, {"Decode", "-4", dir_ / "mono.enc", out, "0"}, 1},
      {"decoder: rate text", &decoder_, {"Decode", "-4", dir_ / "mono.enc", out, "8k"}, 1},
      {"decoder: six arguments", &decoder_, {"Decode", "-4", dir_ / "mono.enc", out, "8000", "x"}, 1},
      {"decoder: missing input", &decoder_, {"Decode", "-4", dir_ / "missing.enc", out}, 2},
      {"decoder: output folder missing",
       &decoder_,
       {"Decode", "-4", dir_ / "mono.enc", dir_ / "no/x.wav"},
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Call(*c.fn, c.args), c.code);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // The input survives a refused call that names it as the output.
  EXPECT_EQ(ReadWave(mono).size(), x.size());
  // A four-argument Decoder call records 8000 Hz.
  ASSERT_EQ(Call(decoder_, {"Decode", "-4", dir_ / "mono.enc", dir_ / "d.wav"}), 0);
  int rate = 0;
  ReadWave(dir_ / "d.wav", &rate);
  EXPECT_EQ(rate, 8000);
}

}  // namespace
