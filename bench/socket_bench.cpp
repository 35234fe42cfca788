// Raw throughput of the USB socket path: 64 MiB written to PIPE00 through
// libZorvexUSB.so (loaded from the program folder) in 2048-byte and in
// 4096-byte writes, with no protocol, to edog-sim counting them in its raw
// sink mode. The time runs until the device has counted every byte (asked
// over the control socket), so bytes still in the socket buffer do not
// flatter the figure. (usb_bench measures its own plain writes beside the
// download, in the same run.)
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "sim/sim_process.h"

namespace {

constexpr std::int64_t kTotal = 64ll << 20;

struct Env {
  sim::SimProcess sim{ZENTRO_PROGRAM_DIR};
  void* lib = nullptr;
  std::intptr_t (*openFile)(const char*) = nullptr;
  bool ok = false;

  Env() {
    ::signal(SIGPIPE, SIG_IGN);
    std::string error;
    if (!sim.Start({"--raw-sink", "--no-serial"}, &error)) {
      std::fprintf(stderr, "socket_bench: %s\n", error.c_str());
      return;
    }
    sim.ApplyEnvironment();
    lib = ::dlopen(ZENTRO_PROGRAM_DIR "/libZorvexUSB.so", RTLD_NOW);
    if (!lib) return;
    openFile = reinterpret_cast<std::intptr_t (*)(const char*)>(::dlsym(lib, "open_file"));
    ok = openFile != nullptr;
  }
  ~Env() {
    if (lib) ::dlclose(lib);
  }
  long long RawBytes() {
    auto st = sim.StatusEvent();
    return st ? st->Int("raw_bytes") : -1;
  }
};

Env& TheEnv() {
  static Env env;
  return env;
}

void BM_RawSocket(benchmark::State& state) {
  Env& env = TheEnv();
  if (!env.ok) {
    state.SkipWithError("edog-sim or libZorvexUSB.so not available");
    return;
  }
  const std::size_t chunk = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> data(chunk);
  for (std::size_t i = 0; i < chunk; ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);

  for (auto _ : state) {
    const long long before = env.RawBytes();
    const auto start = std::chrono::steady_clock::now();
    const int fd = static_cast<int>(env.openFile("PIPE00"));
    if (fd < 0) {
      state.SkipWithError("PIPE00 did not open");
      return;
    }
    std::int64_t sent = 0;
    while (sent < kTotal) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(chunk, kTotal - sent));
      const ssize_t w = ::write(fd, data.data(), n);
      if (w != static_cast<ssize_t>(n)) {
        ::close(fd);
        state.SkipWithError("write failed");
        return;
      }
      sent += w;
    }
    ::close(fd);
    // Until the device has it all (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (env.RawBytes() - before < kTotal) {
      if (std::chrono::steady_clock::now() > deadline) {
        state.SkipWithError("the device did not count every byte");
        return;
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}

BENCHMARK(BM_RawSocket)->Arg(2048)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
