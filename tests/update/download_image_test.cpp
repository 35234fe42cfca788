/*
 * Pins down the 15-byte download header, the zero-filled 1024-byte block that carries it, and the
 * images built around that block. Tables of cases go through encoding and decoding, packet
 * rounding, image writing, the field rules of the tools, the check for cut-short files and the
 * printed listing. Expected values are literals, so a change of layout or wording shows up here.
 * The tests share no state: those that need files make their own temporary folder, and an image is
 * written and closed before it is read back and decoded.
 */
#include "update/download_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "support/files.h"

namespace update {
namespace {

using testsupport::Bytes;

// Assembles the value byte by byte, so the result does not depend on the host's byte order. The
// top byte is widened to unsigned before its shift, because 0x80 or more shifted by 24 does not
// fit a signed int; the lower three bytes fit after promotion.
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

TEST(DownloadHeader, EncodeLaysOutFieldsLittleEndianThenZeros) {
  // The '#' row has a port and flash number outside the named constants and negative fields:
  // encoding stores what it is given and validates nothing.
  const DownloadHeader cases[] = {
      {'$', PORT_USB, FLASH_NAND, 0x80, 128, 2},
      {'$', PORT_UART, FLASH_EFLASH, 0x12345678, 0x7FFFFC00, 0x1FFFFF},
      {'#', 7, 9, -1, -2, static_cast<std::int32_t>(0x80000000u)},
  };
  for (const auto& h : cases) {
    const HeaderBlock b = EncodeHeaderBlock(h);
    EXPECT_EQ(b[0], h.marker);
    EXPECT_EQ(b[1], h.port);
    EXPECT_EQ(b[2], h.flashMemory);
    EXPECT_EQ(Le32(&b[3]), static_cast<std::uint32_t>(h.startAddress));
    EXPECT_EQ(Le32(&b[7]), static_cast<std::uint32_t>(h.fileSize));
    EXPECT_EQ(Le32(&b[11]), static_cast<std::uint32_t>(h.packetCount));
    for (int i = DOWNLOAD_HEADER_SIZE; i < HEADER_BLOCK_SIZE; ++i) ASSERT_EQ(b[i], 0) << i;
    // Decoding refuses a block without the '$' marker, so only the '$' rows can make the round
    // trip.
    if (h.marker == '$') {
      DownloadHeader back;
      ASSERT_EQ(DecodeDownloadHeader(b.data(), b.size(), &back), HeaderStatus::kOk);
      EXPECT_EQ(back, h);
    }
  }
  // Checks the byte order without Le32: the lowest byte, 0x01, must come first at offset 3 and the
  // highest, 0x04, last at offset 6.
  const HeaderBlock b = EncodeHeaderBlock({'$', 1, 3, 0x04030201, 0, 0});
  EXPECT_EQ(b[3], 0x01);
  EXPECT_EQ(b[6], 0x04);
}

TEST(DownloadHeader, DecodeChecksOnlyLengthAndMarker) {
  struct Case {
    Bytes bytes;
    HeaderStatus expected;
  };
  // Exactly one header long. Only the marker is forced; the other 14 bytes stay random and must
  // still decode as kOk, so field values are not checked.
  Bytes garbage = testsupport::RandomBytes(15, 1);
  garbage[0] = '$';
  Bytes noMarker = garbage;
  noMarker[0] = '#';
  // Length is judged before the marker: a lone '#' is kShort, not kNoMarker, and 14 bytes of '$'
  // are still one too few.
  const Case cases[] = {
      {{}, HeaderStatus::kShort},          {Bytes(14, '$'), HeaderStatus::kShort},
      {Bytes{'#'}, HeaderStatus::kShort},  {garbage, HeaderStatus::kOk},
      {noMarker, HeaderStatus::kNoMarker}, {Bytes(15, 0), HeaderStatus::kNoMarker},
  };
  for (const auto& c : cases) {
    DownloadHeader h;
    EXPECT_EQ(DecodeDownloadHeader(c.bytes.data(), c.bytes.size(), &h), c.expected)
        << "size " << c.bytes.size();
  }
  DownloadHeader h;
  ASSERT_EQ(DecodeDownloadHeader(garbage.data(), garbage.size(), &h), HeaderStatus::kOk);
  EXPECT_EQ(h.port, garbage[1]);
  EXPECT_EQ(h.flashMemory, garbage[2]);
  EXPECT_EQ(static_cast<std::uint32_t>(h.packetCount), Le32(&garbage[11]));
  EXPECT_STREQ(HeaderRejectionText(HeaderStatus::kShort), "short (fewer than 15 bytes)");
  EXPECT_STREQ(HeaderRejectionText(HeaderStatus::kNoMarker), "no '$' marker");
}

TEST(DownloadHeader, PacketSizesAndRounding) {
  EXPECT_EQ(PacketSize(PORT_UART), 1024);
  EXPECT_EQ(PacketSize(PORT_USB), 64);
  struct Case {
    std::int64_t length;
    int port;
    std::int64_t rounded;
  };
  // Zero stays zero and an exact multiple is unchanged; anything else goes up to the next packet.
  // For USB, 5000 bytes need 79 packets of 64, which gives 5056.
  const Case cases[] = {{0, PORT_UART, 0},       {1, PORT_UART, 1024}, {1024, PORT_UART, 1024},
                        {1025, PORT_UART, 2048}, {0, PORT_USB, 0},     {1, PORT_USB, 64},
                        {64, PORT_USB, 64},      {100, PORT_USB, 128}, {5000, PORT_USB, 5056}};
  for (const auto& c : cases)
    EXPECT_EQ(RoundUpToPacket(c.length, c.port), c.rounded) << c.length << " port " << c.port;
}

TEST(DownloadHeader, WriteDownloadImageWrapsAndPads) {
  struct Case {
    std::int64_t length;
    int port;
    int flash;
    std::int32_t start;
    std::int32_t fileSize;
    std::int32_t packetCount;
  };
  // fileSize is the payload length after rounding, and packetCount is that size divided by the
  // packet size: 70001 bytes over USB become 1094 packets of 64, or 70016, leaving 15 zeros of
  // padding.
  const Case cases[] = {
      {0, PORT_UART, FLASH_EFLASH, 0, 0, 0},            // header block alone
      {1, PORT_UART, FLASH_EFLASH, 0x8000, 1024, 1},    // 1023 zeros after the byte
      {100, PORT_USB, FLASH_SERIAL, 0x10000, 128, 2},   // 1152 bytes in all
      {2048, PORT_UART, FLASH_SERIAL, 1, 2048, 2},      // exact multiple: no padding
      {128, PORT_USB, FLASH_NAND, 0x10000, 128, 2},     // NAND address stored as given
      {70001, PORT_USB, FLASH_EFLASH, 0, 70016, 1094},  // more than one copy chunk
  };
  testsupport::TempDir dir;
  const std::int64_t skip = 7;  // the payload starts where the input stands
  for (const auto& c : cases) {
    // The 50 bytes beyond the payload show that copying stops at the given length and not at the
    // end of the input; were they copied, the zero check on the padding would catch them.
    const Bytes input = testsupport::RandomBytes(static_cast<std::size_t>(skip + c.length + 50), 9);
    ASSERT_TRUE(testsupport::WriteBytes(dir / "in", input));
    std::FILE* in = std::fopen((dir / "in").c_str(), "rb");
    std::FILE* out = std::fopen((dir / "out").c_str(), "wb");
    ASSERT_TRUE(in && out);
    ASSERT_EQ(std::fseek(in, skip, SEEK_SET), 0);
    EXPECT_EQ(WriteDownloadImage(in, out, c.length, c.start, c.flash, c.port), 0);
    // Closing flushes the buffered output; read back before that, the image could look too short.
    std::fclose(in);
    std::fclose(out);

    const Bytes image = testsupport::ReadBytes(dir / "out");
    SCOPED_TRACE("length " + std::to_string(c.length));
    ASSERT_EQ(image.size(), static_cast<std::size_t>(HEADER_BLOCK_SIZE + c.fileSize));
    DownloadHeader h;
    ASSERT_EQ(DecodeDownloadHeader(image.data(), image.size(), &h), HeaderStatus::kOk);
    // The casts are needed because braces do not allow an int variable to narrow to a byte.
    EXPECT_EQ(h, (DownloadHeader{'$', static_cast<std::uint8_t>(c.port), static_cast<std::uint8_t>(c.flash),
                                 c.start, c.fileSize, c.packetCount}));
    for (int i = DOWNLOAD_HEADER_SIZE; i < HEADER_BLOCK_SIZE; ++i) ASSERT_EQ(image[i], 0);
    EXPECT_TRUE(
        std::equal(input.begin() + skip, input.begin() + skip + c.length, image.begin() + HEADER_BLOCK_SIZE));
    for (std::size_t i = HEADER_BLOCK_SIZE + c.length; i < image.size(); ++i) ASSERT_EQ(image[i], 0);
  }
}

TEST(DownloadHeader, WriteDownloadImageReportsAnInputThatEndsEarly) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteBytes(dir / "in", Bytes(10, 1)));
  std::FILE* in = std::fopen((dir / "in").c_str(), "rb");
  std::FILE* out = std::fopen((dir / "out").c_str(), "wb");
  ASSERT_TRUE(in && out);
  // The input holds 10 of the 100 bytes asked for, so the result is -1 instead of the 0 of a
  // complete copy.
  EXPECT_EQ(WriteDownloadImage(in, out, 100, 0, FLASH_EFLASH, PORT_USB), -1);
  std::fclose(in);
  std::fclose(out);
}

