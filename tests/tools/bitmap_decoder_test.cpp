// The bitmap decoder: colour fields widened to full levels, every kind of
// bitmap ImageMagick writes decoded as ImageMagick decodes it, and every
// file that is cut short or whose headers disagree with its data refused
// with its reason, never decoded from what the file does not hold.
#include "tools/bitmap_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

#include "support/bitmaps.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

using imgtool::DecodeBitmap;
using imgtool::Picture;
using imgtool::Rgb565;
using testsupport::BitmapOptions;
using testsupport::Bytes;
using testsupport::MakeBitmap;

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
constexpr std::size_t kOffBits = 10, kInfo = 14, kWidth = 18, kHeight = 22, kPlanes = 26, kBpp = 28,
                      kCompression = 30, kClrUsed = 46;

std::vector<std::uint32_t> Solid(int w, int h, std::uint32_t rgb) {
  return std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), rgb);
}

// Four colours in stripes, so that RLE rows hold several runs.
std::vector<std::uint32_t> Stripes(int w, int h) {
  static const std::uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  std::vector<std::uint32_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.push_back(kColours[(x / 3 + y) % 4]);
  return p;
}

// 16- or 32-bit pixels with the given masks after a 40-byte header
// (compression 3), or with the default 5-5-5 layout (masks empty).
Bytes MaskedBitmap(int w, int h, int bpp, const std::vector<std::uint32_t>& masks,
                   const std::vector<std::uint32_t>& values) {
  BitmapOptions o;
  o.bitsPerPixel = 24;
  Bytes f = MakeBitmap(w, h, Solid(w, h, 0), o);
  f.resize(54);
  Put16(f, kBpp, static_cast<std::uint32_t>(bpp));
  Put32(f, kCompression, masks.empty() ? 0 : 3);
  for (std::uint32_t m : masks) {
    f.resize(f.size() + 4);
    Put32(f, f.size() - 4, m);
  }
  Put32(f, kOffBits, static_cast<std::uint32_t>(f.size()));
  const std::size_t stride = static_cast<std::size_t>((w * bpp + 31) / 32 * 4);
  for (int r = 0; r < h; ++r) {
    Bytes line(stride, 0);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = values[static_cast<std::size_t>((h - 1 - r) * w + x)];
      if (bpp == 16)
        Put16(line, static_cast<std::size_t>(2 * x), v);
      else
        Put32(line, static_cast<std::size_t>(4 * x), v);
    }
    f.insert(f.end(), line.begin(), line.end());
  }
  Put32(f, 2, static_cast<std::uint32_t>(f.size()));
  return f;
}

// Runs ImageMagick's convert (Debian's imagemagick, which scripts/deps.sh
// installs); false, with the failure recorded, when it is missing or fails.
bool Convert(const std::vector<std::string>& args) {
  const std::string convert = testsupport::FindProgram("convert");
  if (convert.empty()) {
    ADD_FAILURE() << "ImageMagick's convert is not installed (scripts/deps.sh installs it)";
    return false;
  }
  const testsupport::ProgramRun r = testsupport::RunProgram(convert, args, {"MAGICK_THREAD_LIMIT=1"}, 30000);
  if (r.status != 0) ADD_FAILURE() << "convert failed (" << r.status << "): " << r.err;
  return r.status == 0;
}

// ImageMagick's own decoding of each file, 0xRRGGBB from the top row.
std::vector<std::vector<std::uint32_t>> ImageMagickPixels(const testsupport::TempDir& dir,
                                                          const std::vector<std::string>& files) {
  std::vector<std::string> args = files;
  for (const char* a : {"+adjoin", "-depth", "8"}) args.push_back(a);
  args.push_back("rgb:" + (dir / "decoded-%d.rgb"));
  std::vector<std::vector<std::uint32_t>> out(files.size());
  if (!Convert(args)) return out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Bytes rgb = testsupport::ReadBytes(dir / ("decoded-" + std::to_string(i) + ".rgb"));
    for (std::size_t at = 0; at + 3 <= rgb.size(); at += 3)
      out[i].push_back(static_cast<std::uint32_t>(rgb[at]) << 16 |
                       static_cast<std::uint32_t>(rgb[at + 1]) << 8 | rgb[at + 2]);
  }
  return out;
}

