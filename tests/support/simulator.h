// Starting the device simulator for a test (header-only; link zentro_simctl).
#pragma once

#include <gtest/gtest.h>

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

}  // namespace testsupport