TEST(DownloadHeader, ToolFieldRules) {
  struct Case {
    int port, flash;
    std::uint32_t s;
    std::int64_t d;
    DownloadHeader expected;
    std::int64_t padding;
  };
  // For NAND the start address becomes a page number, the address divided by 512: 0x10000 gives
  // 0x80, and so does 0x10100. Other flash keeps the address as given. USB with NAND is the one
  // pairing that keeps the exact size and adds no padding, yet its packet count is still rounded
  // up: 100 bytes count as 2 packets.
  const Case cases[] = {
      {PORT_UART, FLASH_SERIAL, 0x1234, 1, {'$', 0, 2, 0x1234, 1024, 1}, 1023},
      {PORT_UART, FLASH_SERIAL, 0, 2048, {'$', 0, 2, 0, 2048, 2}, 0},
      {PORT_UART, FLASH_NAND, 0x10000, 1025, {'$', 0, 3, 0x80, 2048, 2}, 1023},
      {PORT_USB, FLASH_SERIAL, 0x20000, 100, {'$', 1, 2, 0x20000, 128, 2}, 28},
      {PORT_USB, FLASH_NAND, 0x10000, 100, {'$', 1, 3, 0x80, 100, 2}, 0},  // not rounded
      {PORT_USB, FLASH_NAND, 0x10100, 128, {'$', 1, 3, 0x80, 128, 2}, 0},  // remainder dropped
      {PORT_USB, FLASH_NAND, 0x10000, 0, {'$', 1, 3, 0x80, 0, 0}, 0},
      {PORT_UART, FLASH_NAND, 0xFFFFFFFFu, 0, {'$', 0, 3, 0x7FFFFF, 0, 0}, 0},  // unsigned
      {PORT_USB, FLASH_SERIAL, 0xFFFFFFFFu, 64, {'$', 1, 2, -1, 64, 1}, 0},
  };
  for (const auto& c : cases) {
    const ToolHeader t = MakeToolHeader(c.port, c.flash, c.s, c.d);
    EXPECT_EQ(t.header, c.expected) << "port " << c.port << " flash " << c.flash << " D " << c.d;
    EXPECT_EQ(t.padding, c.padding) << "port " << c.port << " flash " << c.flash << " D " << c.d;
    // What the tools write is a whole image: it may be sent.
    EXPECT_TRUE(HoldsWholeImage(t.header, HEADER_BLOCK_SIZE + c.d + t.padding)) << "D " << c.d;
  }
}

