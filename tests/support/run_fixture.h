// For the update run tests (engine, window, zentro-tool update): download
// images and update packages written byte by byte as the formats lay them
// out (independently of the code under test), and the variant keys of the
// build's program folder. Link zentro_keys. Temporary folders, whole-file
// read/write and test data are in support/files.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "link/variants.h"

namespace runtest {

using Bytes = std::vector<std::uint8_t>;

// The test hook of the update run's fixed waits (200 ms after each of its
// two notes, 2000 ms after the voice and the map step): the environment
// variable ZENTRO_TEST_RUN_WAITS_MS=SHORT,STEP, read at each wait, gives
// them other lengths; their order stays. End-to-end tests of the run (the
// window, zentro-tool update, the station) set it, to kShortRunWaits unless
// a case needs a wait of its own length.
constexpr const char* kRunWaitsVariable = "ZENTRO_TEST_RUN_WAITS_MS";
constexpr const char* kShortRunWaits = "10,20";
// "ZENTRO_TEST_RUN_WAITS_MS=10,20" (or other waits) for a program's environment.
inline std::string RunWaitsEnv(const std::string& waits = kShortRunWaits) {
  return std::string(kRunWaitsVariable) + "=" + waits;
}

inline void PutLe32(Bytes* out, size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A download image: 1024-byte header block ('$', port, flash, start address,
// file size, packet count, zeros) followed by the payload as given and
// zeros up to the file size (the payload rounded up to the port's packet
// size), as the writers pad it.
inline Bytes MakeImage(int port, int flash, std::uint32_t start, const Bytes& payload) {
  const std::uint32_t packet = port ? 64 : 1024;
  const std::uint32_t size = static_cast<std::uint32_t>(payload.size());
  const std::uint32_t rounded = (size + packet - 1) / packet * packet;
  Bytes image(1024 + static_cast<std::size_t>(rounded), 0);
  image[0] = '$';
  image[1] = static_cast<std::uint8_t>(port);
  image[2] = static_cast<std::uint8_t>(flash);
  PutLe32(&image, 3, start);
  PutLe32(&image, 7, rounded);
  PutLe32(&image, 11, rounded / packet);
  std::copy(payload.begin(), payload.end(), image.begin() + 1024);
  return image;
}

struct Member {
  std::string name;
  Bytes data;
};

// An update package: three 32-byte slots (28-byte name, 32-bit LE size),
// then each member's bytes XOR key[j mod 16].
inline Bytes MakePackage(const std::vector<Member>& members, const std::uint8_t* key) {
  Bytes out(96, 0);
  for (size_t i = 0; i < members.size() && i < 3; ++i) {
    std::memcpy(&out[32 * i], members[i].name.data(), std::min<size_t>(28, members[i].name.size()));
    PutLe32(&out, 32 * i + 28, static_cast<std::uint32_t>(members[i].data.size()));
  }
  for (const Member& m : members) {
    for (size_t j = 0; j < m.data.size(); ++j) out.push_back(m.data[j] ^ key[j % 16]);
  }
  return out;
}

// Installs the program folder's variant keys and returns the reference
// identity (the package key) of a variant.
inline std::vector<std::uint8_t> PackageKey(int variant) {
  std::string error;
  if (!zlink::HaveVariantKeys()) {
    EXPECT_TRUE(zlink::LoadAndInstallVariantKeys(std::string(ZENTRO_PROGRAM_DIR) + "/variants.ini", &error))
        << error;
  }
  SelectVariantIdentity(static_cast<unsigned>(variant));
  return std::vector<std::uint8_t>(g_abRefIdentity, g_abRefIdentity + zlink::kIdentitySize);
}

// The package of the three images in the order the window lists them
// (voice, map, software), scrambled with a variant's package key.
inline Bytes PackageOfImages(const std::vector<Bytes>& images, int variant = 3) {
  const std::vector<std::uint8_t> key = PackageKey(variant);
  return MakePackage(
      {{"edogvoice.hdr", images.at(0)}, {"edogmap.hdr", images.at(1)}, {"edogsoftware.hdr", images.at(2)}},
      key.data());
}

}  // namespace runtest
