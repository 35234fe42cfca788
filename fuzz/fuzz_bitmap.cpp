// Fuzzes the bitmap decoder: a file is decoded or refused with a reason,
// a decoded picture has exactly its pixels (or, too big to take, its size
// alone), and decoding over an earlier picture changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/bitmap_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  imgtool::Picture picture;
  std::string error;
  const bool ok = imgtool::DecodeBitmap(data, size, &picture, &error);
  if (!ok) {
    if (error.empty()) std::abort();
  } else {
    const bool fits = picture.width <= imgtool::kMaxSide && picture.height <= imgtool::kMaxSide;
    if (picture.width <= 0 || picture.height <= 0) std::abort();
    if (picture.pixels.size() !=
        (fits ? static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) : 0))
      std::abort();
  }
  imgtool::Picture again{7, 3, std::vector<std::uint32_t>(21, 0xABCDEF)};
  std::string againError;
  if (imgtool::DecodeBitmap(data, size, &again, &againError) != ok || againError != error) std::abort();
  if (ok &&
      (again.width != picture.width || again.height != picture.height || again.pixels != picture.pixels))
    std::abort();
  return 0;
}
