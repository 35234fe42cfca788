// What the USB benchmarks share (header-only): edog-sim (variant D, no
// serial line) with this process's USB library pointed at it, the program
// folder's variant keys, a 64 MiB download image (USB, NAND) in a private
// folder; the order of a round's two measurements; and the medians they
// print.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "link/variants.h"
#include "platform/program_folder.h"
#include "sim/sim_process.h"
#include "tests/support/files.h"

namespace usbbench {

constexpr size_t kPayload = 64u << 20;

struct DeviceEnv {
  sim::SimProcess sim{ZENTRO_PROGRAM_DIR};
  testsupport::TempDir dir;
  std::string image;
  bool ok = false;
  std::string error;

  // folderPrefix names the private folder; the image is imageName in it,
  // its payload random from seed.
  DeviceEnv(const char* folderPrefix, const char* imageName, std::uint32_t seed) : dir(folderPrefix) {
    platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
    if (!zlink::LoadAndInstallVariantKeys("", &error)) return;
    if (dir.path().empty()) {
      error = "mkdtemp failed";
      return;
    }
    testsupport::Bytes bytes(1024 + kPayload);
    bytes[0] = '$';
    bytes[1] = 1;
    bytes[2] = 3;
    for (int i = 0; i < 4; ++i) bytes[7 + i] = static_cast<std::uint8_t>(kPayload >> (8 * i));
    testsupport::FillXorshift(bytes.data() + 1024, kPayload, seed);
    image = testsupport::WriteFileIn(dir.path(), imageName, bytes);
    if (!sim.Start({"--variant", "D", "--no-serial"}, &error)) return;
    sim.ApplyEnvironment();
    ok = true;
  }
  ~DeviceEnv() { sim.Stop(); }

  // After a download: the device stored the whole payload (bounded wait);
  // the stored copy is removed so that the store does not fill the disk.
  bool Stored(size_t fromEvent) {
    auto stored = sim.WaitForEvent("image_stored", 30000, fromEvent);
    if (!stored) return false;
    std::filesystem::remove(sim.StoredPath(stored->Str("file")));
    return stored->Int("bytes") == static_cast<long long>(kPayload);
  }
};

// One round's two measurements, each returning an error text (empty when it
// went well). Which goes first takes turns from round to round, so that
// neither always finds the device fresh; the second runs only when the first
// went well. Returns the first error text, empty when both went well.
inline std::string InTurn(int round, const std::function<std::string()>& a,
                          const std::function<std::string()>& b) {
  const auto& first = round % 2 == 0 ? a : b;
  const auto& second = round % 2 == 0 ? b : a;
  std::string error = first();
  if (error.empty()) error = second();
  return error;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Bytes a second of one payload sent in that many seconds.
inline double Rate(double seconds) { return seconds > 0 ? static_cast<double>(kPayload) / seconds : 0; }

// The median of the rounds' own ratios: rate of `side` / rate of `base`.
inline double MedianRatio(const std::vector<double>& baseSeconds, const std::vector<double>& sideSeconds) {
  std::vector<double> ratios;
  for (size_t i = 0; i < baseSeconds.size() && i < sideSeconds.size(); ++i)
    if (sideSeconds[i] > 0) ratios.push_back(baseSeconds[i] / sideSeconds[i]);
  return Median(ratios);
}

}  // namespace usbbench
