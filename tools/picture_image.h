// Reading a picture download image back: the position table, the run file of
// each picture and its pixels, as the device will find them. Every address
// of the table must mark where its run file lies (byte addresses for Serial
// flash, page numbers for NAND flash) and the run files must follow each
// other as the picture tool lays them out; anything else is not a picture
// image. Used by zentro-tool imgdump and info.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/unique.h"
#include "tools/image_data.h"
#include "update/download_image.h"

namespace imgtool {

struct PictureEntry {
  std::uint32_t address = 0;  // as the table holds it (24 bits)
  std::int64_t offset = 0;    // of its run file in the payload
  int width = 0;
  int height = 0;
  std::size_t runs = 0;
};

struct PictureImage {
  update::DownloadHeader header;
  std::int64_t payloadLength = 0;  // bytes after the header block
  std::vector<PictureEntry> pictures;
};

// Reads n bytes at a file offset; false when they are not all there.
using ReadAt = std::function<bool(std::int64_t offset, std::size_t n, std::uint8_t* out)>;

// Parses the header block, the table and the run file heads of a file of
// fileLength bytes. False with the reason in *why when it is not a picture
// image.
bool ParsePictureImage(const ReadAt& read, std::int64_t fileLength, PictureImage* image, std::string* why);
// The pixels of one picture; false with *why when its runs are broken.
bool ReadPicture(const ReadAt& read, const PictureEntry& entry, Picture* picture, std::string* why);

// A file opened for ParsePictureImage and ReadPicture.
class ImageFile {
 public:
  ImageFile() = default;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  bool Open(const std::string& path, platform::Error* error);
  std::int64_t Length() const { return length_; }
  ReadAt Reader() const;

 private:
  platform::UniqueFd fd_;
  std::int64_t length_ = 0;
};

// The picture paths of a C header's FileInfo list, in order.
std::vector<std::string> HeaderPicturePaths(const std::string& headerText);

// For zentro-tool info: when the file is a picture image, the lines
// "-> pictures: n" and "-> picture k: W x H at 0xaaaaaa", and true.
bool DescribePictureImage(const std::string& path, std::vector<std::string>* lines);

}  // namespace imgtool