// Only a file that holds the header block and the payload its header
// declares is sent; the reason names both sizes.
TEST(DownloadHeader, WholeImagesOnly) {
  struct Case {
    std::int32_t fileSize;
    std::uint64_t fileLength;
    const char* refusal;  // nullptr: whole
  };
  // A file is whole when it has at least 1024 bytes plus the declared size: for 4096 that is 5120,
  // so 5119 is refused. Below 1024 the wording differs, since there is no payload to count.
  const Case cases[] = {
      {4096, 1024 + 4096, nullptr},
      {4096, 1024 + 5000, nullptr},  // more than declared (a voice NAND image)
      {0, 1024, nullptr},            // the header block alone, declaring nothing
      {4096, 1024 + 4095, "image cut short: its header declares 4096 payload bytes, the file holds 4095"},
      {4096, 1024, "image cut short: its header declares 4096 payload bytes, the file holds 0"},
      {0, 1023,
       "image cut short: its header declares 0 payload bytes, the file holds only 1023 bytes, not even its "
       "1024-byte header block"},
      // fileSize is unsigned: 0xFFFFFFFF declares 4 GiB - 1, not -1.
      {-1, 1024 + 70000,
       "image cut short: its header declares 4294967295 payload bytes, the file holds 70000"},
      {-1, 1024 + 0xFFFFFFFFull, nullptr},
  };
  for (const auto& c : cases) {
    const DownloadHeader h{'$', PORT_USB, FLASH_SERIAL, 0, c.fileSize, 0};
    SCOPED_TRACE(std::to_string(c.fileSize) + " in " + std::to_string(c.fileLength));
    EXPECT_EQ(HoldsWholeImage(h, c.fileLength), c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_EQ(CutShortText(h, c.fileLength).source, c.refusal);
    }
  }

  // ReadHeaderBytes gives the length of the file it read.
  testsupport::TempDir dir;
  const HeaderBlock block = EncodeHeaderBlock({'$', PORT_UART, FLASH_SERIAL, 0, 2048, 2});
  Bytes file(block.begin(), block.end());
  // Declares 2048 payload bytes but holds 1500. ReadHeaderBytes still returns kOk: it reports the
  // length, 2524, and leaves the judgement to HoldsWholeImage.
  file.resize(1024 + 1500, 7);
  ASSERT_TRUE(testsupport::WriteBytes(dir / "cut.hdr", file));
  std::uint8_t bytes[DOWNLOAD_HEADER_SIZE];
  std::size_t count = 0;
  std::uint64_t length = 0;
  ASSERT_EQ(ReadHeaderBytes(dir / "cut.hdr", bytes, &count, nullptr, &length), HeaderRead::kOk);
  EXPECT_EQ(count, 15u);
  EXPECT_EQ(length, 2524u);
}

