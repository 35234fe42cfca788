/*
 * Rebuilds the file table of a voice image and accepts it only when every entry lies where the
 * placement rule puts it. ReadVoiceImage takes the start of a file and the length of the whole
 * file and hands both to ParseVoiceImage, which decodes the header block, settles serial or NAND,
 * and then lets TryLayout test the two table layouts. DescribeVoiceImage turns the outcome into
 * text lines. HeaderEnumNames works separately, on the text of a C header.
 */
#include "tools/voice_image.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/input_file.h"
#include "platform/text.h"
#include "platform/unique.h"

namespace voice {
namespace {

std::uint32_t Be24(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}

// The caller must have set info->header and info->nand and made sure that the count byte is
// present. Results go into *info only at the end, so a failed first layout leaves nothing behind
// for the second.
bool TryLayout(const std::uint8_t* data, std::size_t size, std::int64_t imageLength, bool withRateBits,
               VoiceImageInfo* info) {
  const std::uint8_t* table = data + update::HEADER_BLOCK_SIZE;
  const std::size_t tableBytes = size - update::HEADER_BLOCK_SIZE;
  const int n = table[0];
  const int e = withRateBits ? 9 : 6;
  const std::int64_t used = 1 + static_cast<std::int64_t>(e) * n;
  // One zero byte follows the entries, and NAND rounds up to whole 512-byte pages. Two files with
  // rates use 1 + 18 = 19 bytes, so T is 20, or 512 on NAND.
  std::int64_t t = used + 1;
  if (info->nand) t = (t + 511) / 512 * 512;
  if (static_cast<std::int64_t>(tableBytes) < t) return false;
  for (std::int64_t i = used; i < t; ++i)
    if (table[i] != 0) return false;  // the rest of the table is zero

  const auto start = static_cast<std::uint32_t>(info->header.startAddress);
  // NAND addresses count pages, serial ones bytes. With start page 10 and T = 512 the first file
  // lies in page 11, and its table entry must say 12.
  const std::int64_t first =
      info->nand ? static_cast<std::int64_t>(start) + t / 512 : static_cast<std::int64_t>(start) + t;
  std::int64_t a = first;
  std::vector<VoiceImageEntry> entries;
  for (int k = 0; k < n; ++k) {
    const std::uint8_t* p = table + 1 + static_cast<std::size_t>(k) * e;
    VoiceImageEntry entry;
    entry.address = Be24(p);
    entry.size = Be24(p + 3);
    if (info->nand) {
      if (entry.address != a + 1) return false;  // the table gives first page + 1
      // The size field holds one less than the count, so 0 means one page here and one byte in the
      // serial case.
      const std::int64_t pages = static_cast<std::int64_t>(entry.size) + 1;
      entry.offset = update::HEADER_BLOCK_SIZE + t + (a - first) * 512;
      entry.length = pages * 512;
      a += pages;
    } else {
      if (entry.address != a) return false;
      entry.offset = update::HEADER_BLOCK_SIZE + t + (a - first);
      entry.length = static_cast<std::int64_t>(entry.size) + 1;
      a += entry.length;
    }
    if (entry.offset + entry.length > imageLength) return false;
    if (withRateBits) {
      entry.rate = p[6] | (p[7] << 8);
      entry.bits = p[8];
      // This also tells the layouts apart. In a NAND image with one file both give T = 512 and the
      // same address and size, but without rates this byte is zero padding and the 9-byte layout
      // fails.
      if (entry.bits != 3 && entry.bits != 4) return false;
    }
    entries.push_back(entry);
  }
  info->carriesRateBits = withRateBits;
  info->tableSize = t;
  info->entries = std::move(entries);
  return true;
}

}  // namespace

bool ParseVoiceImage(const std::uint8_t* data, std::size_t size, std::int64_t imageLength,
                     VoiceImageInfo* info) {
  *info = VoiceImageInfo{};
  // TryLayout reads the count byte before it compares lengths, so that byte must exist; the second
  // one is the least that can follow it.
  if (size < static_cast<std::size_t>(update::HEADER_BLOCK_SIZE) + 2) return false;
  if (update::DecodeDownloadHeader(data, size, &info->header) != update::HeaderStatus::kOk) return false;
  if (info->header.flashMemory != update::FLASH_SERIAL && info->header.flashMemory != update::FLASH_NAND)
    return false;
  info->nand = info->header.flashMemory == update::FLASH_NAND;
  // Without this test a zero count followed by zero bytes would pass TryLayout, as there would be
  // no entry to check.
  if (data[update::HEADER_BLOCK_SIZE] == 0) return false;  // no files
  return TryLayout(data, size, imageLength, true, info) || TryLayout(data, size, imageLength, false, info);
}

bool ReadVoiceImage(const std::string& path, VoiceImageInfo* info, platform::Error* error) {
  using platform::Text;
  struct stat st;
  bool notRegular = false;
  const platform::UniqueFile f(platform::OpenRegularStream(path, &st, &notRegular));
  if (!f) {
    *error =
        notRegular
            ? platform::Failed(Text::translate("VoiceImage", "%1 is not a regular file").Arg({path}), path)
            : platform::SystemError(Text::translate("VoiceImage", "cannot open %1").Arg({path}), path, errno);
    return false;
  }
  std::vector<std::uint8_t> bytes(kVoiceImageProbeSize);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f.get());
  if (std::ferror(f.get()) != 0) {
    *error = platform::SystemError(Text::translate("VoiceImage", "cannot read %1").Arg({path}), path, errno);
    return false;
  }
  // A short read is no error: an image smaller than the probe gives fewer bytes, and got carries
  // the real number. The length from st lets the parser check files that lie far beyond the probe.
  if (!ParseVoiceImage(bytes.data(), got, static_cast<std::int64_t>(st.st_size), info)) {
    *error = platform::Failed(
        Text::translate("VoiceImage",
                        "%1 is not a voice image (its file table does not match the voice tool's layout)")
            .Arg({path}),
        path);
    return false;
  }
  return true;
}

