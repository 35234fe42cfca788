// Reading a voice download image back: the header block, then the file
// table the voice run writes (count, then per file a 24-bit address and
// size, most significant byte first, and with the save option the rate and
// bits), then the encoded files. The table does not say whether it carries
// rates and bits; both layouts are tried, and one is taken only when every
// entry follows the placement rule of the run (first file right after the
// table, each next one right after the previous one) and the files lie
// inside the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"
#include "update/download_image.h"

namespace voice {

struct VoiceImageEntry {
  std::int64_t offset = 0;              // of the file's first byte in the image
  std::int64_t length = 0;              // bytes (NAND: whole pages, padding included)
  std::uint32_t address = 0, size = 0;  // the table's fields as stored
  int rate = -1;                        // Hz, when the table carries it
  int bits = -1;                        // 3 or 4, when the table carries it
};

struct VoiceImageInfo {
  update::DownloadHeader header;
  bool nand = false;
  bool carriesRateBits = false;
  std::int64_t tableSize = 0;  // T
  std::vector<VoiceImageEntry> entries;
};

// The bytes a reader needs from the start of an image: the header block and
// the largest table (255 files with rates and bits, rounded to NAND pages).
constexpr std::size_t kVoiceImageProbeSize = 1024 + 2560;

// data holds the first bytes of the image (up to kVoiceImageProbeSize),
// imageLength is the whole image's length. False when it is not a voice
// image as the run writes it.
bool ParseVoiceImage(const std::uint8_t* data, std::size_t size, std::int64_t imageLength,
                     VoiceImageInfo* info);

// Reads the start of a file for ParseVoiceImage. False with *error set when
// the file cannot be read or is not a voice image.
bool ReadVoiceImage(const std::string& path, VoiceImageInfo* info, platform::Error* error);

// The names of a voice C header's enum, in order, as the voice run writes
// them (a tab before, a comma and CR LF after); none when the text does not
// start with the enum.
std::vector<std::string> HeaderEnumNames(const std::string& headerText);

// For zentro-tool info: when the file is a voice image, the line
// "-> voice files: n" and, when its table carries them, one line
// "-> voice file k: R Hz, B bits" a file, and true.
bool DescribeVoiceImage(const std::string& path, std::vector<std::string>* lines);

}  // namespace voice
