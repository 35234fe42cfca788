// USB download throughput of a 64 MiB image against plain writes of the
// same bytes, in the same run, both through libZorvexUSB.so (the same
// handle, with its send buffer of about one write in flight) to the
// simulated device (edog-sim), which does the same work for both.
//
// The comparison (goal: UsbDownload / PlainWrites at least 0.8):
//   PlainWrites  after the device handshake, the 20-byte header and the
//                payload in 2048-byte blocking writes, then a wait until the
//                handle's send queue is empty (the device has taken every
//                byte); the device stores the image.
//   UsbDownload  after the device handshake, the transfer engine
//                (zlink::UsbTransfer) on the same image: the same writes,
//                the same end; the device stores the image.
// Each round runs both, in turns (the order alternates), so a change of
// machine load hits both alike; the figure is the median of the rounds'
// ratios. Timed: the first write to the end. Loading the image and the
// handshake are reported apart, with the peak memory of the download (the
// whole image is held in memory by design).
//
// Into the simulator's raw sink (it counts the bytes and stores nothing, no
// handshake), the same comparison without the device's storing, in turns
// as well: the payload in 2048-byte blocking writes against the transfer
// engine on the image, each until the device has counted every byte.
//
//   build/bench/usb_bench
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/usb_device_env.h"
#include "link/usb_access.h"
#include "link/usb_download.h"

