/*
 * Updates one device after another: it unpacks the package once, then waits for a device, runs the
 * update, reports the result and waits for the device to go. The host supplies the selected
 * images, presence, waits and stop requests, and is told of each step. A failed unpacking ends the
 * station before any device.
 */
#include "app/update_station.h"

#include <algorithm>

namespace app {

namespace {

// The numbers must keep the order of the run's steps, as the same index is used for wanted and for
// the step results.
int SelectedNow(UpdateRunHost& host, int step) {
  switch (step) {
    case 0: return host.VoiceSelected();
    case 1: return host.DataSelected();
    default: return host.SoftwareSelected();
  }
}

// Waits until the presence poll finds the device present (or absent), looking
// every period ms. False when the host asked to stop first.
bool WaitForPresence(StationHost& host, bool present, DWORD period) {
  for (;;) {
    if (host.StopRequested()) return false;
    if (host.UsbPresent() == present) return true;
    for (DWORD waited = 0; waited < period;) {
      // Waits in slices so that a stop is noticed soon: a period of 250 checked every 100 would
      // wait 100, 100 and 50.
      const DWORD slice = std::min(kStationStopCheckMs, period - waited);
      host.Wait(slice);
      waited += slice;
      if (host.StopRequested()) return false;
    }
  }
}

}  // namespace

StationReport RunStation(StationHost& host, int count) {
  StationReport report;
  UpdateRun run(host);
  report.outcome = run.Unpack();
  if (report.outcome != RunOutcome::kCompleted) return report;

  for (int number = 1; count <= 0 || number <= count; ++number) {
    host.WaitingForDevice(number);
    if (!WaitForPresence(host, true, kStationPollAbsentMs)) {
      report.stopped = true;
      break;
    }
    host.DeviceArrived(number);

    DeviceReport device;
    device.number = number;
    device.started = std::time(nullptr);
    const DWORD start = host.Ticks();
    for (int i = 0; i < kImageStepCount; ++i) device.wanted[i] = SelectedNow(host, i) != 0;
    device.run = run.UpdateDevice(UpdateRun::Images::kKeep);
    device.elapsedMs = host.Ticks() - start;
    // A run the user stopped after its last image counts by what it sent.
    bool passed = device.run.outcome == RunOutcome::kCompleted || device.run.outcome == RunOutcome::kStopped;
    bool any = false;
    for (int i = 0; i < kImageStepCount; ++i) {
      if (!device.wanted[i]) continue;
      any = true;
      if (device.run.steps[i] != StepResult::kPassed) passed = false;
    }
    // With no image wanted nothing was sent, and the device counts as failed.
    device.passed = passed && any;
    if (device.passed) {
      ++report.passed;
    } else {
      ++report.failed;
    }
    host.DeviceDone(device);

    if (device.run.outcome == RunOutcome::kStopped || host.StopRequested()) {
      report.stopped = true;
      break;
    }
    // The last of a fixed number ends the station without a wait for its unplugging; a count of 0
    // or less goes on until stopped.
    if (count > 0 && number >= count) break;

    host.WaitingForUnplug(number);
    if (!WaitForPresence(host, false, kStationPollPresentMs)) {
      report.stopped = true;
      break;
    }
    host.DeviceLeft(number);
  }
  return report;
}

}  // namespace app
