/*
 * Builds and reads download images: a header block followed by a payload padded with zeros to
 * whole packets. For reading, ReadHeaderBytes fetches the raw bytes and the file length,
 * DecodeDownloadHeader turns the bytes into fields, and HoldsWholeImage compares the declared
 * payload with that length; CutShortText words the failure. For writing, WriteDownloadImage emits
 * header, payload and padding in one pass, while MakeToolHeader only computes a header and the
 * padding it calls for. Sizes are kept in signed 32-bit fields, so they pass through To32 when
 * stored and DeclaredPayload when read back.
 */
#include "update/download_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/format.h"
#include "platform/input_file.h"
#include "platform/unique.h"
#include "update/le32.h"

namespace update {
namespace {

// The fields are 32-bit: a value is stored modulo 2^32.
std::int32_t To32(std::int64_t v) {
  // The unsigned step reduces the value modulo 2^32: 3,000,000,000 is stored as -1,294,967,296,
  // and the cast in DeclaredPayload gives 3,000,000,000 again.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

using platform::Format;

}  // namespace

HeaderBlock EncodeHeaderBlock(const DownloadHeader& header) {
  // The fields are packed without alignment: three single bytes, then four bytes each at 3, 7 and
  // 11. Value initialisation leaves the rest of the block zero.
  HeaderBlock block{};
  block[0] = header.marker;
  block[1] = header.port;
  block[2] = header.flashMemory;
  PutLe32(&block[3], static_cast<std::uint32_t>(header.startAddress));
  PutLe32(&block[7], static_cast<std::uint32_t>(header.fileSize));
  PutLe32(&block[11], static_cast<std::uint32_t>(header.packetCount));
  return block;
}

HeaderStatus DecodeDownloadHeader(const void* bytes, std::size_t count, DownloadHeader* header) {
  // The length is tested before the marker, so p[0] is not read from an empty buffer. *header is
  // written only on kOk and may be null.
  if (count < static_cast<std::size_t>(DOWNLOAD_HEADER_SIZE)) return HeaderStatus::kShort;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  if (p[0] != HEADER_MARKER) return HeaderStatus::kNoMarker;
  DownloadHeader h;
  h.marker = p[0];
  h.port = p[1];
  h.flashMemory = p[2];
  h.startAddress = static_cast<std::int32_t>(GetLe32(p + 3));
  h.fileSize = static_cast<std::int32_t>(GetLe32(p + 7));
  h.packetCount = static_cast<std::int32_t>(GetLe32(p + 11));
  if (header) *header = h;
  return HeaderStatus::kOk;
}

HeaderRead ReadHeaderBytes(const std::string& path, std::uint8_t (&bytes)[DOWNLOAD_HEADER_SIZE],
                           std::size_t* count, int* error, std::uint64_t* fileLength) {
  *count = 0;
  if (error) *error = 0;
  if (fileLength) *fileLength = 0;
  bool notRegular = false;
  struct stat st {};
  const platform::UniqueFd fd(platform::OpenRegularFile(path, &st, &notRegular));
  if (!fd) {
    if (notRegular) return HeaderRead::kNotRegular;
    if (error) *error = errno;
    return HeaderRead::kOpenFailed;
  }
  if (fileLength) *fileLength = static_cast<std::uint64_t>(st.st_size);
  std::size_t got = 0;
  int e = 0;
  // read may return fewer bytes than asked, so the loop goes on until the header is full, the file
  // ends or an error occurs. A short file is no error here: kOk comes with a smaller *count, which
  // DecodeDownloadHeader then reports as kShort.
  while (got < static_cast<std::size_t>(DOWNLOAD_HEADER_SIZE)) {
    const ssize_t n = ::read(fd.get(), bytes + got, DOWNLOAD_HEADER_SIZE - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) e = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  *count = got;
  if (e != 0) {
    if (error) *error = e;
    return HeaderRead::kReadFailed;
  }
  return HeaderRead::kOk;
}

const char* HeaderRejectionText(HeaderStatus status) {
  switch (status) {
    case HeaderStatus::kShort: return QT_TRANSLATE_NOOP("DownloadImage", "short (fewer than 15 bytes)");
    case HeaderStatus::kNoMarker: return QT_TRANSLATE_NOOP("DownloadImage", "no '$' marker");
    case HeaderStatus::kOk: break;
  }
  return "";
}

std::uint64_t DeclaredPayload(const DownloadHeader& header) {
  return static_cast<std::uint32_t>(header.fileSize);
}

bool HoldsWholeImage(const DownloadHeader& header, std::uint64_t fileLength) {
  // This test must come first: the subtraction is unsigned and would wrap for a file shorter than
  // the header block. Bytes beyond the declared payload are accepted.
  return fileLength >= static_cast<std::uint64_t>(HEADER_BLOCK_SIZE) &&
         fileLength - HEADER_BLOCK_SIZE >= DeclaredPayload(header);
}

platform::Text CutShortText(const DownloadHeader& header, std::uint64_t fileLength) {
  const std::string declared = std::to_string(DeclaredPayload(header));
  if (fileLength < static_cast<std::uint64_t>(HEADER_BLOCK_SIZE)) {
    return platform::Text::translate("DownloadImage",
                                     "image cut short: its header declares %1 payload bytes, the file holds "
                                     "only %2 bytes, not even its %3-byte header block")
        .Arg({declared, std::to_string(fileLength), std::to_string(HEADER_BLOCK_SIZE)});
  }
  return platform::Text::translate("DownloadImage",
                                   "image cut short: its header declares %1 payload bytes, the file holds %2")
      .Arg({declared, std::to_string(fileLength - HEADER_BLOCK_SIZE)});
}

int PacketSize(int port) { return port == PORT_UART ? UART_PACKET_SIZE : USB_PACKET_SIZE; }

std::int64_t RoundUpToPacket(std::int64_t length, int port) {
  const std::int64_t p = PacketSize(port);
  // Adding p - 1 makes the division round up: if p were 512, 1000 would give 1511 / 512 = 2
  // packets, so 1024, while 1024 and 0 would stay as they are.
  return (length + p - 1) / p * p;
}

// Returns 0, or -1 on the first short read or write, when out may already hold the header and part
// of the payload. startAddress is stored as given, whereas MakeToolHeader divides it for NAND.
int WriteDownloadImage(std::FILE* in, std::FILE* out, std::int64_t length, std::int32_t startAddress,
                       int flashMemory, int port) {
  const std::int64_t packet = PacketSize(port);
  const std::int64_t rounded = RoundUpToPacket(length, port);
  DownloadHeader header;
  header.marker = HEADER_MARKER;
  header.port = static_cast<std::uint8_t>(port);
  header.flashMemory = static_cast<std::uint8_t>(flashMemory);
  header.startAddress = startAddress;
  header.fileSize = To32(rounded);
  header.packetCount = To32(rounded / packet);
  const HeaderBlock block = EncodeHeaderBlock(header);
  if (std::fwrite(block.data(), 1, block.size(), out) != block.size()) return -1;

  // The payload in large chunks; the result is the same as copying it
  // packet by packet and padding the last packet with zeros.
  static constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint8_t> buffer(kChunk);
  std::int64_t left = length;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunk));
    const std::size_t got = std::fread(buffer.data(), 1, want, in);
    if (got != want) return -1;  // the input ended early: never write a short image
    if (std::fwrite(buffer.data(), 1, got, out) != got) return -1;
    left -= static_cast<std::int64_t>(got);
  }
  // The buffer still holds payload bytes, so it is cleared before it serves as the source of the
  // padding.
  std::fill(buffer.begin(), buffer.end(), 0);
  std::int64_t pad = rounded - length;
  while (pad > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(pad, kChunk));
    if (std::fwrite(buffer.data(), 1, n, out) != n) return -1;
    pad -= static_cast<std::int64_t>(n);
  }
  return 0;
}

