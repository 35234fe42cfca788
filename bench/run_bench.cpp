// Overhead of an update run beyond its fixed waits and its transfers: three
// 4 MiB images over USB to the simulated device (edog-sim through
// libZorvexUSB.so), the whole run as zentro-tool update does it (unpacking,
// headers, handshakes, image loading, clean-up). Reported as a fraction of
// the run's time:
//   overhead = total - fixed waits (4400 ms) - transfer time (measured
//              inside each USB download)
//   overhead_fraction = overhead / total            (goal: below 0.03)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "link/usb_access.h"
#include "link/usb_download.h"
#include "link/variants.h"
#include "platform/message_loop.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "run/update_run.h"
#include "sim/sim_process.h"
#include "tests/support/files.h"
#include "update/update_package.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers the update run's questions without a window: all three images are selected and USB is
// the only way to the device. It also collects the figures that the overhead is worked out from.
// They start at zero, so each iteration makes a new host.
class BenchHost : public app::UpdateRunHost {
 public:
  std::string package;
  double transferMs = 0;
  // Sum of the waits asked for, not of the time they really took, so any overshoot in pumping
  // messages counts as overhead.
  double waitMs = 0;
  int passed = 0;

  int VoiceSelected() override { return 1; }
  int DataSelected() override { return 1; }
  int SoftwareSelected() override { return 1; }
  bool UsbPresent() override { return zlink::UsbDevicePresent(); }
  bool ComConnected() override { return false; }
  std::string PackagePath() override { return package; }
  void Note(const platform::Text&) override {}
  void AppendStatusLine(const platform::Text&) override {}
  void ShowMessageBox(const platform::Text&) override {}
  void Wait(DWORD ms) override {
    waitMs += ms;
    app::PumpMessages(ms);
  }
  void PostDisableUpdate() override {}
  void EnableUpdate() override {}
  void SetImagePath(app::ImageStep, const std::string&) override {}
  void Reset() override {}
  // Called by the run for an image's download. The transfer's own elapsed time is added to
  // transferMs, so what surrounds the transfer inside this call stays in the overhead.
  bool RunUsbDownload(app::ImageStep, const std::string& path, const platform::Text&) override {
    struct Quiet : zlink::UsbDownloadReporter {
      void Status(int, const std::string&, long) override {}
    } quiet;
    zlink::UsbTransferResult result;
    platform::Text error;
    bool ok = zlink::RunUsbDownload(path, static_cast<unsigned>(g_nDeviceVariant), &quiet, &error, &result);
    transferMs += result.elapsedMs;
    passed += ok;
    return ok;
  }
  // A run that turned to the serial line would get a failure here and leave passed below 3, which
  // makes the benchmark report an error.
  bool RunUartDownload(app::ImageStep, const std::string&) override { return false; }
};

// Builds a 1024-byte header followed by payloadSize bytes that depend only on seed, so every
// benchmark run sends the same data.
std::vector<std::uint8_t> MakeImage(int flash, std::uint32_t payloadSize, unsigned seed) {
  std::vector<std::uint8_t> image(1024 + payloadSize, 0);
  image[0] = '$';
  image[1] = 1;  // USB
  image[2] = static_cast<std::uint8_t>(flash);
  // Both fields are little-endian. A payload of 4193280 bytes (0x3FFC00) gives 00 FC 3F 00 at
  // offset 7, and its 65520 blocks of 64 bytes (0xFFF0) give F0 FF 00 00 at offset 11.
  for (int i = 0; i < 4; ++i) {
    image[7 + i] = static_cast<std::uint8_t>(payloadSize >> (8 * i));
    image[11 + i] = static_cast<std::uint8_t>((payloadSize / 64) >> (8 * i));
  }
  std::uint32_t x = seed;
  for (std::uint32_t i = 0; i < payloadSize; ++i) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    image[1024 + i] = static_cast<std::uint8_t>(x >> 24);
  }
  return image;
}

void BM_UpdateRunOverhead(benchmark::State& state) {
  platform::IgnoreSigpipe();
  platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
  // Any message box is answered at once, so the run can't stop to wait for a user.
  platform::SetMessageBoxHandler([](const platform::MessageBoxRequest&) { return IDOK; });
  std::string error;
  if (!zlink::LoadAndInstallVariantKeys("", &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  sim::SimProcess device(ZENTRO_PROGRAM_DIR);
  if (!device.Start({"--variant", "D"}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  device.ApplyEnvironment();

  testsupport::TempDir workDir("zentro-run-bench");
  if (workDir.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string& work = workDir.path();
  setenv("TMP", work.c_str(), 1);
  // Must be set before the runs: RunUsbDownload hands this variant to each transfer.
  g_nDeviceVariant = 3;
  SelectVariantIdentity(3);
  const std::uint32_t kPayload = 4u << 20;
  // The payload is 1024 bytes short of 4 MiB, so each image with its header is exactly 4 MiB.
  std::vector<update::PackageMember> members = {
      {"edogvoice.hdr", "", MakeImage(2, kPayload - 1024, 1)},
      {"edogmap.hdr", "", MakeImage(3, kPayload - 1024, 2)},
      {"edogsoftware.hdr", "", MakeImage(1, kPayload - 1024, 3)},
  };
  const std::string package = work + "/qdpk.dll";
  if (!update::PackUpdatePackage(package, members, g_abRefIdentity, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }

  platform::PlainMessageLoop loop;
  platform::MessageLoop::SetCurrent(&loop);
  double totalMs = 0, waitsMs = 0, transfersMs = 0;
  int runs = 0;
  bool allPassed = true;
  for (auto _ : state) {
    BenchHost host;
    host.package = package;
    auto start = Clock::now();
    app::RunReport report = app::OnUpdate(host);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Both checks are needed: the report gives the run's own verdict, and the count shows that
    // three USB downloads really succeeded.
    allPassed = allPassed && report.AllPassed() && host.passed == 3;
    totalMs += ms;
    waitsMs += host.waitMs;
    transfersMs += host.transferMs;
    ++runs;
    // Manual timing expects seconds, and ms is in milliseconds.
    state.SetIterationTime(ms / 1000.0);
  }
  // The loop is a local object, so it is taken off as the current one before the function returns.
  platform::MessageLoop::SetCurrent(nullptr);
  unsetenv("TMP");
  if (!allPassed) {
    state.SkipWithError("a run did not pass");
    return;
  }
  // For example, 10000 ms in total with 4400 ms of waits and 5400 ms of transfers leaves 200 ms, a
  // fraction of 0.02.
  const double overhead = totalMs - waitsMs - transfersMs;
  state.counters["total_ms"] = totalMs / runs;
  state.counters["waits_ms"] = waitsMs / runs;
  state.counters["transfer_ms"] = transfersMs / runs;
  state.counters["overhead_ms"] = overhead / runs;
  state.counters["overhead_fraction"] = overhead / totalMs;
  state.SetBytesProcessed(static_cast<int64_t>(runs) * 3 * (kPayload - 1024));
}
BENCHMARK(BM_UpdateRunOverhead)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