// A picture of runs and single pixels in `colours` (at most 24) distinct
// colours.
std::vector<std::uint32_t> FewColours(int w, int h, int colours) {
  std::vector<std::uint32_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = (x / 3 + 2 * y + ((x * 7 + y * 3) % 5 == 0 ? 1 : 0)) % colours;
      p.push_back(static_cast<std::uint32_t>((i * 0x3B) & 0xFF) << 16 |
                  static_cast<std::uint32_t>((i * 0x95 + 0x20) & 0xFF) << 8 |
                  static_cast<std::uint32_t>((i * 0x51 + 0x80) & 0xFF));
    }
  return p;
}

// The odd widths the tests use, with a height for each: every row ends in
// padding.
const std::pair<int, int> kOddSizes[] = {{1, 4}, {3, 5}, {5, 3}, {17, 6}, {31, 4}, {33, 5}};

// Whether ImageMagick reads back an RLE file of this width whose runs cover
// the padding: where the padding is longer than the row, it carries those
// runs on into the rows above.
bool ImageMagickReadsItsRleBack(int width, int bpp) {
  return (width * bpp + 31) / 32 * 32 / bpp - width <= width;
}

TEST(BitmapDecoder, ColourFieldsAreWidenedByRepeatingTheirBits) {
  struct Case {
    std::uint32_t value;
    int bits;
    std::uint32_t expected;
  } cases[] = {
      {0, 5, 0x00},    {1, 5, 0x08},    {0x10, 5, 0x84},   {0x1E, 5, 0xF7},   {0x1F, 5, 0xFF},
      {0x3F, 6, 0xFF}, {0x20, 6, 0x82}, {1, 1, 0xFF},      {5, 3, 0xB6},      {0xF, 4, 0xFF},
      {0x7, 4, 0x77},  {0xAB, 8, 0xAB}, {0x3FF, 10, 0xFF}, {0x200, 10, 0x80},
  };
  for (const Case& c : cases)
    EXPECT_EQ(imgtool::WidenField(c.value, c.bits), c.expected) << c.value << " of " << c.bits << " bits";
}

TEST(BitmapDecoder, SixteenBitFiveFiveFiveKeepsEveryLevel) {
  // Every 5-bit level of each channel, in the default 5-5-5 layout and as
  // bit fields: red and blue keep their level, green's 6 bits repeat its top
  // bit, so white is 0xFFFF.
  std::vector<std::uint32_t> values;
  for (std::uint32_t v = 0; v < 32; ++v) values.push_back(v << 10 | v << 5 | v);
  for (const auto& masks :
       {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F}}) {
    SCOPED_TRACE(masks.empty() ? "BI_RGB" : "bit fields");
    Picture p;
    std::string error;
    const Bytes f = MaskedBitmap(32, 1, 16, masks, values);
    ASSERT_TRUE(DecodeBitmap(f.data(), f.size(), &p, &error)) << error;
    for (std::uint32_t v = 0; v < 32; ++v) {
      const std::uint16_t expected = static_cast<std::uint16_t>(v << 11 | (v << 1 | v >> 4) << 5 | v);
      EXPECT_EQ(Rgb565(p.pixels[v]), expected) << "level " << v;
    }
    EXPECT_EQ(p.pixels[31], 0xFFFFFFu);
  }

  // Other fields: 4-4-4 in 16 bits, 10-10-10 in 32 bits, 5-6-5.
  struct Case {
    const char* what;
    int bpp;
    std::vector<std::uint32_t> masks;
    std::uint32_t value;
    std::uint32_t rgb;
  } cases[] = {
      {"4-4-4 white", 16, {0xF00, 0x0F0, 0x00F}, 0xFFF, 0xFFFFFF},
      {"4-4-4 levels", 16, {0xF00, 0x0F0, 0x00F}, 0x18F, 0x1188FF},
      {"10-10-10 white", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FFFFFFF, 0xFFFFFF},
      {"10-10-10 half",
       32,
       {0x3FF00000, 0x000FFC00, 0x000003FF},
       0x200u << 20 | 0x100u << 10 | 0x3u,
       0x804000},
      {"5-6-5 white", 16, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xFFFFFF},
      {"8-8-8 BI_RGB", 32, {}, 0x00123456, 0x123456},
  };
  for (const Case& c : cases) {
    Picture p;
    std::string error;
    const Bytes f = MaskedBitmap(1, 1, c.bpp, c.masks, {c.value});
    ASSERT_TRUE(DecodeBitmap(f.data(), f.size(), &p, &error)) << c.what << ": " << error;
    EXPECT_EQ(p.pixels.at(0), c.rgb) << c.what;
  }
}

