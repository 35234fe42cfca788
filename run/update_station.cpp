#include "run/update_station.h"

#include <algorithm>

#include "run/update_record.h"

namespace app {

namespace {

// Waits until the presence poll finds the device present (or absent), looking
// every period ms. False when the host asked to stop first.
bool WaitForPresence(StationHost& host, bool present, DWORD period) {
  for (;;) {
    if (host.StopRequested()) return false;
    if (host.UsbPresent() == present) return true;
    for (DWORD waited = 0; waited < period;) {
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
  // A station that could not start: one record says why.
  report.outcome = run.Unpack(UpdateRun::Record::kOnEnd);
  report.signature = run.Signature();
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
    for (int i = 0; i < kImageStepCount; ++i)
      device.wanted[i] = SelectedNow(host, static_cast<ImageStep>(i)) != 0;
    RecordRunStart(host, number);
    device.run = run.UpdateDevice(UpdateRun::Images::kKeep);
    RecordRunEnd(host, device.run);
    device.elapsedMs = host.Ticks() - start;
    // A run the user stopped after its last image counts by what it sent.
    device.passed =
        (device.run.outcome == RunOutcome::kCompleted || device.run.outcome == RunOutcome::kStopped) &&
        device.run.Passed(device.wanted);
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