namespace {

using Clock = std::chrono::steady_clock;
using usbbench::kPayload;
using usbbench::Median;
using usbbench::MedianRatio;
using usbbench::Rate;
constexpr DWORD kChunk = 2048;

struct Env : usbbench::DeviceEnv {
  Env() : DeviceEnv("zentro-usb-bench", "image.hdr", 12345) { platform::IgnoreSigpipe(); }
  // The simulator's count of raw bytes (status), or -1.
  long long RawBytes() {
    auto st = sim.StatusEvent();
    return st ? st->Int("raw_bytes") : -1;
  }
  // Waits (at most 30 s) until the simulator has counted `expected` raw
  // bytes; true when the count is exactly that.
  bool WaitForRawBytes(long long expected) {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (RawBytes() < expected && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return RawBytes() == expected;
  }
};

// The shared set-up, or null once the benchmark is marked skipped.
Env* ReadyEnv(benchmark::State& state) {
  static Env env;
  if (env.ok) return &env;
  state.SkipWithError(env.error.c_str());
  return nullptr;
}

long StatusKiB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long value = -1;
  size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      value = std::strtol(line + n + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return value;
}

// Starts a new high-water mark of the resident set (Linux: clear_refs 5).
void ResetPeakRss() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

HANDLE OpenPipe00() {
  zlink::UsbLibrary lib;
  return lib.OpenFile(zlink::kPipeOut);
}

struct Figures {
  double download = 0, plain = 0;       // bytes/s, into the storing device
  double engineRaw = 0, rawSocket = 0;  // bytes/s, into the raw sink
  double ratio = 0, rawRatio = 0;       // median of the rounds' ratios
  double loadMs = 0, handshakeMs = 0;
  long peakRssKiB = 0, baseRssKiB = 0;
  int rounds = 0, rawRounds = 0;
} g_figures;

// Waits until the handle's send queue is empty (the device has taken every
// byte), looking every 2 ms as the transfer engine does; bounded by 30 s.
bool WaitUntilTaken(HANDLE pipe) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (;;) {
    int queued = 0;
    if (::ioctl(static_cast<int>(pipe), TIOCOUTQ, &queued) != 0) return false;
    if (queued <= 0) return true;
    if (Clock::now() > deadline) return false;
    pollfd p{static_cast<int>(pipe), POLLRDHUP, 0};
    ::poll(&p, 1, 2);
  }
}

// Opens PIPE00 and runs the device handshake (timed into *ms).
HANDLE Handshake(double* ms) {
  const auto t0 = Clock::now();
  HANDLE pipe = OpenPipe00();
  if (pipe != INVALID_HANDLE_VALUE && !zlink::DeviceHandshake(pipe, 3)) {
    CloseHandle(pipe);
    pipe = INVALID_HANDLE_VALUE;
  }
  *ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  return pipe;
}

// One image through plain writes; *seconds from the first write to the end.
// The image is loaded first, untimed, and freed at the end.
std::string PlainWrites(Env& env, double* seconds) {
  const size_t from = env.sim.ReadEvents().size();
  zlink::ImageBytes image;
  platform::Text error;
  if (zlink::LoadUsbImage(env.image, &image, &error) != zlink::ImageLoad::kOk) return error.source;
  double handshakeMs = 0;
  HANDLE pipe = Handshake(&handshakeMs);
  if (pipe == INVALID_HANDLE_VALUE) return "the handshake did not pass";
  const auto t0 = Clock::now();
  DWORD written = 0;
  bool ok = WriteFile(pipe, image.data(), zlink::kUsbHeaderWriteSize, &written) &&
            written == zlink::kUsbHeaderWriteSize;
  for (size_t off = zlink::kHeaderBlockSize; ok && off < image.size(); off += kChunk) {
    const DWORD n = static_cast<DWORD>(std::min<size_t>(kChunk, image.size() - off));
    ok = WriteFile(pipe, image.data() + off, n, &written) && written == n;
  }
  ok = ok && WaitUntilTaken(pipe);
  *seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  CloseHandle(pipe);
  if (!ok || !env.Stored(from)) return "the plain writes did not go through";
  return "";
}

// One image through the transfer engine; *seconds from the first write to
// the end.
std::string Download(Env& env, double* seconds, double* loadMs, double* handshakeMs) {
  const size_t from = env.sim.ReadEvents().size();
  g_figures.baseRssKiB = StatusKiB("VmRSS");
  ResetPeakRss();
  const auto l0 = Clock::now();
  zlink::ImageBytes image;
  platform::Text error;
  if (zlink::LoadUsbImage(env.image, &image, &error) != zlink::ImageLoad::kOk) return error.source;
  *loadMs = std::chrono::duration<double, std::milli>(Clock::now() - l0).count();
  HANDLE pipe = Handshake(handshakeMs);
  if (pipe == INVALID_HANDLE_VALUE) return "the handshake did not pass";
  const auto t0 = Clock::now();
  const zlink::UsbTransferResult result = zlink::UsbTransfer(pipe, std::move(image), nullptr);
  *seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  g_figures.peakRssKiB = std::max(g_figures.peakRssKiB, StatusKiB("VmHWM"));
  if (!result.Complete() || !env.Stored(from)) return "the download did not go through";
  return "";
}

// The USB download against plain writes, both into the storing device.
void BM_UsbDownloadAgainstPlainWrites(benchmark::State& state) {
  Env* env = ReadyEnv(state);
  if (!env) return;
  std::vector<double> download, plain, load, handshake;
  int round = 0;
  for (auto _ : state) {
    double d = 0, p = 0, l = 0, h = 0;
    const std::string e = usbbench::InTurn(
        round++, [&] { return PlainWrites(*env, &p); }, [&] { return Download(*env, &d, &l, &h); });
    if (!e.empty()) {
      state.SkipWithError(e.c_str());
      return;
    }
    state.SetIterationTime(d);
    download.push_back(d);
    plain.push_back(p);
    load.push_back(l);
    handshake.push_back(h);
  }
  g_figures.rounds = round;
  g_figures.download = Rate(Median(download));
  g_figures.plain = Rate(Median(plain));
  g_figures.ratio = MedianRatio(plain, download);
  g_figures.loadMs = Median(load);
  g_figures.handshakeMs = Median(handshake);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
  state.counters["download_MiB_s"] = g_figures.download / (1 << 20);
  state.counters["plain_MiB_s"] = g_figures.plain / (1 << 20);
  state.counters["ratio"] = g_figures.ratio;
}

// One send into the simulator's raw sink, timed until the device has
// counted `expected` more bytes. Returns an error text, empty when all went
// well.
std::string IntoRawSink(Env& env, long long expected, const std::function<std::string()>& send,
                        double* seconds) {
  const long long before = env.RawBytes();
  const auto t0 = Clock::now();
  std::string error = send();
  if (error.empty() && !env.WaitForRawBytes(before + expected)) error = "the device did not count every byte";
  *seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return error;
}

// The transfer engine against plain writes of the payload, into the raw
// sink (no handshake: the raw sink takes PIPE00 data from the start).
void BM_TransferAgainstPlainWritesIntoRawSink(benchmark::State& state) {
  Env* env = ReadyEnv(state);
  if (!env) return;
  std::vector<std::uint8_t> payload(kPayload, 0x5A);
  auto plain = [&]() -> std::string {
    HANDLE pipe = OpenPipe00();
    if (pipe == INVALID_HANDLE_VALUE) return "PIPE00 did not open";
    bool ok = true;
    for (size_t off = 0; off < kPayload && ok; off += kChunk) {
      DWORD written = 0;
      ok = WriteFile(pipe, payload.data() + off, kChunk, &written) && written == kChunk;
    }
    CloseHandle(pipe);
    return ok ? "" : "a write failed";
  };
  zlink::ImageBytes image;
  auto engine = [&]() -> std::string {
    HANDLE pipe = OpenPipe00();
    zlink::UsbTransferResult result = zlink::UsbTransfer(pipe, std::move(image), nullptr);
    return result.Complete() ? "" : "the transfer did not go through";
  };
  env->sim.SetRawSink(true);
  std::vector<double> engineTimes, plainTimes;
  int round = 0;
  for (auto _ : state) {
    platform::Text loadError;
    if (zlink::LoadUsbImage(env->image, &image, &loadError) != zlink::ImageLoad::kOk) {
      state.SkipWithError(loadError.source.c_str());
      break;
    }
    const long long engineBytes = static_cast<long long>(kPayload) + zlink::kUsbHeaderWriteSize;
    double e = 0, p = 0;
    const std::string error = usbbench::InTurn(
        round++, [&] { return IntoRawSink(*env, static_cast<long long>(kPayload), plain, &p); },
        [&] { return IntoRawSink(*env, engineBytes, engine, &e); });
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(e);
    engineTimes.push_back(e);
    plainTimes.push_back(p);
  }
  env->sim.SetRawSink(false);
  g_figures.engineRaw = Rate(Median(engineTimes));
  g_figures.rawSocket = Rate(Median(plainTimes));
  g_figures.rawRatio = MedianRatio(plainTimes, engineTimes);
  g_figures.rawRounds = round;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
  state.counters["ratio"] = g_figures.rawRatio;
}

BENCHMARK(BM_UsbDownloadAgainstPlainWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_TransferAgainstPlainWritesIntoRawSink)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  const Figures& f = g_figures;
  if (f.download > 0 && f.plain > 0) {
    std::printf(
        "\n64 MiB image into the storing device, %d rounds (medians; the ratio is the median of\n"
        "the rounds' ratios):\n",
        f.rounds);
    std::printf("  USB download %.1f MiB/s, plain writes %.1f MiB/s: ratio %.3f (goal >= 0.8)\n",
                f.download / (1 << 20), f.plain / (1 << 20), f.ratio);
    std::printf("  loading the image beforehand %.1f ms, PIPE00 and the handshake %.1f ms\n", f.loadMs,
                f.handshakeMs);
    std::printf("  peak resident memory during the download: %.1f MiB (%.1f MiB before it; image %zu MiB)\n",
                static_cast<double>(f.peakRssKiB) / 1024.0, static_cast<double>(f.baseRssKiB) / 1024.0,
                kPayload >> 20);
  }
  if (f.engineRaw > 0 && f.rawSocket > 0)
    std::printf(
        "Into the raw sink (counts, stores nothing), %d rounds:\n"
        "  transfer engine %.1f MiB/s, plain writes %.1f MiB/s: ratio %.3f\n",
        f.rawRounds, f.engineRaw / (1 << 20), f.rawSocket / (1 << 20), f.rawRatio);
  benchmark::Shutdown();
  return 0;
}