TEST(DownloadHeader, ListingLines) {
  struct Case {
    DownloadHeader h;
    std::vector<std::string> lines;
  };
  // NAND page numbers are turned back into byte addresses, 0x80 times 512 being 0x00010000;
  // unknown flash types show the stored number. Port 2 is listed as USB, like port 1. The file
  // size is printed signed, so -1 appears as such here although the whole-image check reads it as
  // 4294967295.
  const Case cases[] = {
      {{'$', 1, 3, 0x80, 100, 2},
       {"-> port: USB", "-> flash memory: NAND", "-> start address: 0x00010000", "-> file size: 100",
        "-> packet count: 2"}},
      {{'$', 0, 2, 0x1234, 1024, 1},
       {"-> port: UART", "-> flash memory: Serial", "-> start address: 0x00001234", "-> file size: 1024",
        "-> packet count: 1"}},
      {{'$', 2, 1, static_cast<std::int32_t>(0xDEADBEEF), -1, static_cast<std::int32_t>(0x80000000u)},
       {"-> port: USB", "-> flash memory: e-flash", "-> start address: 0xdeadbeef", "-> file size: -1",
        "-> packet count: -2147483648"}},
      // A NAND page number whose byte address does not fit 32 bits wraps.
      {{'$', 0, 3, 0x00800001, 0, 0},
       {"-> port: UART", "-> flash memory: NAND", "-> start address: 0x00000200", "-> file size: 0",
        "-> packet count: 0"}},
      {{'$', 1, 7, 0x80, 64, 1},
       {"-> port: USB", "-> flash memory: unknown (7)", "-> start address: 0x00000080", "-> file size: 64",
        "-> packet count: 1"}},
      {{'$', 1, 0, 5, 64, 1},
       {"-> port: USB", "-> flash memory: unknown (0)", "-> start address: 0x00000005", "-> file size: 64",
        "-> packet count: 1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListDownloadHeader(c.h), c.lines);
}

}  // namespace
}  // namespace update
