// Starting the device simulator for a test, and reading what it stored
// (header-only; link zentro_simctl).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/sim_process.h"

namespace testsupport {

// Starts edog-sim with args and points this process's USB library and
// serial port list at it. Use as ASSERT_TRUE(StartSimulator(sim, args)):
// a failure says why.
inline ::testing::AssertionResult StartSimulator(sim::SimProcess& sim, const std::vector<std::string>& args) {
  std::string error;
  if (!sim.Start(args, &error)) return ::testing::AssertionFailure() << error;
  sim.ApplyEnvironment();
  return ::testing::AssertionSuccess();
}

// A received image from the simulator's store ("usb-0003.payload",
// "uart-0001.bin"), read once the device's image_stored event has named it:
// until then the file may still be growing, or empty. Empty when no such
// event came within timeoutMs.
inline std::vector<std::uint8_t> StoredImage(const sim::SimProcess& sim, const std::string& file,
                                             int timeoutMs = 10000) {
  if (!sim.WaitForEvent("image_stored", timeoutMs, 0,
                        [&](const sim::SimEvent& e) { return e.Str("file") == file; }))
    return {};
  return sim.StoredFile(file);
}

// Devices that take turns on one USB port, for the stations' tests: each
// an edog-sim of its own, started unplugged; the port is a link at `port`
// (the station's ZORVEX_USB_SOCKET) that Plug points at the device it
// plugs in, as one USB port takes one device after another.
class UsbPortDevices {
 public:
  explicit UsbPortDevices(std::string port) : port_(std::move(port)) {}
  // Starts a device with args. Use as ASSERT_TRUE(Add(...)).
  ::testing::AssertionResult Add(std::vector<std::string> args) {
    args.push_back("--unplugged");
    devices_.push_back(std::make_unique<sim::SimProcess>(ZENTRO_PROGRAM_DIR));
    std::string error;
    if (!devices_.back()->Start(args, &error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
  }
  sim::SimProcess& operator[](size_t k) { return *devices_.at(k); }
  // The port leads to device k from now on, and it is plugged in.
  ::testing::AssertionResult Plug(size_t k) {
    const std::string next = port_ + ".next";
    ::unlink(next.c_str());
    if (::symlink((*this)[k].UsbSocketPath().c_str(), next.c_str()) != 0 ||
        ::rename(next.c_str(), port_.c_str()) != 0)
      return ::testing::AssertionFailure() << "cannot point " << port_ << " at device " << k;
    if (!(*this)[k].Plug()) return ::testing::AssertionFailure() << "device " << k << " did not plug in";
    return ::testing::AssertionSuccess();
  }
  const std::string& Port() const { return port_; }

 private:
  std::string port_;
  std::vector<std::unique_ptr<sim::SimProcess>> devices_;
};

}  // namespace testsupport
