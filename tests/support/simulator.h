// Starting the device simulator for a test, and reading what it stored
// (header-only; link zentro_simctl).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

}  // namespace testsupport
