#include "run/update_station.h"

#include "run/update_record.h"

namespace app {

namespace {

// Waits until the device is plugged in, looking every kStationPollMs.
// False when the host asked to stop first.
bool WaitForArrival(StationHost& host) {
  for (;;) {
    if (host.StopRequested()) return false;
    if (host.UsbPresent()) return true;
    host.Wait(kStationPollMs);
  }
}

// Waits until the device whose run has ended is unplugged: its held handle
// says so (held: HoldDevice took it), or a look (every kStationPollMs) no
// longer finds a device. False when the host asked to stop first. Lets go
// of the device on every way out.
bool WaitForDeparture(StationHost& host, bool held) {
  struct Release {
    StationHost& host;
    ~Release() { host.ReleaseDevice(); }
  } release{host};
  DWORD lookedAt = host.Ticks();
  for (;;) {
    if (host.StopRequested()) return false;
    if (!held || host.HeldDeviceLeft()) return true;
    if (host.Ticks() - lookedAt >= kStationPollMs) {
      if (!host.UsbPresent()) return true;
      lookedAt = host.Ticks();
    }
    host.Wait(kStationHoldCheckMs);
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
    if (!WaitForArrival(host)) {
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
    // The device is held from the end of its run on, before anyone is
    // told to unplug it: a departure from then on is seen however soon a
    // device is plugged in again.
    const bool stopped = device.run.outcome == RunOutcome::kStopped || host.StopRequested();
    const bool last = stopped || (count > 0 && number >= count);
    const bool held = !last && host.HoldDevice();
    host.DeviceDone(device);

    if (last || host.StopRequested()) {
      if (held) host.ReleaseDevice();
      report.stopped = stopped || host.StopRequested();
      break;
    }

    host.WaitingForUnplug(number);
    if (!WaitForDeparture(host, held)) {
      report.stopped = true;
      break;
    }
    host.DeviceLeft(number);
  }
  return report;
}

}  // namespace app
