// Fuzzes the voice image reader of voxdump and info: whatever the table
// holds, a table it accepts places every file inside the image, in order.
// The input gives the image's length (5 bytes), the header's start address
// (4 bytes) and flash memory (1 byte), then the bytes after the header
// block, so that the fuzzer works on the table itself.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/voice_image.h"
#include "update/download_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  std::int64_t length = 0;
  for (int i = 0; i < 5; ++i) length = (length << 8) | data[i];
  update::DownloadHeader header;
  header.port = update::PORT_USB;
  header.flashMemory = static_cast<std::uint8_t>(data[9] & 1 ? update::FLASH_NAND : update::FLASH_SERIAL);
  header.startAddress = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[5]) << 24 | data[6] << 16 |
                                                  data[7] << 8 | data[8]);
  const update::HeaderBlock block = update::EncodeHeaderBlock(header);
  std::vector<std::uint8_t> image(block.begin(), block.end());
  image.insert(image.end(), data + 10, data + size);
  if (image.size() > voice::kVoiceImageProbeSize) image.resize(voice::kVoiceImageProbeSize);
  if (length < static_cast<std::int64_t>(image.size())) length = static_cast<std::int64_t>(image.size());

  voice::VoiceImageInfo info;
  if (!voice::ParseVoiceImage(image.data(), image.size(), length, &info)) return 0;
  std::int64_t end = 1024 + info.tableSize;
  for (const auto& e : info.entries) {
    if (e.offset != end || e.length <= 0 || e.offset + e.length > length) std::abort();
    if (info.carriesRateBits && e.bits != 3 && e.bits != 4) std::abort();
    end = e.offset + e.length;
  }
  return 0;
}
