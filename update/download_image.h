// Download images: the one file format the device receives. A 1024-byte
// header block, whose first 15 bytes are the download header, followed by
// the payload, zero-padded to the port's packet size as the writers do it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"

namespace update {

constexpr int HEADER_BLOCK_SIZE = 1024;
constexpr int DOWNLOAD_HEADER_SIZE = 15;

constexpr std::uint8_t HEADER_MARKER = '$';

constexpr std::uint8_t PORT_UART = 0;
constexpr std::uint8_t PORT_USB = 1;

constexpr std::uint8_t FLASH_EFLASH = 1;
constexpr std::uint8_t FLASH_SERIAL = 2;
constexpr std::uint8_t FLASH_NAND = 3;

constexpr int UART_PACKET_SIZE = 1024;
constexpr int USB_PACKET_SIZE = 64;
constexpr int NAND_PAGE_SIZE = 512;

// The 15 bytes at the start of a download image. The 32-bit fields are
// little-endian in the file; writers compute them in signed 32-bit
// arithmetic and readers take them as they stand.
struct DownloadHeader {
  std::uint8_t marker = HEADER_MARKER;
  std::uint8_t port = PORT_UART;
  std::uint8_t flashMemory = FLASH_EFLASH;
  std::int32_t startAddress = 0;  // byte address; NAND page number from the image/voice tools
  std::int32_t fileSize = 0;      // payload bytes announced to the device
  std::int32_t packetCount = 0;   // packets of the port's packet size

  bool operator==(const DownloadHeader&) const = default;
};

using HeaderBlock = std::array<std::uint8_t, HEADER_BLOCK_SIZE>;

// The 1024-byte header block: the 15 field bytes, then 1009 zero bytes.
HeaderBlock EncodeHeaderBlock(const DownloadHeader& header);

enum class HeaderStatus {
  kOk,
  kShort,     // fewer than 15 bytes were read
  kNoMarker,  // byte 0 is not '$'
};

// Decodes the bytes read from the start of a file. Checks only the count
// and the marker; *header is filled only for kOk.
HeaderStatus DecodeDownloadHeader(const void* bytes, std::size_t count, DownloadHeader* header);

// Reads the first DOWNLOAD_HEADER_SIZE bytes of a file (fewer when the file
// is shorter) for DecodeDownloadHeader; *count gets how many came, and
// *fileLength, when given, the file's length (of the file read, for
// HoldsWholeImage). Only a regular file is read: the open never waits (a
// FIFO without a writer), and a FIFO, device or folder is refused.
enum class HeaderRead {
  kOk,
  kOpenFailed,  // the file could not be opened (*error = errno)
  kReadFailed,  // opened, but reading failed (*error = errno; *count = bytes read)
  kNotRegular,  // not a regular file (*error = 0)
};
HeaderRead ReadHeaderBytes(const std::string& path, std::uint8_t (&bytes)[DOWNLOAD_HEADER_SIZE],
                           std::size_t* count, int* error = nullptr, std::uint64_t* fileLength = nullptr);

// Why a file is not sent: "short (fewer than 15 bytes)", "no '$' marker";
// "" for kOk. The texts as written, marked for translation in the context
// "DownloadImage" (platform::Text::Marked("DownloadImage", ...)).
const char* HeaderRejectionText(HeaderStatus status);

// Whether a file of fileLength bytes holds the whole image its header
// declares: the 1024-byte header block, then at least fileSize payload
// bytes (fileSize read as the unsigned 32-bit number it is). Only such an
// image may be sent: the downloads send what the file holds, and a device
// given fewer bytes than the header announced is left with part of an
// image. More is allowed (a NAND image of the voice tool holds more than
// its fileSize).
bool HoldsWholeImage(const DownloadHeader& header, std::uint64_t fileLength);
// The payload bytes the header declares (fileSize, unsigned).
std::uint64_t DeclaredPayload(const DownloadHeader& header);
// Why an image that HoldsWholeImage refuses is not sent, naming both sizes:
//   "image cut short: its header declares 65536 payload bytes, the file
//   holds 40000"
// or, for a file shorter than its header block, "image cut short: its
// header declares 65536 payload bytes, the file holds only 900 bytes, not
// even its 1024-byte header block".
platform::Text CutShortText(const DownloadHeader& header, std::uint64_t fileLength);

// 1024 for PORT_UART; 64 for PORT_USB (and for any other non-zero port,
// which the downloads also send over USB).
int PacketSize(int port);

// length rounded up to the next multiple of the port's packet size; a
// multiple, 0 included, stays unchanged.
std::int64_t RoundUpToPacket(std::int64_t length, int port);

// Writes a whole download image: the header block ('$', port, flash
// memory, start address, fileSize = length rounded up to the packet size,
// packetCount = fileSize / packet size), then the next `length` bytes of
// `in`, then zeros up to the rounded length. Returns 0. When the input ends
// before `length` bytes or a write fails, it returns -1 (the output is then
// incomplete and must not be used).
int WriteDownloadImage(std::FILE* in, std::FILE* out, std::int64_t length, std::int32_t startAddress,
                       int flashMemory, int port);

// Header fields as the image and voice tools compute them from the port and
// flash selection, the start address S the user gives and the payload
// length D before padding:
//   startAddress = S for e-flash/Serial, S / 512 (unsigned, remainder
//   dropped) for NAND; fileSize = D rounded up to the packet size, except
//   USB + NAND where it is D unrounded; packetCount = fileSize / packet
//   size, rounded up; padding = zero bytes to write after the payload
//   (none for USB + NAND).
struct ToolHeader {
  DownloadHeader header;
  std::int64_t padding = 0;
};
ToolHeader MakeToolHeader(int port, int flashMemory, std::uint32_t startAddress, std::int64_t payloadLength);

// The lines the update run lists for a header, in order:
//   "-> port: USB" | "-> port: UART"
//   "-> flash memory: e-flash" | "Serial" | "NAND" | "unknown (N)"
//   "-> start address: 0x%08x" (NAND: the page number shifted left by 9)
//   "-> file size: %ld"
//   "-> packet count: %ld"
std::vector<std::string> ListDownloadHeader(const DownloadHeader& header);

}  // namespace update
