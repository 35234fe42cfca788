// Bitmap files written byte by byte for tests, in the kinds picture editors
// write: 1, 4, 8 bits with a palette (4 and 8 also RLE coded), 16 bits
// (RGB565 bit fields), 24 bits, 32 bits (plain or with bit fields and
// alpha), bottom-up or top-down, with the 12-byte core header, the 40-byte
// information header or the larger 108- and 124-byte ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct BitmapOptions {
  int bitsPerPixel = 24;  // 1, 4, 8, 16, 24, 32
  bool rle = false;       // 4 and 8 bits only
  bool topDown = false;   // negative height (not with rle or the core header)
  int headerSize = 40;    // 12, 40, 108, 124
};

// A bitmap file of width x height pixels 0xRRGGBB, rows from the top. With a
// palette, the picture may use at most 2^bitsPerPixel colours.
inline std::vector<std::uint8_t> MakeBitmap(int width, int height, const std::vector<std::uint32_t>& pixels,
                                            const BitmapOptions& o = {}) {
  auto put16 = [](std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
  };
  auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  };
  const int bpp = o.bitsPerPixel;
  const bool palette = bpp <= 8;
  std::vector<std::uint32_t> colours;
  std::map<std::uint32_t, int> index;
  if (palette) {
    for (std::uint32_t p : pixels) {
      p &= 0xFFFFFF;
      if (index.emplace(p, static_cast<int>(colours.size())).second) colours.push_back(p);
    }
    colours.resize(std::size_t{1} << bpp, 0);
  }
  const bool bitfields = bpp == 16 || (bpp == 32 && o.headerSize >= 108);
  const std::uint32_t compression = o.rle ? (bpp == 8 ? 1u : 2u) : (bitfields ? 3u : 0u);

  // Pixel rows in file order.
  std::vector<std::uint8_t> data;
  const int stride = ((width * bpp + 31) / 32) * 4;
  for (int r = 0; r < height; ++r) {
    const int y = o.topDown ? r : height - 1 - r;
    const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (o.rle) {
      for (int x = 0; x < width;) {
        int n = 1;
        const int at = index[row[x] & 0xFFFFFF];
        while (x + n < width && n < 255 && index[row[x + n] & 0xFFFFFF] == at) ++n;
        data.push_back(static_cast<std::uint8_t>(n));
        data.push_back(static_cast<std::uint8_t>(bpp == 8 ? at : (at << 4 | at)));
        x += n;
      }
      data.push_back(0);
      data.push_back(r + 1 == height ? 1 : 0);  // end of line, end of bitmap
      continue;
    }
    std::vector<std::uint8_t> line(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];
      const std::uint8_t rr = static_cast<std::uint8_t>(p >> 16), g = static_cast<std::uint8_t>(p >> 8),
                         b = static_cast<std::uint8_t>(p);
      if (palette) {
        const int bit = x * bpp;
        line[static_cast<std::size_t>(bit / 8)] |=
            static_cast<std::uint8_t>(index[p & 0xFFFFFF] << (8 - bpp - bit % 8));
      } else if (bpp == 16) {
        const unsigned v = (rr >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        line[static_cast<std::size_t>(2 * x)] = static_cast<std::uint8_t>(v);
        line[static_cast<std::size_t>(2 * x + 1)] = static_cast<std::uint8_t>(v >> 8);
      } else {
        const std::size_t i = static_cast<std::size_t>(x * bpp / 8);
        line[i] = b;
        line[i + 1] = g;
        line[i + 2] = rr;
        if (bpp == 32) line[i + 3] = 0xFF;
      }
    }
    data.insert(data.end(), line.begin(), line.end());
  }

  std::vector<std::uint8_t> info;
  if (o.headerSize == 12) {
    put32(info, 12);
    put16(info, static_cast<unsigned>(width));
    put16(info, static_cast<unsigned>(height));
    put16(info, 1);
    put16(info, static_cast<unsigned>(bpp));
  } else {
    put32(info, static_cast<std::uint32_t>(o.headerSize));
    put32(info, static_cast<std::uint32_t>(width));
    put32(info, static_cast<std::uint32_t>(o.topDown ? -height : height));
    put16(info, 1);
    put16(info, static_cast<unsigned>(bpp));
    put32(info, compression);
    put32(info, static_cast<std::uint32_t>(data.size()));
    put32(info, 2835);
    put32(info, 2835);
    put32(info, palette ? static_cast<std::uint32_t>(colours.size()) : 0);
    put32(info, 0);
    if (o.headerSize >= 108) {
      const bool b16 = bpp == 16;
      put32(info, b16 ? 0xF800 : 0x00FF0000);  // red, green, blue, alpha masks
      put32(info, b16 ? 0x07E0 : 0x0000FF00);
      put32(info, b16 ? 0x001F : 0x000000FF);
      put32(info, b16 ? 0 : 0xFF000000);
      put32(info, 0x73524742);  // 'sRGB'
      info.resize(static_cast<std::size_t>(o.headerSize), 0);
    } else if (bitfields) {
      put32(info, 0xF800);
      put32(info, 0x07E0);
      put32(info, 0x001F);
    }
  }
  std::vector<std::uint8_t> table;
  for (std::uint32_t c : colours) {
    table.push_back(static_cast<std::uint8_t>(c));
    table.push_back(static_cast<std::uint8_t>(c >> 8));
    table.push_back(static_cast<std::uint8_t>(c >> 16));
    if (o.headerSize != 12) table.push_back(0);
  }
  const std::uint32_t offset = static_cast<std::uint32_t>(14 + info.size() + table.size());
  std::vector<std::uint8_t> file{'B', 'M'};
  put32(file, offset + static_cast<std::uint32_t>(data.size()));
  put32(file, 0);
  put32(file, offset);
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), table.begin(), table.end());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Pixels with mixed content: flat areas, gradients and noise.
inline std::vector<std::uint32_t> MixedPixels(int width, int height, std::uint32_t seed) {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t s = seed ? seed : 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t v;
      if (y < height / 3) {
        v = 0x2040A0;  // flat
      } else if (y < 2 * height / 3) {
        v = static_cast<std::uint32_t>((x * 255 / std::max(1, width - 1)) << 16 | (y * 7 & 0xFF) << 8 | 0x40);
      } else {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = (x / 8 + y / 8) % 2 ? (s & 0xFFFFFF) : 0xFFFFFF;
      }
      p[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = v;
    }
  return p;
}

}  // namespace testsupport
