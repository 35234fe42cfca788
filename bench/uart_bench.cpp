// UART download throughput on a line paced like a real one.
//
// edog-sim plays the device on a pseudo-terminal and paces it to 115200 bit/s
// (10 bits a byte: 11,520 bytes/s). Two figures for the same image (1 MiB
// by default; ZENTRO_UART_BENCH_BYTES=N changes it):
//   UartDownload  zentro's download through the serial port object, start to
//                 end: "upgrade", 'C', the fixed pauses of the protocol
//                 (100 + 700 ms before the first packet, 500 ms before 'q'),
//                 every packet and its ACK.
//   SxStandard    lrzsz `sx -k` (XMODEM-1K) into the simulator's standard
//                 XMODEM-1K receiver on the same kind of line, start to end.
// Counters: payload_Bps (image bytes / wall time) and of_line_limit
// (payload_Bps / 11,520); for zentro also of_line_limit_without_fixed_pauses
// (the time less the protocol's prescribed pauses, 1.3 s + 1 ms a packet).
// Each runs once (about 90 s each for 1 MiB).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "link/uart_download.h"
#include "platform/win.h"
#include "sim/sim_process.h"
#include "tests/support/files.h"

namespace {

constexpr double kLineBytesPerSecond = 115200.0 / 10.0;

size_t ImageBytes() {
  const char* v = std::getenv("ZENTRO_UART_BENCH_BYTES");
  if (v && *v) return static_cast<size_t>(std::strtoull(v, nullptr, 10));
  return 1u << 20;
}

std::string MakeImage(const std::string& dir, size_t n) {
  return testsupport::WriteFileIn(dir, "image.bin", testsupport::RandomBytes(n, 12345));
}

void Report(benchmark::State& state, size_t bytes, double seconds) {
  state.SetIterationTime(seconds);
  double bps = seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
  state.counters["payload_Bps"] = bps;
  state.counters["of_line_limit"] = bps / kLineBytesPerSecond;
  state.counters["seconds"] = seconds;
}

// The device protocol's own fixed pauses: 100 + 700 ms before the first
// packet, 1 ms before each packet, 500 ms before 'q'.
double FixedPauseSeconds(size_t bytes) { return 1.3 + 0.001 * static_cast<double>((bytes + 1023) / 1024); }

// The stored image must hold the whole payload, or the figure means nothing.
bool StoredWhole(const sim::SimProcess& device, size_t bytes) {
  auto ev = device.WaitForEvent("image_stored", 20000);
  return ev && static_cast<size_t>(ev->Int("bytes", 0)) >= bytes;
}

void BM_UartDownload(benchmark::State& state) {
  platform::IgnoreSigpipe();
  const size_t bytes = ImageBytes();
  for (auto _ : state) {
    testsupport::TempDir dir("zentro-uart-bench");
    sim::SimProcess device(ZENTRO_PROGRAM_DIR);
    std::string startError;
    if (!device.Start({"--baud", "115200"}, &startError)) {
      state.SkipWithError(("edog-sim: " + startError).c_str());
      return;
    }
    platform::Text error;
    device.ApplyEnvironment();
    std::string image = MakeImage(dir.path(), bytes);
    auto t0 = std::chrono::steady_clock::now();
    bool ok = zlink::SendImageOverUart(device.ComPortNumber(), 115200, image, nullptr, &error);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok || !StoredWhole(device, bytes)) {
      state.SkipWithError(("download failed: " + error.source).c_str());
      return;
    }
    Report(state, bytes, seconds);
    // The same without the pauses the device protocol prescribes.
    const double rest = seconds - FixedPauseSeconds(bytes);
    state.counters["of_line_limit_without_fixed_pauses"] =
        rest > 0 ? static_cast<double>(bytes) / rest / kLineBytesPerSecond : 0.0;
  }
}

// Runs `sx -k image` with stdin and stdout on the line; bounded.
bool RunSx(const std::string& device, const std::string& image, const std::string& logPath,
           int timeoutSeconds, std::string* error) {
  pid_t pid = fork();
  if (pid < 0) {
    *error = "fork failed";
    return false;
  }
  if (pid == 0) {
    int in = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0) _exit(126);
    dup2(in, 0);
    dup2(in, 1);
    if (log >= 0) dup2(log, 2);
    execlp("sx", "sx", "-k", image.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      *error = "sx did not finish in time";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "sx not found (lrzsz)" : "sx failed";
    return false;
  }
  return true;
}

void BM_SxStandard(benchmark::State& state) {
  const size_t bytes = ImageBytes();
  for (auto _ : state) {
    testsupport::TempDir dir("zentro-uart-bench");
    sim::SimProcess device(ZENTRO_PROGRAM_DIR);
    std::string error;
    if (!device.Start({"--baud", "115200", "--standard-xmodem"}, &error)) {
      state.SkipWithError(("edog-sim: " + error).c_str());
      return;
    }
    std::string image = MakeImage(dir.path(), bytes);
    const int limit = static_cast<int>(bytes / 5000) + 60;
    auto t0 = std::chrono::steady_clock::now();
    bool ok = RunSx(device.SerialDevice(), image, dir.path() + "/sx.log", limit, &error);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok || !StoredWhole(device, bytes)) {
      state.SkipWithError(("sx: " + error).c_str());
      return;
    }
    Report(state, bytes, seconds);
  }
}

}  // namespace

BENCHMARK(BM_UartDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SxStandard)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
