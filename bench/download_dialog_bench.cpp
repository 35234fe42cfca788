// The download status dialog must not slow the transfer: a 64 MiB image
// sent to the simulated device (edog-sim through libZorvexUSB.so) through
// the dialog CUsbDwn, run modally with Qt offscreen, against the headless
// engine (zlink::RunUsbDownload, no reporter) on the same image, in the same
// run. Each round runs both, in turns (the order alternates), so a change
// of machine load hits both alike. Each side is timed whole, as the user
// waits for it: loading the image, PIPE00, the handshake, the transfer until
// the device has taken every byte (and, for the dialog, its closing).
//
// Printed at the end: the median rate of each and dialog / headless, the
// median of the rounds' ratios (goal: at least 0.8), with the same for the
// transfer alone as the engine measures it (UsbTransferResult::elapsedMs).
//
//   QT_QPA_PLATFORM=offscreen build/bench/download_dialog_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/usb_device_env.h"
#include "link/gui/download_status_dialog.h"
#include "link/usb_access.h"
#include "link/usb_download.h"
#include "tests/support/qt_app.h"

namespace {

using Clock = std::chrono::steady_clock;
using usbbench::kPayload;
using usbbench::Median;
using usbbench::MedianRatio;
using usbbench::Rate;

struct Env : usbbench::DeviceEnv {
  Env() : DeviceEnv("zentro-dialog-bench", "edogsoftware.hdr", 4711) {
    qttest::App();
    g_nDeviceVariant = 3;
  }
};

struct Sample {
  double seconds = 0;     // the whole download
  double transferMs = 0;  // the transfer as the engine measured it
};

constexpr const char* kNotThrough = "a download did not go through";

// One download through the engine alone; an error text, empty when it went
// well.
std::string Headless(Env& env, Sample* out) {
  const size_t from = env.sim.ReadEvents().size();
  platform::Text error;
  zlink::UsbTransferResult result;
  const auto t0 = Clock::now();
  const bool passed = zlink::RunUsbDownload(env.image, 3, nullptr, &error, &result);
  const auto t1 = Clock::now();
  if (!passed || !env.Stored(from)) return kNotThrough;
  out->seconds = std::chrono::duration<double>(t1 - t0).count();
  out->transferMs = result.elapsedMs;
  return "";
}

// One download through the dialog, which closes itself at the end; an
// error text, empty when it went well.
std::string ThroughDialog(Env& env, Sample* out) {
  const size_t from = env.sim.ReadEvents().size();
  const auto t0 = Clock::now();
  CUsbDwn dlg(env.image, "软件文件");
  dlg.DoModal();
  const auto t1 = Clock::now();
  if (!dlg.Succeeded() || !env.Stored(from)) return kNotThrough;
  out->seconds = std::chrono::duration<double>(t1 - t0).count();
  out->transferMs = dlg.TransferResult().elapsedMs;
  return "";
}

struct Summary {
  double headless = 0, dialog = 0;                  // bytes/s, whole download
  double headlessTransfer = 0, dialogTransfer = 0;  // bytes/s, transfer alone
  double ratio = 0, transferRatio = 0;              // median of the rounds' ratios
  int rounds = 0;
} g_summary;

void BM_DialogAgainstHeadless(benchmark::State& state) {
  static Env env;
  if (!env.ok) {
    state.SkipWithError(env.error.c_str());
    return;
  }
  std::vector<double> headless, dialog, headlessTransfer, dialogTransfer;
  int round = 0;
  for (auto _ : state) {
    Sample h, d;
    const std::string error = usbbench::InTurn(
        round++, [&] { return Headless(env, &h); }, [&] { return ThroughDialog(env, &d); });
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(d.seconds);
    headless.push_back(h.seconds);
    dialog.push_back(d.seconds);
    headlessTransfer.push_back(h.transferMs / 1000.0);
    dialogTransfer.push_back(d.transferMs / 1000.0);
  }
  g_summary.rounds = round;
  g_summary.headless = Rate(Median(headless));
  g_summary.dialog = Rate(Median(dialog));
  g_summary.headlessTransfer = Rate(Median(headlessTransfer));
  g_summary.dialogTransfer = Rate(Median(dialogTransfer));
  g_summary.ratio = MedianRatio(headless, dialog);
  g_summary.transferRatio = MedianRatio(headlessTransfer, dialogTransfer);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
  state.counters["headless_MiB_s"] = g_summary.headless / (1 << 20);
  state.counters["dialog_MiB_s"] = g_summary.dialog / (1 << 20);
  state.counters["ratio"] = g_summary.ratio;
}

BENCHMARK(BM_DialogAgainstHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  const Summary& s = g_summary;
  if (s.headless > 0 && s.dialog > 0) {
    std::printf("\n64 MiB image, %d rounds (medians; the ratio is the median of the rounds' ratios):\n",
                s.rounds);
    std::printf("  whole download: dialog %.1f MiB/s, headless %.1f MiB/s: ratio %.3f (goal >= 0.8)\n",
                s.dialog / (1 << 20), s.headless / (1 << 20), s.ratio);
    if (s.headlessTransfer > 0 && s.dialogTransfer > 0)
      std::printf("  transfer alone: dialog %.1f MiB/s, headless %.1f MiB/s: ratio %.3f\n",
                  s.dialogTransfer / (1 << 20), s.headlessTransfer / (1 << 20), s.transferRatio);
  }
  benchmark::Shutdown();
  return 0;
}