// Every kind of bitmap the tests write, 9 x 5 pixels of four colours.
struct Kind {
  const char* what;
  BitmapOptions options;
};
const Kind kKinds[] = {
    {"1 bit", {1, false, false, 40}},         {"4 bits", {4, false, false, 40}},
    {"4 bits RLE", {4, true, false, 40}},     {"8 bits", {8, false, false, 40}},
    {"8 bits RLE", {8, true, false, 40}},     {"8 bits core", {8, false, false, 12}},
    {"16 bits", {16, false, false, 40}},      {"16 bits V5", {16, false, false, 124}},
    {"24 bits", {24, false, false, 40}},      {"24 bits top-down", {24, false, true, 40}},
    {"24 bits core", {24, false, false, 12}}, {"32 bits", {32, false, false, 40}},
    {"32 bits V4", {32, false, false, 108}},  {"4 bits top-down", {4, false, true, 40}},
};

std::vector<std::uint32_t> KindPixels(const Kind& k) {
  return k.options.bitsPerPixel == 1 ? std::vector<std::uint32_t>(45, 0xFFFFFF) : Stripes(9, 5);
}

TEST(BitmapDecoder, EveryCutOfEveryKindIsRefused) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.what);
    const Bytes whole = MakeBitmap(9, 5, KindPixels(k), k.options);
    Picture p;
    std::string error;
    ASSERT_TRUE(DecodeBitmap(whole.data(), whole.size(), &p, &error)) << error;
    for (std::size_t n = 0; n < whole.size(); ++n) {
      error.clear();
      p = Picture{9, 5, Solid(9, 5, 0x123456)};
      EXPECT_FALSE(DecodeBitmap(whole.data(), n, &p, &error)) << "cut at " << n;
      EXPECT_FALSE(error.empty()) << "cut at " << n;
    }
  }
}

