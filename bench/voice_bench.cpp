// The voice encoder library (libVoxa100.so of the program folder) on speech
// made by espeak-ng, resampled by sox to 8 and 16 kHz:
//
//   BM_Encode/<rate>/<bits>   audio_s_per_s: seconds of audio encoded per
//                             second (goal: at least 200)
//   BM_Quality/<rate>         snr_g726_4, snr_g726_3: SNR in dB of
//                             decode(encode(x)) against x; snr_ima: the same
//                             for sox's IMA ADPCM (-e ima-adpcm, 4 bits), in
//                             the same run; margin_4 = snr_g726_4 - snr_ima
//                             (goal: >= 0), margin_3 = snr_g726_3 - snr_ima
//                             (goal: >= -6)
//
// espeak-ng and sox must be installed (scripts/deps.sh installs them).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/tools/sound_compare.h"

namespace {

using voicetest::ReadWave;
using voicetest::SnrDb;

using EntryFn = int (*)(int, const char* const*, int*, void*, void*, void*);

// Some minutes of prompts of the kind the device speaks, in Mandarin and
// English.
const char* const kPrompts[] = {
    "前方五百米有测速照相，限速六十公里。",
    "您已超速，请减速慢行。",
    "前方路口有闯红灯拍照，请注意。",
    "进入区间测速路段，区间限速一百公里。",
    "Speed camera ahead. The speed limit is eighty kilometres per hour.",
    "You are over the speed limit. Please slow down.",
    "Red light camera at the next junction.",
    "GPS signal found. Drive safely.",
};

// Runs a program found in PATH to its end (bounded); true when it exits 0.
bool Run(const std::string& name, const std::vector<std::string>& args) {
  return testsupport::RunProgram(testsupport::FindProgram(name), args).status == 0;
}

// The speech files and the library, made once.
struct Fixture {
  testsupport::TempDir dir{"zentro-voice-bench"};
  std::string error;
  EntryFn encoder = nullptr, decoder = nullptr;
  double seconds8 = 0, seconds16 = 0;

  Fixture() {
    void* lib = dlopen(ZENTRO_PROGRAM_DIR "/libVoxa100.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      error = std::string("cannot load libVoxa100.so: ") + dlerror();
      return;
    }
    encoder = reinterpret_cast<EntryFn>(dlsym(lib, "Encoder"));
    decoder = reinterpret_cast<EntryFn>(dlsym(lib, "Decoder"));
    std::vector<std::string> parts;
    int k = 0;
    for (const char* text : kPrompts) {
      const bool mandarin = static_cast<unsigned char>(text[0]) >= 0x80;
      const std::string out = dir / ("p" + std::to_string(k++) + ".wav");
      if (!Run("espeak-ng", {"-v", mandarin ? "cmn" : "en", "-w", out, text})) {
        error = "espeak-ng failed (is it installed?)";
        return;
      }
      parts.push_back(out);
    }
    for (int rate : {8000, 16000}) {
      std::vector<std::string> args = {"-D"};  // no dither: the same speech each run
      args.insert(args.end(), parts.begin(), parts.end());
      args.insert(args.end(), {"-r", std::to_string(rate), "-b", "16", "-c", "1", Speech(rate)});
      if (!Run("sox", args)) {
        error = "sox failed (is it installed?)";
        return;
      }
    }
    seconds8 = static_cast<double>(ReadWave(Speech(8000)).size()) / 8000;
    seconds16 = static_cast<double>(ReadWave(Speech(16000)).size()) / 16000;
  }
  std::string Speech(int rate) const { return dir / ("speech" + std::to_string(rate) + ".wav"); }
  int Call(EntryFn fn, const char* verb, int bits, const std::string& in, const std::string& out,
           int rate = 0) {
    const std::string b = "-" + std::to_string(bits), r = std::to_string(rate);
    const char* argv[5] = {verb, b.c_str(), in.c_str(), out.c_str(), r.c_str()};
    int status = 0;
    return fn(rate ? 5 : 4, argv, &status, nullptr, nullptr, nullptr);
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_Encode(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  const int rate = static_cast<int>(state.range(0));
  const int bits = static_cast<int>(state.range(1));
  const std::string out = f.dir / "bench.enc";
  for (auto _ : state) {
    if (f.Call(f.encoder, "Encode", bits, f.Speech(rate), out) != 0) {
      state.SkipWithError("Encoder failed");
      return;
    }
  }
  const double seconds = rate == 8000 ? f.seconds8 : f.seconds16;
  state.counters["audio_s"] = seconds;
  state.counters["audio_s_per_s"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Encode)->ArgsProduct({{8000, 16000}, {4, 3}})->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Quality(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  const int rate = static_cast<int>(state.range(0));
  const std::string in = f.Speech(rate);
  double snr4 = 0, snr3 = 0, snrIma = 0;
  for (auto _ : state) {
    const std::vector<double> x = ReadWave(in);
    for (int bits : {4, 3}) {
      const std::string enc = f.dir / "q.enc", dec = f.dir / "q.wav";
      if (f.Call(f.encoder, "Encode", bits, in, enc) != 0 ||
          f.Call(f.decoder, "Decode", bits, enc, dec, rate) != 0) {
        state.SkipWithError("Encoder or Decoder failed");
        return;
      }
      (bits == 4 ? snr4 : snr3) = SnrDb(x, ReadWave(dec));
    }
    const std::string ima = f.dir / "ima.wav", imaDec = f.dir / "ima16.wav";
    if (!Run("sox", {"-D", in, "-e", "ima-adpcm", ima}) ||
        !Run("sox", {"-D", ima, "-e", "signed-integer", "-b", "16", imaDec})) {
      state.SkipWithError("sox IMA ADPCM failed");
      return;
    }
    snrIma = SnrDb(x, ReadWave(imaDec));
  }
  state.counters["snr_g726_4"] = snr4;
  state.counters["snr_g726_3"] = snr3;
  state.counters["snr_ima"] = snrIma;
  state.counters["margin_4"] = snr4 - snrIma;
  state.counters["margin_3"] = snr3 - snrIma;
}
BENCHMARK(BM_Quality)->Arg(8000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
