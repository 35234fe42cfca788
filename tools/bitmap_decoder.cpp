#include "tools/bitmap_decoder.h"

#include <algorithm>
#include <limits>

#include "platform/format.h"
#include "platform/text.h"

namespace imgtool {

namespace {

using platform::Format;

constexpr std::uint64_t kFileHeader = 14;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A marked reason in the user's language with %1, %2 ... filled in.
std::string Say(const char* text, std::initializer_list<std::string_view> args = {}) {
  return platform::Arg(platform::translate("BitmapDecoder", text), args);
}
std::string Num(std::uint64_t n) { return std::to_string(n); }
std::string Bytes(std::uint64_t n) {
  return Say(
      n == 1 ? QT_TRANSLATE_NOOP("BitmapDecoder", "%1 byte") : QT_TRANSLATE_NOOP("BitmapDecoder", "%1 bytes"),
      {Num(n)});
}

bool KnownHeaderSize(std::uint32_t s) {
  return s == 12 || s == 40 || s == 52 || s == 56 || s == 64 || s == 108 || s == 124;
}

struct Header {
  std::uint32_t headerSize = 0;
  int width = 0;
  int height = 0;  // rows, positive
  bool topDown = false;
  int bitsPerPixel = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t colours = 0;  // palette entries
  std::uint64_t paletteAt = 0;
  int entrySize = 4;
  std::uint32_t masks[3] = {};  // red, green, blue
  std::uint64_t dataAt = 0;
};

// The file header and the picture's size. Sizes beyond kMaxSide are
// reported as they are; everything else is left to ParseRest.
bool ParseSize(const std::uint8_t* d, std::size_t size, Header* h, std::string* error) {
  if (!LooksLikeBitmap(d, size)) {
    *error = Say(QT_TRANSLATE_NOOP("BitmapDecoder", "it is not a bitmap"));
    return false;
  }
  if (size < kFileHeader + 4) {
    *error =
        Say(QT_TRANSLATE_NOOP("BitmapDecoder", "it is cut short inside its file header (%1)"), {Bytes(size)});
    return false;
  }
  h->headerSize = Le32(d + kFileHeader);
  if (!KnownHeaderSize(h->headerSize)) {
    *error = Say(
        QT_TRANSLATE_NOOP("BitmapDecoder",
                          "its information header of %1 bytes is not one of the kinds taken (12, 40, 52, 56, "
                          "64, 108 or 124 bytes)"),
        {Num(h->headerSize)});
    return false;
  }
  if (size < kFileHeader + h->headerSize) {
    *error = Say(QT_TRANSLATE_NOOP("BitmapDecoder", "it is cut short inside its information header (%1)"),
                 {Bytes(size)});
    return false;
  }
  const std::uint8_t* info = d + kFileHeader;
  std::int64_t w, hh;
  if (h->headerSize == 12) {
    w = Le16(info + 4);
    hh = Le16(info + 6);
  } else {
    w = static_cast<std::int32_t>(Le32(info + 4));
    hh = static_cast<std::int32_t>(Le32(info + 8));
  }
  if (w <= 0 || hh == 0 || hh == std::numeric_limits<std::int32_t>::min()) {
    *error = Say(QT_TRANSLATE_NOOP("BitmapDecoder", "its size %1 x %2 pixels is not a picture"),
                 {std::to_string(w), std::to_string(hh)});
    return false;
  }
  h->topDown = hh < 0;
  h->width = static_cast<int>(w);
  h->height = static_cast<int>(hh < 0 ? -hh : hh);
  return true;
}

// A contiguous, non-empty field within the pixel's bits.
bool GoodMask(std::uint32_t mask, int bitsPerPixel) {
  if (mask == 0) return false;
  if (bitsPerPixel < 32 && (mask >> bitsPerPixel) != 0) return false;
  while ((mask & 1) == 0) mask >>= 1;
  return (mask & (mask + 1)) == 0;
}

// Everything between the size and the pixels: depth, compression, masks,
// palette and where the pixel data start.
bool ParseRest(const std::uint8_t* d, std::size_t size, Header* h, std::string* error) {
  const std::uint8_t* info = d + kFileHeader;
  const bool core = h->headerSize == 12;
  const std::uint32_t planes = Le16(info + (core ? 8 : 12));
  h->bitsPerPixel = static_cast<int>(Le16(info + (core ? 10 : 14)));
  h->compression = core ? kRgb : Le32(info + 16);
  const int bpp = h->bitsPerPixel;
  if (planes != 1) {
    *error = Say(QT_TRANSLATE_NOOP("BitmapDecoder", "it has %1 colour planes (1 expected)"), {Num(planes)});
    return false;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    *error =
        Say(QT_TRANSLATE_NOOP("BitmapDecoder", "its %1 bits a pixel are not taken (1, 4, 8, 16, 24 or 32)"),
            {std::to_string(bpp)});
    return false;
  }
  const std::uint32_t c = h->compression;
  const bool fits = c == kRgb || (c == kRle8 && bpp == 8) || (c == kRle4 && bpp == 4) ||
                    (c == kBitFields && (bpp == 16 || bpp == 32) && h->headerSize != 64);
  if (!fits) {
    *error = Say(QT_TRANSLATE_NOOP("BitmapDecoder", "its compression %1 is not taken with %2 bits a pixel"),
                 {Num(c), std::to_string(bpp)});
    return false;
  }
  if ((c == kRle8 || c == kRle4) && h->topDown) {
    *error =
        Say(QT_TRANSLATE_NOOP("BitmapDecoder", "it is stored top-down, which RLE-coded bitmaps cannot be"));
    return false;
  }

  std::uint64_t at = kFileHeader + h->headerSize;  // after the information header
  if (c == kBitFields) {
    const std::uint8_t* m = info + 40;
    if (h->headerSize == 40) {
      if (size < at + 12) {
        *error = Say(QT_TRANSLATE_NOOP("BitmapDecoder", "it is cut short inside its colour masks (%1)"),
                     {Bytes(size)});
        return false;
      }
      m = d + at;
      at += 12;
    }
    for (int i = 0; i < 3; ++i) h->masks[i] = Le32(m + 4 * i);
    for (std::uint32_t mask : h->masks)
      if (!GoodMask(mask, bpp)) {
        *error = Say(
            QT_TRANSLATE_NOOP("BitmapDecoder",
                              "its colour masks %1, %2, %3 are not fields of contiguous bits within %4 bits"),
            {Format("0x%X", h->masks[0]), Format("0x%X", h->masks[1]), Format("0x%X", h->masks[2]),
             std::to_string(bpp)});
        return false;
      }
  } else if (bpp == 16) {
    h->masks[0] = 0x7C00, h->masks[1] = 0x03E0, h->masks[2] = 0x001F;
  } else if (bpp == 32) {
    h->masks[0] = 0xFF0000, h->masks[1] = 0x00FF00, h->masks[2] = 0x0000FF;
  }

  if (bpp <= 8) {
    const std::uint32_t used = core ? 0 : Le32(info + 32);
    h->colours = used != 0 ? used : 1u << bpp;
    if (h->colours > 256) {
      *error = Say(QT_TRANSLATE_NOOP("BitmapDecoder", "its palette of %1 colours is longer than 256"),
                   {Num(h->colours)});
      return false;
    }
    h->entrySize = core ? 3 : 4;
    h->paletteAt = at;
    at += static_cast<std::uint64_t>(h->colours) * static_cast<std::uint64_t>(h->entrySize);
  }
  if (size < at) {
    *error = Say(QT_TRANSLATE_NOOP(
                     "BitmapDecoder",
                     "it is cut short: its headers and palette end at byte %1, but the file has only %2"),
                 {Num(at), Bytes(size)});
    return false;
  }
  h->dataAt = Le32(d + 10);
  if (h->dataAt < at) {
    *error = Say(QT_TRANSLATE_NOOP(
                     "BitmapDecoder",
                     "its pixel data start at byte %1, inside its headers and palette, which end at byte %2"),
                 {Num(h->dataAt), Num(at)});
    return false;
  }
  if (h->dataAt > size) {
    *error =
        Say(QT_TRANSLATE_NOOP("BitmapDecoder",
                              "it is cut short: its pixel data start at byte %1, but the file has only %2"),
            {Num(h->dataAt), Bytes(size)});
    return false;
  }
  return true;
}

class Pixels {
 public:
  Pixels(const Header& h, Picture* picture) : h_(h), picture_(picture) {}
  // The picture row of the file's row r.
  std::uint32_t* Row(int r) {
    const int y = h_.topDown ? r : h_.height - 1 - r;
    return picture_->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(h_.width);
  }