TEST(BitmapDecoder, HostileHeadersAndDataAreRefusedWithTheirReason) {
  const Bytes b24 = MakeBitmap(10, 10, Solid(10, 10, 0xFF0000));
  BitmapOptions o8;
  o8.bitsPerPixel = 8;
  const Bytes b8 = MakeBitmap(10, 10, Stripes(10, 10), o8);
  BitmapOptions rle8 = o8;
  rle8.rle = true;
  const Bytes r8 = MakeBitmap(10, 10, Stripes(10, 10), rle8);
  BitmapOptions o16;
  o16.bitsPerPixel = 16;
  const Bytes b16 = MakeBitmap(10, 10, Stripes(10, 10), o16);
  const std::size_t r8Data = Get32(r8, kOffBits);

  // The RLE8 bitmap with its pixel data replaced.
  auto rleWith = [&](const Bytes& stream) {
    Bytes f(r8.begin(), r8.begin() + static_cast<long>(r8Data));
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
  };
  // The 24-bit bitmap with its information header grown to n bytes.
  auto headerOf = [&](std::uint32_t n) {
    Bytes f(b24.begin(), b24.begin() + 54);
    f.resize(kInfo + n, 0);
    f.insert(f.end(), b24.begin() + 54, b24.end());
    Put32(f, kInfo, n);
    Put32(f, kOffBits, static_cast<std::uint32_t>(kInfo + n));
    return f;
  };
  auto patched = [](Bytes f, std::function<void(Bytes&)> change) {
    change(f);
    return f;
  };

  struct Case {
    const char* what;
    Bytes file;
    const char* reason;  // a part of the reason
  };
  const std::vector<Case> cases = {
      {"offset past the end", patched(b24, [](Bytes& f) { Put32(f, kOffBits, 100000); }),
       "its pixel data start at byte 100000, but the file has only 374 bytes"},
      {"cut in half", Bytes(b24.begin(), b24.begin() + 187),
       "it is cut short: its pixel data end at byte 374, but the file has only 187 bytes"},
      {"cut by one byte", Bytes(b24.begin(), b24.end() - 1), "but the file has only 373 bytes"},
      {"8 bits cut by one byte", Bytes(b8.begin(), b8.end() - 1), "it is cut short"},
      {"16 bits cut in its masks", Bytes(b16.begin(), b16.begin() + 60), "cut short inside its colour masks"},
      {"cut in the palette", Bytes(b8.begin(), b8.begin() + 100), "its headers and palette end at byte 1078"},
      {"offset inside the headers", patched(b24, [](Bytes& f) { Put32(f, kOffBits, 30); }),
       "start at byte 30, inside its headers"},
      {"offset inside the palette", patched(b8, [](Bytes& f) { Put32(f, kOffBits, 200); }),
       "inside its headers and palette, which end at byte 1078"},
      {"RLE without its end", Bytes(r8.begin(), r8.end() - 2), "without the end-of-bitmap mark"},
      {"RLE cut in half",
       Bytes(r8.begin(), r8.begin() + static_cast<long>(r8Data + (r8.size() - r8Data) / 2)),
       "without the end-of-bitmap mark"},
      {"RLE absolute run cut", rleWith({0, 5, 0, 0, 0}), "without the end-of-bitmap mark"},
      {"RLE delta cut", rleWith({0, 2, 1}), "without the end-of-bitmap mark"},
      // A row of 10 pixels is stored in 12: a run may cover the padding, no more.
      {"RLE run past its padding", rleWith({13, 0, 0, 1}), "goes past the end of a row"},
      {"RLE runs past its padding", rleWith({10, 0, 3, 0, 0, 1}), "goes past the end of a row"},
      {"RLE absolute run past its padding", rleWith({5, 0, 0, 8, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}),
       "goes past the end of a row"},
      {"RLE run after a delta past the padding", rleWith({0, 2, 12, 0, 1, 0, 0, 1}),
       "goes past the end of a row"},
      {"RLE delta out of the picture", rleWith({0, 2, 0, 10, 1, 0, 0, 1}),
       "goes past the end of the picture"},
      {"RLE end of line past the last row", rleWith([] {
         Bytes s;
         for (int i = 0; i < 11; ++i) s.insert(s.end(), {0, 0});
         s.insert(s.end(), {0, 1});
         return s;
       }()),
       "its RLE-coded pixel data go on past the last of its 10 rows at byte 1098"},
      {"RLE 5 million ends of line, no end mark", rleWith(Bytes(10'000'000, 0)),
       "go on past the last of its 10 rows at byte 1098"},
      {"RLE delta past the last row", rleWith({0, 0, 0, 2, 0, 10, 0, 1}),
       "go on past the last of its 10 rows at byte 1080"},
      {"RLE top-down", patched(r8, [](Bytes& f) { Put32(f, kHeight, static_cast<std::uint32_t>(-10)); }),
       "top-down"},
      {"RLE8 with 4 bits", patched(r8, [](Bytes& f) { Put16(f, kBpp, 4); }), "compression 1 is not taken"},
      {"colour outside the palette", patched(b8, [](Bytes& f) { Put32(f, kClrUsed, 2); }),
       "a pixel uses colour 2 of a palette of 2"},
      {"palette of 300", patched(b8, [](Bytes& f) { Put32(f, kClrUsed, 300); }), "palette of 300 colours"},
      {"palette of 2^32-1", patched(b8, [](Bytes& f) { Put32(f, kClrUsed, 0xFFFFFFFF); }),
       "palette of 4294967295 colours"},
      {"header of 16 bytes", headerOf(16), "information header of 16 bytes"},
      {"header of 41 bytes", headerOf(41), "information header of 41 bytes"},
      {"header of 128 bytes", headerOf(128), "information header of 128 bytes"},
      {"header of 2^32-1 bytes", patched(b24, [](Bytes& f) { Put32(f, kInfo, 0xFFFFFFFF); }),
       "information header of 4294967295 bytes"},
      {"header cut", Bytes(b24.begin(), b24.begin() + 40), "cut short inside its information header"},
      {"file header only", Bytes(b24.begin(), b24.begin() + 14), "cut short inside its file header"},
      {"2 planes", patched(b24, [](Bytes& f) { Put16(f, kPlanes, 2); }), "2 colour planes"},
      {"2 bits a pixel", patched(b24, [](Bytes& f) { Put16(f, kBpp, 2); }), "2 bits a pixel"},
      {"JPEG inside", patched(b24, [](Bytes& f) { Put32(f, kCompression, 4); }), "compression 4"},
      {"alpha bit fields", patched(b16, [](Bytes& f) { Put32(f, kCompression, 6); }), "compression 6"},
      {"bit fields with 64-byte header",
       patched(headerOf(64),
               [](Bytes& f) {
                 Put16(f, kBpp, 16);
                 Put32(f, kCompression, 3);
               }),
       "compression 3 is not taken with 16 bits"},
      {"masks not contiguous", patched(b16, [](Bytes& f) { Put32(f, 54, 0xF00F); }), "colour masks 0xF00F"},
      {"empty mask", patched(b16, [](Bytes& f) { Put32(f, 58, 0); }), "colour masks"},
      {"mask beyond 16 bits", patched(b16, [](Bytes& f) { Put32(f, 62, 0x1F0000); }), "within 16 bits"},
      {"width 0", patched(b24, [](Bytes& f) { Put32(f, kWidth, 0); }), "0 x 10 pixels is not a picture"},
      {"width negative", patched(b24, [](Bytes& f) { Put32(f, kWidth, static_cast<std::uint32_t>(-10)); }),
       "-10 x 10 pixels"},
      {"height 0", patched(b24, [](Bytes& f) { Put32(f, kHeight, 0); }), "10 x 0 pixels"},
      {"height INT_MIN", patched(b24, [](Bytes& f) { Put32(f, kHeight, 0x80000000u); }), "is not a picture"},
      {"not a bitmap", patched(b24, [](Bytes& f) { f[1] = 'A'; }), "it is not a bitmap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Twice, over two different earlier pictures: the same refusal.
    Picture p{10, 10, Solid(10, 10, 0xFF0000)};
    std::string error, again;
    EXPECT_FALSE(DecodeBitmap(c.file.data(), c.file.size(), &p, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    p = Picture{};
    EXPECT_FALSE(DecodeBitmap(c.file.data(), c.file.size(), &p, &again));
    EXPECT_EQ(error, again);
  }
}

TEST(BitmapDecoder, EveryInformationHeaderSizeIsTaken) {
  // The 24-bit picture with its header grown to each size (BI_RGB), and the
  // 16-bit one with its masks inside the 52- and 56-byte headers.
  const std::vector<std::uint32_t> pixels = Stripes(5, 3);
  const Bytes b24 = MakeBitmap(5, 3, pixels);
  BitmapOptions o16;
  o16.bitsPerPixel = 16;
  const Bytes b16 = MakeBitmap(5, 3, pixels, o16);  // 40-byte header, then the masks
  for (std::uint32_t size : {40u, 52u, 56u, 64u, 108u, 124u}) {
    for (const Bytes* base : {&b24, &b16}) {
      if (base == &b16 && size != 52 && size != 56) continue;
      SCOPED_TRACE(std::to_string(size) + (base == &b16 ? " bytes, bit fields" : " bytes"));
      const std::size_t after = base == &b16 ? 66 : 54;  // the masks end inside the grown header
      Bytes f(base->begin(), base->begin() + static_cast<long>(after));
      f.resize(kInfo + size, 0);
      f.insert(f.end(), base->begin() + static_cast<long>(after), base->end());
      Put32(f, kInfo, size);
      Put32(f, kOffBits, static_cast<std::uint32_t>(kInfo + size));
      Picture p;
      std::string error;
      ASSERT_TRUE(DecodeBitmap(f.data(), f.size(), &p, &error)) << error;
      EXPECT_EQ(p.pixels, pixels);
    }
  }
}

TEST(BitmapDecoder, HugeDeclaredSizesGiveTheSizeAlone) {
  const Bytes b24 = MakeBitmap(10, 10, Solid(10, 10, 0xFF0000));
  for (auto [w, h] : {std::pair{0x7FFFFFFF, 10}, std::pair{10, 256}, std::pair{256, -3}}) {
    Bytes f = b24;
    Put32(f, kWidth, static_cast<std::uint32_t>(w));
    Put32(f, kHeight, static_cast<std::uint32_t>(h));
    Picture p{10, 10, Solid(10, 10, 1)};
    std::string error;
    ASSERT_TRUE(DecodeBitmap(f.data(), f.size(), &p, &error)) << error;
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, h < 0 ? -h : h);
    EXPECT_TRUE(p.pixels.empty());
  }
}

TEST(BitmapDecoder, WhatAnRleStreamLeavesOutIsPaletteEntryZero) {
  BitmapOptions o;
  o.bitsPerPixel = 8;
  o.rle = true;
  // Palette: red (entry 0, the first colour met), then green.
  std::vector<std::uint32_t> pixels = Solid(4, 3, 0xFF0000);
  pixels[1] = 0x00FF00;
  const Bytes base = MakeBitmap(4, 3, pixels, o);
  const std::size_t data = Get32(base, kOffBits);
  struct Case {
    const char* what;
    Bytes stream;
    std::vector<std::uint32_t> expected;  // rows from the top
  } cases[] = {
      {"early end of bitmap",
       {2, 1, 0, 1},
       {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,  //
        0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,  //
        0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000}},
      {"delta, then a run",
       {0, 2, 1, 2, 1, 1, 0, 1},
       {0xFF0000, 0x00FF00, 0xFF0000, 0xFF0000,  //
        0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,  //
        0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}},
      {"absolute run, padded",
       {0, 3, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0},
       {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,  //
        0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,  //
        0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000}},
  };
  for (const Case& c : cases) {
    Bytes f(base.begin(), base.begin() + static_cast<long>(data));
    f.insert(f.end(), c.stream.begin(), c.stream.end());
    Picture p{4, 3, Solid(4, 3, 0x123456)};
    std::string error;
    ASSERT_TRUE(DecodeBitmap(f.data(), f.size(), &p, &error)) << c.what << ": " << error;
    EXPECT_EQ(p.pixels, c.expected) << c.what;
  }
}

TEST(BitmapDecoder, EveryKindImageMagickWritesGivesItsPixels) {
  // The kinds of bitmap ImageMagick writes (BMP3: the 40-byte header, BMP2:
  // the core header, BMP: the 108- or 124-byte one), each at odd widths,
  // from 8-bit palette pictures of 2, 6 or 24 colours. Its 8-bit RLE runs
  // cover each row's padding. The pixels are the picture's where the kind
  // keeps them, and ImageMagick's own decoding of the file in every bit it
  // keeps (its 4-bit fields it widens as v << 4, we as v * 17).
  struct Kind {
    const char* what;
    int colours;
    std::vector<std::string> options;  // before the output
    const char* format;
    std::uint32_t headerSize, bpp, compression;  // what ImageMagick writes
    bool keeps = true;                           // the picture's own colours
    int bits = 8;                                // that agree with ImageMagick's decoding
  } kinds[] = {
      {"RLE8", 24, {"-compress", "RLE"}, "BMP3", 40, 8, 1},
      {"RLE8, few colours", 6, {"-compress", "RLE"}, "BMP3", 40, 8, 1},
      {"RLE8, 124-byte header", 24, {"-compress", "RLE"}, "BMP", 124, 8, 1},
      {"1 bit", 2, {"-compress", "None"}, "BMP3", 40, 1, 0},
      {"4 bits", 6, {"-compress", "None"}, "BMP3", 40, 4, 0},
      {"4 bits, 124-byte header", 6, {"-compress", "None"}, "BMP", 124, 4, 0},
      {"8 bits", 24, {"-compress", "None"}, "BMP3", 40, 8, 0},
      {"8 bits, core header", 24, {}, "BMP2", 12, 8, 0},
      {"24 bits", 24, {"-type", "TrueColor"}, "BMP3", 40, 24, 0},
      {"24 bits, core header", 24, {"-type", "TrueColor"}, "BMP2", 12, 24, 0},
      {"24 bits, 124-byte header", 24, {"-type", "TrueColor"}, "BMP", 124, 24, 0},
      {"32 bits, alpha", 24, {"-alpha", "set", "-define", "bmp3:alpha=true"}, "BMP3", 40, 32, 0},
      {"32 bits, alpha fields",
       24,
       {"-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "+channel"},
       "BMP",
       124,
       32,
       3},
      {"16 bits, 5-6-5",
       24,
       {"-type", "TrueColor", "-define", "bmp:subtype=RGB565"},
       "BMP",
       124,
       16,
       3,
       false},
      {"16 bits, 5-5-5",
       24,
       {"-type", "TrueColor", "-define", "bmp:subtype=RGB555"},
       "BMP",
       124,
       16,
       3,
       false},
      {"16 bits, 1-5-5-5",
       24,
       {"-alpha", "set", "-define", "bmp:subtype=ARGB1555"},
       "BMP",
       124,
       16,
       3,
       false},
      {"16 bits, 4-4-4-4",
       24,
       {"-alpha", "set", "-define", "bmp:subtype=ARGB4444"},
       "BMP",
       124,
       16,
       3,
       false,
       4},
  };
  // One convert writes them all: the sources of 2, 6 and 24 colours, size
  // by size, then for each kind a clone of the sources it takes, written
  // with its options, each kind's options kept within its parentheses.
  testsupport::TempDir dir;
  const int sources[] = {2, 6, 24};
  BitmapOptions palette8;
  palette8.bitsPerPixel = 8;
  std::vector<std::string> args;
  for (int colours : sources)
    for (const auto& [w, h] : kOddSizes) {
      Bytes b = MakeBitmap(w, h, FewColours(w, h, colours), palette8);
      Put32(b, kClrUsed, static_cast<std::uint32_t>(colours));  // what ImageMagick takes its depth from
      args.push_back(
          testsupport::WriteFileIn(dir.path(), "source" + std::to_string(args.size()) + ".bmp", b));
    }
  args.push_back("-respect-parentheses");
  const std::size_t sizes = std::size(kOddSizes);
  std::vector<std::string> written;  // every file, kind by kind, size by size
  for (const Kind& k : kinds) {
    const std::size_t first =
        static_cast<std::size_t>(std::find(std::begin(sources), std::end(sources), k.colours) - sources) *
        sizes;
    args.insert(args.end(), {"(", "-clone", std::to_string(first) + "-" + std::to_string(first + sizes - 1)});
    args.insert(args.end(), k.options.begin(), k.options.end());
    const std::string name = dir / ("kind" + std::to_string(&k - kinds));
    args.insert(args.end(),
                {"+adjoin", "-write", std::string(k.format) + ":" + name + "-%d.bmp", "+delete", ")"});
    for (std::size_t i = 0; i < sizes; ++i) written.push_back(name + "-" + std::to_string(i) + ".bmp");
  }
  args.push_back("null:");
  ASSERT_TRUE(Convert(args));
  const auto theirs = ImageMagickPixels(dir, written);

  for (std::size_t n = 0; n < written.size(); ++n) {
    const Kind& k = kinds[n / sizes];
    const auto [w, h] = kOddSizes[n % sizes];
    SCOPED_TRACE(std::string(k.what) + ", " + std::to_string(w) + " x " + std::to_string(h));
    const Bytes f = testsupport::ReadBytes(written[n]);
    ASSERT_GE(f.size(), 26u);
    const bool core = Get32(f, kInfo) == 12;
    EXPECT_EQ(Get32(f, kInfo), k.headerSize);
    EXPECT_EQ(f[core ? 24 : kBpp], k.bpp);
    EXPECT_EQ(core ? 0 : Get32(f, kCompression), k.compression);
    Picture p;
    std::string error;
    ASSERT_TRUE(DecodeBitmap(f.data(), f.size(), &p, &error)) << error;
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    if (k.keeps) {
      EXPECT_EQ(p.pixels, FewColours(w, h, k.colours));
    }
    if (k.compression == 1 && !ImageMagickReadsItsRleBack(w, 8)) continue;  // the picture decides
    const std::uint32_t mask = k.bits == 8 ? 0xFFFFFF : 0xF0F0F0;
    ASSERT_EQ(theirs[n].size(), p.pixels.size());
    int differ = 0;
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
      if ((p.pixels[i] & mask) != (theirs[n][i] & mask)) ++differ;
    EXPECT_EQ(differ, 0);
  }
}

// An RLE stream that codes each stored row whole, its padding included (its
// indexes 0): runs of equal pixels, absolute runs where they vary.
Bytes RleOverStoredRows(int w, int h, const std::vector<unsigned>& indexes, int bpp) {
  const int stored = (w * bpp + 31) / 32 * 32 / bpp;
  Bytes s;
  for (int r = 0; r < h; ++r) {
    std::vector<unsigned> row(indexes.begin() + (h - 1 - r) * w, indexes.begin() + (h - r) * w);
    row.resize(static_cast<std::size_t>(stored), 0);
    for (std::size_t x = 0; x < row.size();) {
      std::size_t n = 1;
      while (x + n < row.size() && n < 255 && row[x + n] == row[x]) ++n;
      if (n == 1 && row.size() - x >= 3) {  // absolute: up to the next pair of equal pixels
        n = 3;
        while (x + n < row.size() && n < 255 && !(x + n + 1 < row.size() && row[x + n] == row[x + n + 1]))
          ++n;
        s.insert(s.end(), {0, static_cast<std::uint8_t>(n)});
        Bytes run;
        for (std::size_t i = 0; i < n; ++i) {
          if (bpp == 8)
            run.push_back(static_cast<std::uint8_t>(row[x + i]));
          else if (i % 2 == 0)
            run.push_back(static_cast<std::uint8_t>(row[x + i] << 4));
          else
            run.back() = static_cast<std::uint8_t>(run.back() | row[x + i]);
        }
        if (run.size() % 2) run.push_back(0);
        s.insert(s.end(), run.begin(), run.end());
      } else {
        s.push_back(static_cast<std::uint8_t>(n));
        s.push_back(static_cast<std::uint8_t>(bpp == 8 ? row[x] : row[x] << 4 | row[x]));
      }
      x += n;
    }
    s.insert(s.end(), {0, 0});
  }
  s.insert(s.end(), {0, 1});
  return s;
}

TEST(BitmapDecoder, RleCodedOverWholeStoredRowsDecodesAsImageMagickDecodesIt) {
  // 4-bit RLE, which ImageMagick does not write, and 8-bit RLE with absolute
  // runs, coded as ImageMagick codes its RLE8 files: over each stored row,
  // padding and all.
  testsupport::TempDir dir;
  std::vector<std::string> written;
  std::vector<std::vector<std::uint32_t>> pictures;
  for (int bpp : {4, 8})
    for (const auto& [w, h] : kOddSizes) {
      const std::vector<std::uint32_t> pixels = FewColours(w, h, 6);
      BitmapOptions o;
      o.bitsPerPixel = bpp;
      o.rle = true;
      Bytes f = MakeBitmap(w, h, pixels, o);
      f.resize(Get32(f, kOffBits));
      std::map<std::uint32_t, unsigned> index;  // from the file's palette
      for (unsigned i = 0; i < (1u << bpp); ++i) index.emplace(Get32(f, 54 + 4 * i) & 0xFFFFFF, i);
      std::vector<unsigned> indexes;
      for (std::uint32_t rgb : pixels) indexes.push_back(index.at(rgb));
      const Bytes stream = RleOverStoredRows(w, h, indexes, bpp);
      f.insert(f.end(), stream.begin(), stream.end());
      Put32(f, 2, static_cast<std::uint32_t>(f.size()));
      Put32(f, 34, static_cast<std::uint32_t>(stream.size()));
      written.push_back(
          testsupport::WriteFileIn(dir.path(), "rle" + std::to_string(written.size()) + ".bmp", f));
      pictures.push_back(pixels);
    }
  const auto theirs = ImageMagickPixels(dir, written);
  for (std::size_t n = 0; n < written.size(); ++n) {
    const Bytes f = testsupport::ReadBytes(written[n]);
    const int w = static_cast<int>(Get32(f, kWidth));
    const int bpp = f[kBpp];
    SCOPED_TRACE(std::to_string(bpp) + " bits, width " + std::to_string(w));
    Picture p;
    std::string error;
    ASSERT_TRUE(DecodeBitmap(f.data(), f.size(), &p, &error)) << error;
    EXPECT_EQ(p.pixels, pictures[n]);
    if (ImageMagickReadsItsRleBack(w, bpp)) {
      EXPECT_EQ(p.pixels, theirs[n]);
    }
  }
}

TEST(BitmapDecoder, RunsMayCoverTheirRowsPadding) {
  // 3 x 2 pixels: green at the bottom left, red elsewhere (palette entries 1
  // and 0). A row of 3 pixels is stored in 4 bytes: 4 pixels of 8 bits, 8
  // of 4 bits; a run may fill them, and what falls past the picture's width
  // is dropped, whatever its colour.
  std::vector<std::uint32_t> pixels = Solid(3, 2, 0xFF0000);
  pixels[3] = 0x00FF00;
  const std::vector<std::uint32_t> red = Solid(3, 2, 0xFF0000);
  const std::vector<std::uint32_t> greenRow = {0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00};
  const std::vector<std::uint32_t> alternate = {0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00};
  struct Case {
    const char* what;
    int bpp;
    Bytes stream;
    std::vector<std::uint32_t> expected;  // rows from the top
    std::uint32_t colours = 0;            // palette entries when not all
  } cases[] = {
      {"8 bits: a run over the padding", 8, {4, 1, 0, 0, 4, 0, 0, 1}, greenRow},
      {"8 bits: runs ending in the padding", 8, {2, 1, 2, 1, 0, 0, 0, 1}, greenRow},
      {"8 bits: an absolute run over the padding", 8, {0, 4, 1, 0, 1, 0, 0, 0, 0, 1}, alternate},
      {"8 bits: a run in the padding alone", 8, {3, 0, 1, 1, 0, 0, 0, 1}, red},
      {"8 bits: the padding outside a palette of 2", 8, {3, 1, 1, 200, 0, 1}, greenRow, 2},
      {"4 bits: a run over the padding", 4, {8, 0x10, 0, 0, 0, 1}, alternate},
      {"4 bits: an absolute run over the padding", 4, {0, 7, 0x10, 0x11, 0x11, 0x10, 0, 1}, alternate},
      {"4 bits: the padding outside a palette of 2", 4, {3, 0x11, 5, 0xFF, 0, 1}, greenRow, 2},
      {"4 bits: ended after the last row", 4, {8, 0x11, 0, 0, 8, 0, 0, 0}, greenRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitmapOptions o;
    o.bitsPerPixel = c.bpp;
    o.rle = true;
    Bytes f = MakeBitmap(3, 2, pixels, o);
    f.resize(Get32(f, kOffBits));
    f.insert(f.end(), c.stream.begin(), c.stream.end());
    if (c.colours) Put32(f, kClrUsed, c.colours);  // the pixel data stay where they are
    Picture p;
    std::string error;
    ASSERT_TRUE(DecodeBitmap(f.data(), f.size(), &p, &error)) << error;
    EXPECT_EQ(p.pixels, c.expected);
  }
}

}  // namespace
