// Fuzzes reading a picture download image back (zentro-tool imgdump and
// info): the position table, the run file heads and the runs. The first
// five bytes choose the flash memory and the start address of the header
// block; the rest is the payload.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/picture_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  update::DownloadHeader h;
  h.port = update::PORT_USB;
  h.flashMemory = (data[0] & 1) ? update::FLASH_NAND : update::FLASH_SERIAL;
  h.startAddress = static_cast<std::int32_t>(data[1] | data[2] << 8 | data[3] << 16 |
                                             static_cast<std::uint32_t>(data[4]) << 24);
  const update::HeaderBlock block = update::EncodeHeaderBlock(h);
  std::vector<std::uint8_t> file(block.begin(), block.end());
  file.insert(file.end(), data + 5, data + size);
  auto read = [&file](std::int64_t offset, std::size_t n, std::uint8_t* out) {
    if (offset < 0 || static_cast<std::uint64_t>(offset) + n > file.size()) return false;
    std::copy_n(file.begin() + offset, n, out);
    return true;
  };
  imgtool::PictureImage image;
  std::string why;
  if (!imgtool::ParsePictureImage(read, static_cast<std::int64_t>(file.size()), &image, &why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (image.pictures.empty()) std::abort();
  for (std::size_t k = 0; k < std::min<std::size_t>(image.pictures.size(), 8); ++k) {
    const imgtool::PictureEntry& e = image.pictures[k];
    if (e.offset < 0 || e.offset + 4 + 3 * static_cast<std::int64_t>(e.runs) > image.payloadLength)
      std::abort();
    imgtool::Picture picture;
    if (imgtool::ReadPicture(read, e, &picture, &why) &&
        picture.pixels.size() != static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height))
      std::abort();
  }
  return 0;
}