 private:
  const Header& h_;
  Picture* picture_;
};

struct Palette {
  std::uint32_t rgb[256] = {};
  std::uint32_t count = 0;
};

Palette ReadPalette(const std::uint8_t* d, const Header& h) {
  Palette p;
  p.count = h.colours;
  for (std::uint32_t i = 0; i < h.colours; ++i) {
    const std::uint8_t* e =
        d + h.paletteAt + static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(h.entrySize);
    p.rgb[i] = static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[1]) << 8 | e[0];
  }
  return p;
}

std::string OutsidePalette(unsigned index, std::uint32_t count) {
  return Say(QT_TRANSLATE_NOOP("BitmapDecoder", "a pixel uses colour %1 of a palette of %2"),
             {Num(index), Num(count)});
}

bool DecodeUncompressed(const std::uint8_t* d, std::size_t size, const Header& h, Picture* picture,
                        std::string* error) {
  const int bpp = h.bitsPerPixel;
  const std::uint64_t stride =
      (static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(bpp) + 31) / 32 * 4;
  const std::uint64_t end = h.dataAt + stride * static_cast<std::uint64_t>(h.height);
  if (end > size) {
    *error =
        Say(QT_TRANSLATE_NOOP("BitmapDecoder",
                              "it is cut short: its pixel data end at byte %1, but the file has only %2"),
            {Num(end), Bytes(size)});
    return false;
  }
  Pixels out(h, picture);
  if (bpp <= 8) {
    const Palette palette = ReadPalette(d, h);
    const unsigned mask = (1u << bpp) - 1;
    for (int r = 0; r < h.height; ++r) {
      const std::uint8_t* line = d + h.dataAt + stride * static_cast<std::uint64_t>(r);
      std::uint32_t* row = out.Row(r);
      for (int x = 0; x < h.width; ++x) {
        const int bit = x * bpp;
        const unsigned index = (line[bit / 8] >> (8 - bpp - bit % 8)) & mask;
        if (index >= palette.count) {
          *error = OutsidePalette(index, palette.count);
          return false;
        }
        row[x] = palette.rgb[index];
      }
    }
    return true;
  }
  if (bpp == 24) {
    for (int r = 0; r < h.height; ++r) {
      const std::uint8_t* p = d + h.dataAt + stride * static_cast<std::uint64_t>(r);
      std::uint32_t* row = out.Row(r);
      for (int x = 0; x < h.width; ++x, p += 3)
        row[x] = static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
    return true;
  }
  // 16 and 32 bits: colour fields.
  int shift[3], bits[3];
  for (int i = 0; i < 3; ++i) {
    std::uint32_t m = h.masks[i];
    shift[i] = 0;
    while ((m & 1) == 0) m >>= 1, ++shift[i];
    bits[i] = 0;
    while (m & 1) m >>= 1, ++bits[i];
  }
  for (int r = 0; r < h.height; ++r) {
    const std::uint8_t* p = d + h.dataAt + stride * static_cast<std::uint64_t>(r);
    std::uint32_t* row = out.Row(r);
    for (int x = 0; x < h.width; ++x) {
      const std::uint32_t v = bpp == 16 ? Le16(p + 2 * x) : Le32(p + 4 * x);
      std::uint32_t rgb = 0;
      for (int i = 0; i < 3; ++i) rgb = rgb << 8 | WidenField((v & h.masks[i]) >> shift[i], bits[i]);
      row[x] = rgb;
    }
  }
  return true;
}

// RLE8 and RLE4: runs of one index (RLE4: two alternating), escapes for end
// of line (0 0), end of bitmap (0 1), delta (0 2 dx dy) and absolute runs
// (0 n, then n indexes padded to a 16-bit boundary). Pixels a stream skips
// keep palette entry 0.
//
// A run may reach into its row's padding, as far as the row would be
// stored uncompressed (the stride's pixels): encoders that code each stored
// row whole, padding and all, write such runs, and the pixels past the
// picture's width are dropped. A run past the padding is refused: readers
// disagree on it (some drop it, others carry it on into the next row). The
// stream may move as far as the end of its last row, and no further: a run
// there, or an end of line or a delta that goes past it, is refused (so
// there are never more end-of-line records than rows). It must reach its
// end-of-bitmap mark, or end after the last row's end of line, within the
// file.
bool DecodeRle(const std::uint8_t* d, std::size_t size, const Header& h, Picture* picture,
               std::string* error) {
  const Palette palette = ReadPalette(d, h);
  const bool rle4 = h.compression == kRle4;
  const int bpp = rle4 ? 4 : 8;
  const std::int64_t width = h.width;
  const std::int64_t stored = (width * bpp + 31) / 32 * 32 / bpp;  // pixels of a stored row
  std::fill(picture->pixels.begin(), picture->pixels.end(), palette.rgb[0]);
  Pixels out(h, picture);
  std::uint64_t p = h.dataAt;
  std::int64_t x = 0, r = 0;  // r counts the file's rows, bottom row first
  auto cut = [&] {
    *error =
        Say(QT_TRANSLATE_NOOP(
                "BitmapDecoder",
                "it is cut short: its RLE-coded pixel data end at byte %1 without the end-of-bitmap mark"),
            {Num(size)});
    return false;
  };
  auto room = [&](std::int64_t n) {
    if (r < h.height && x + n <= stored) return true;
    *error = r < h.height
                 ? Say(QT_TRANSLATE_NOOP("BitmapDecoder",
                                         "a run of its RLE-coded pixels goes past the end of a row"))
                 : Say(QT_TRANSLATE_NOOP("BitmapDecoder",
                                         "a run of its RLE-coded pixels goes past the end of the picture"));
    return false;
  };
  // The record at byte `at` moved past the end of the last row.
  auto beyond = [&](std::uint64_t at) {
    if (r <= h.height) return false;
    *error = Say(QT_TRANSLATE_NOOP("BitmapDecoder",
                                   "its RLE-coded pixel data go on past the last of its %1 rows at byte %2"),
                 {Num(static_cast<std::uint64_t>(h.height)), Num(at)});
    return true;
  };
  // Writes a run of `count` pixels from x on, pixel i of palette entry
  // fetch(i); those past the picture's width are dropped.
  auto put = [&](unsigned count, auto fetch) {
    std::uint32_t* row = out.Row(static_cast<int>(r));
    const std::int64_t shown = std::clamp<std::int64_t>(width - x, 0, count);
    for (std::int64_t i = 0; i < shown; ++i) {
      const unsigned index = fetch(static_cast<unsigned>(i));
      if (index >= palette.count) {
        *error = OutsidePalette(index, palette.count);
        return false;
      }
      row[x + i] = palette.rgb[index];
    }
    x += count;
    return true;
  };
  for (;;) {
    if (p + 2 > size) {
      if (p == size && r == h.height) return true;  // ended after the last row
      return cut();
    }
    const std::uint64_t at = p;
    const unsigned count = d[p], value = d[p + 1];
    p += 2;
    if (count > 0) {  // a run
      if (!room(count)) return false;
      if (!put(count, [&](unsigned i) { return rle4 ? ((i & 1) ? value & 0xF : value >> 4) : value; }))
        return false;
    } else if (value == 0) {  // end of line
      x = 0;
      ++r;
      if (beyond(at)) return false;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      if (p + 2 > size) return cut();
      x += d[p];
      r += d[p + 1];
      p += 2;
      if (beyond(at)) return false;
    } else {  // absolute run of `value` indexes
      const std::uint64_t bytes = rle4 ? (value + 1) / 2 : value;
      const std::uint64_t padded = bytes + (bytes & 1);
      if (p + padded > size) return cut();
      if (!room(value)) return false;
      const std::uint8_t* run = d + p;
      if (!put(value, [&](unsigned i) {
            const std::uint8_t b = run[rle4 ? i / 2 : i];
            return rle4 ? ((i & 1) ? b & 0xFu : b >> 4) : unsigned{b};
          }))
        return false;
      p += padded;
    }
  }
}

}  // namespace

bool LooksLikeBitmap(const std::uint8_t* data, std::size_t size) {
  return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

std::uint32_t WidenField(std::uint32_t value, int bits) {
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  const std::uint32_t top = value << (8 - bits);
  std::uint32_t out = top;
  for (int s = bits; s < 8; s += bits) out |= top >> s;
  return out & 0xFF;
}

bool BitmapSize(const std::uint8_t* data, std::size_t size, int* width, int* height, std::string* error) {
  Header h;
  if (!ParseSize(data, size, &h, error)) return false;
  *width = h.width;
  *height = h.height;
  return true;
}

bool DecodeBitmap(const std::uint8_t* data, std::size_t size, Picture* picture, std::string* error) {
  Header h;
  if (!ParseSize(data, size, &h, error)) return false;
  picture->width = h.width;
  picture->height = h.height;
  if (h.width > kMaxSide || h.height > kMaxSide) {
    picture->pixels.clear();
    return true;
  }
  if (!ParseRest(data, size, &h, error)) return false;
  picture->pixels.assign(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height), 0);
  const bool ok = h.compression == kRle8 || h.compression == kRle4
                      ? DecodeRle(data, size, h, picture, error)
                      : DecodeUncompressed(data, size, h, picture, error);
  if (!ok) picture->pixels.clear();
  return ok;
}

}  // namespace imgtool