bool DescribeVoiceImage(const std::string& path, std::vector<std::string>* lines) {
  VoiceImageInfo voice;
  platform::Error error;
  // The reason for a failure is dropped and lines stays untouched, so the caller learns only that
  // this is not a readable voice image.
  if (!ReadVoiceImage(path, &voice, &error)) return false;
  lines->push_back("-> voice files: " + std::to_string(voice.entries.size()));
  if (!voice.carriesRateBits) return true;
  for (std::size_t k = 0; k < voice.entries.size(); ++k) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "-> voice file %zu: %d Hz, %d bits", k, voice.entries[k].rate,
                  voice.entries[k].bits);
    lines->push_back(buffer);
  }
  return true;
}

std::vector<std::string> HeaderEnumNames(const std::string& headerText) {
  std::vector<std::string> names;
  if (headerText.rfind("enum {", 0) != 0) return names;
  // Names are taken from the second line on; anything after the brace on the first line is
  // ignored.
  std::size_t pos = headerText.find('\n');
  while (pos != std::string::npos) {
    const std::size_t lineStart = pos + 1;
    // The text ended with a line break and no closing brace line; the names gathered so far are
    // returned.
    if (lineStart == headerText.size()) break;
    pos = headerText.find('\n', lineStart);
    const std::string line =
        headerText.substr(lineStart, pos == std::string::npos ? std::string::npos : pos - lineStart);
    if (line.rfind("};", 0) == 0) break;
    std::string name;
    // These characters are removed wherever they stand, so the last name needs no comma, and an
    // empty line gives an empty name.
    for (char c : line)
      if (c != '\t' && c != '\r' && c != ',') name += c;
    names.push_back(name);
  }
  return names;
}

}  // namespace voice
