// The manifest of zentro-tool release: one TOML file (read with toml++)
// that describes a maker's release, the keys and values of docs/release.md.
// Paths in it are relative to its own folder. Every fault names the
// manifest and the line ("release.toml:12: [map] address must be ...");
// what is missing names the manifest alone, or the section's line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// A source file as the manifest names it.
struct ManifestEntry {
  std::string text;  // as written ("pics/logo.bmp"): what the C headers list
  std::string path;  // the file: relative to the manifest's folder
  int line = 0;
  std::string bits = "4";  // waves: bits a sample, "4" or "3"
};

// The image options as the tools take them.
struct ManifestImage {
  int line = 0;  // of the section's header
  bool uart = false;
  bool nand = false;
  std::uint32_t address = 0;  // map and voice: the start address
  int addressLine = 0;
};

struct ReleaseManifest {
  std::string file;  // the manifest as given
  int variant = 3;   // A..H as 0..7
  int variantLine = 0;
  std::string keys;  // the variants file; "" for the one beside the program
  int keysLine = 0;
  std::int64_t release = 0;
  int releaseLine = 0;
  std::string output;  // the package
  std::string outputText;
  int outputLine = 0;

  struct Software : ManifestImage {
    ManifestEntry source;
    std::string option = "-C";  // as hdrgen names it
    int optionLine = 0;
    std::optional<std::uint32_t> offset;
    int offsetLine = 0;
  } software;
  struct Map : ManifestImage {
    std::vector<ManifestEntry> pictures;
    bool keepRuns = false;
  } map;
  struct Voice : ManifestImage {
    std::vector<ManifestEntry> waves;
    bool saveRateBits = false;
    bool keepEnc = false;
  } voice;
};

// The largest release number: one that a JSON reader keeps exactly (the
// field release:N of the signature, update/package_signature.h).
constexpr std::int64_t kLargestRelease = (std::int64_t{1} << 53) - 1;

// Reads the manifest at file. False with *error, one line in the user's
// language.
bool ReadReleaseManifest(const std::string& file, ReleaseManifest* manifest, std::string* error);

// A fault that concerns a line of the manifest: "FILE:LINE: what" (line 0:
// "FILE: what").
std::string ManifestError(const ReleaseManifest& manifest, int line, const std::string& what);

}  // namespace cli
