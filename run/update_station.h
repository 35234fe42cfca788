// Station mode: the update run device after device, for a workshop that
// services many devices from one place. The update package is unpacked
// once; then, for each device in turn, the station waits until the USB
// presence poll finds it, runs the image steps of the update run on it (the
// fixed waits and the device handshake included), reports the device's
// result, and waits until the device is unplugged before it takes the next.
// A device that fails is counted and the station goes on. It ends after a
// given number of devices or when the user asks it to stop; a stop never
// cuts an image being sent (the run looks at it between images and waits
// only). The unpacked images and their folder live until the station ends.
//
// Between devices it looks for the device every kStationPollMs, and holds
// the device whose run has ended by its presence handle, so that an unplug
// and replug quicker than a look still counts as a new device.
//
// No GUI here: the station talks to its front end (zentro-tool update
// --watch, the window's station) through StationHost, on the thread that
// calls RunStation.
#pragma once

#include <array>
#include <ctime>

#include "run/update_run.h"

namespace app {

// One device's pass through the station.
struct DeviceReport {
  int number = 0;  // 1 for the first device of the station, ...
  std::time_t started = 0;
  DWORD elapsedMs = 0;  // from its arrival to the end of its run
  RunReport run;        // the image steps on this device
  // The steps selected when the device's run began: the images it must get.
  std::array<bool, kImageStepCount> wanted{false, false, false};
  // Every wanted image reached the device.
  bool passed = false;
};

struct StationReport {
  // kCompleted once the images were unpacked and devices were taken (each
  // may still have failed); otherwise why the station could not start
  // (kBusy, kNothingSelected, kNoKeys, kSignatureRefused,
  // kTempFolderFailed, kUnpackFailed), its box shown.
  RunOutcome outcome = RunOutcome::kBusy;
  // The package's signature as checked before the unpacking.
  update::SignatureReport signature;
  int passed = 0;
  int failed = 0;
  bool stopped = false;  // ended because the user asked it to stop

  int Devices() const { return passed + failed; }
  // Every device passed, and there was at least one.
  bool AllPassed() const { return outcome == RunOutcome::kCompleted && failed == 0 && passed > 0; }
};

class StationHost : public UpdateRunHost {
 public:
  // Waiting for device `number` to be plugged in.
  virtual void WaitingForDevice(int number) = 0;
  virtual void DeviceArrived(int number) = 0;
  // The device's run has ended (after its summary box).
  virtual void DeviceDone(const DeviceReport& device) = 0;
  // Waiting for device `number` to be unplugged.
  virtual void WaitingForUnplug(int number) = 0;
  virtual void DeviceLeft(int number) = 0;
  // Milliseconds from any fixed point (GetTickCount).
  virtual DWORD Ticks() { return GetTickCount(); }

  // The hold on the device whose run has just ended, until it is
  // unplugged (zlink::UsbDeviceHold): HoldDevice, called as the run ends
  // (before DeviceDone, when the station goes on), looks for it as
  // UsbPresent does and, when it is there, keeps its presence handle
  // (false: it is gone already); HeldDeviceLeft says, without a library call,
  // that the held handle saw the device go, also when a device was
  // plugged in again since; ReleaseDevice lets go. The defaults hold
  // nothing: only the presence checks tell.
  virtual bool HoldDevice() { return UsbPresent(); }
  virtual bool HeldDeviceLeft() { return false; }
  virtual void ReleaseDevice() {}
};

// Between devices the station looks for the device (UsbPresent, the
// library's open_dev) this often, while waiting for one to be plugged in
// and for its departure; the main window's own presence poll keeps its
// periods (zlink::kUsbPollPresentMs, kUsbPollAbsentMs).
constexpr DWORD kStationPollMs = 100;
// While waiting for a departure, the held handle (HeldDeviceLeft, no
// library call) is looked at this often, and StopRequested too.
constexpr DWORD kStationHoldCheckMs = 20;

// Runs the station with this host. count: end after that many devices
// (0: until the host asks to stop). Returns once the station has ended and
// the unpacked images are removed.
StationReport RunStation(StationHost& host, int count);

}  // namespace app
