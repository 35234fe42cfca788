// Bitmap (BMP) files decoded from their bytes, strictly: every pixel of the
// picture comes from the file, and a file that is cut short or whose
// headers do not agree with its data is refused with the reason.
//
// Taken: the 12-byte core header and the 40-, 52-, 56-, 64-, 108- and
// 124-byte information headers; 1, 4 and 8 bits a pixel with a palette
// (4 and 8 bits also RLE coded), 16 and 32 bits with colour masks (the
// defaults 5-5-5 and 8-8-8, or bit fields), 24 bits; bottom-up and
// top-down rows (RLE-coded ones bottom-up only, as the format has it). A colour field of n bits is widened to
// 8 bits by repeating its bits (5 bits: (v << 3) | (v >> 2)), so its top level is full 0xFF. The pixels an
// RLE stream skips (delta, early end of line or bitmap) take palette entry 0; the pixels a run writes into
// its row's padding (as encoders that code each stored row whole do) are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/image_data.h"

namespace imgtool {

// True when the bytes begin like a bitmap file ("BM").
bool LooksLikeBitmap(const std::uint8_t* data, std::size_t size);

// The picture's width and height from its headers alone; false with the
// reason when the headers are missing or cannot be a bitmap.
bool BitmapSize(const std::uint8_t* data, std::size_t size, int* width, int* height, std::string* error);

// Decodes a whole bitmap file. A picture wider or higher than kMaxSide is
// given by its size alone (no pixels). False with a short reason in *error
// for a file that is not a bitmap this decoder takes, is cut short, or
// whose headers and data disagree.
bool DecodeBitmap(const std::uint8_t* data, std::size_t size, Picture* picture, std::string* error);

// An n-bit colour field (1 <= n) widened or narrowed to 8 bits: below 8
// bits its bits are repeated downwards, above 8 the top 8 bits are kept.
std::uint32_t WidenField(std::uint32_t value, int bits);

}  // namespace imgtool