ToolHeader MakeToolHeader(int port, int flashMemory, std::uint32_t startAddress, std::int64_t payloadLength) {
  const std::int64_t packet = PacketSize(port);
  const bool nand = flashMemory == FLASH_NAND;
  ToolHeader t;
  t.header.marker = HEADER_MARKER;
  t.header.port = static_cast<std::uint8_t>(port);
  t.header.flashMemory = static_cast<std::uint8_t>(flashMemory);
  // A NAND address is stored as a page number, so an offset inside a page is dropped.
  t.header.startAddress = static_cast<std::int32_t>(
      nand ? startAddress / static_cast<std::uint32_t>(NAND_PAGE_SIZE) : startAddress);
  // Only NAND over a port other than UART keeps the exact length. If the packet were 512 bytes, a
  // payload of 1000 would then be declared as 1000 with padding 0, otherwise as 1024 with padding
  // 24; the packet count is 2 both times.
  const bool rounded = !(port != PORT_UART && nand);
  const std::int64_t fileSize = rounded ? RoundUpToPacket(payloadLength, port) : payloadLength;
  t.header.fileSize = To32(fileSize);
  t.header.packetCount = To32((fileSize + packet - 1) / packet);
  t.padding = rounded && fileSize > payloadLength ? fileSize - payloadLength : 0;
  return t;
}

std::vector<std::string> ListDownloadHeader(const DownloadHeader& header) {
  std::vector<std::string> lines;
  lines.push_back(header.port != 0 ? "-> port: USB" : "-> port: UART");
  switch (header.flashMemory) {
    case FLASH_EFLASH: lines.push_back("-> flash memory: e-flash"); break;
    case FLASH_SERIAL: lines.push_back("-> flash memory: Serial"); break;
    case FLASH_NAND: lines.push_back("-> flash memory: NAND"); break;
    default: lines.push_back("-> flash memory: unknown (" + std::to_string(header.flashMemory) + ")"); break;
  }
  auto address = static_cast<std::uint32_t>(header.startAddress);
  // Turns the stored page number back into a byte address, at 512 bytes a page: a stored 4 is
  // listed as 0x00000800.
  if (header.flashMemory == FLASH_NAND) address <<= 9;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "-> start address: 0x%08" PRIx32, address);
  lines.push_back(buffer);
  lines.push_back(Format("-> file size: %d", header.fileSize));
  lines.push_back(Format("-> packet count: %d", header.packetCount));
  return lines;
}

}  // namespace update
