#include "platform/translation_file.h"

#include <cerrno>
#include <cstring>

#include "platform/input_file.h"

namespace platform {

namespace {

// The layout of a .qm file: a 16-byte mark, then blocks of a tag byte, a
// 32-bit big-endian length and that many bytes. The hash block is a table
// of (hash of the source text, offset of the message) pairs sorted by
// hash; a message is a list of tagged fields up to an end tag; the
// contexts block (only in files written with -compress, whose messages may
// leave out their context) lists the contexts the file knows.
constexpr std::uint8_t kMark[16] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                    0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
constexpr std::uint8_t kContextsBlock = 0x2F;
constexpr std::uint8_t kHashesBlock = 0x42;
constexpr std::uint8_t kMessagesBlock = 0x69;

constexpr std::uint8_t kFieldEnd = 1;
constexpr std::uint8_t kFieldTranslation = 3;
constexpr std::uint8_t kFieldObsolete = 5;
constexpr std::uint8_t kFieldSource = 6;
constexpr std::uint8_t kFieldContext = 7;
constexpr std::uint8_t kFieldComment = 8;

std::uint32_t Read32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The hash the table is sorted by (the ELF symbol hash; never 0).
std::uint32_t Hash(const char* text) {
  std::uint32_t h = 0;
  for (const unsigned char* k = reinterpret_cast<const unsigned char*>(text); *k != 0; ++k) {
    h = (h << 4) + *k;
    const std::uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h == 0 ? 1 : h;
}

// A stored text (which may end in its NUL) equals text.
bool Same(const std::uint8_t* stored, std::size_t length, const char* text) {
  if (length > 0 && stored[length - 1] == 0) --length;
  return std::strlen(text) == length && std::memcmp(stored, text, length) == 0;
}

void AppendUtf8(std::string* out, std::uint32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 (big-endian) to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const std::uint8_t* p, std::size_t bytes) {
  std::string out;
  out.reserve(bytes * 3 / 2);
  const std::size_t units = bytes / 2;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = Read16(p + 2 * i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const std::uint32_t low = Read16(p + 2 * (i + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    AppendUtf8(&out, c);
  }
  return out;
}

}  // namespace

bool TranslationFile::Load(const std::string& path, std::string* error) {
  *this = TranslationFile();
  // A regular file of modest size only: the open never waits (a FIFO), and
  // a huge file is refused before it is read.
  std::string bytes;
  bool notRegular = false;
  if (!ReadRegularFile(path, kMaxTranslationFileBytes, &bytes, &notRegular)) {
    *error = notRegular       ? "it is not a regular file"
             : errno == EFBIG ? "it is larger than " + std::to_string(kMaxTranslationFileBytes) + " bytes"
                              : std::strerror(errno);
    return false;
  }
  data_.assign(bytes.begin(), bytes.end());
  if (!Parse(error)) {
    *this = TranslationFile();
    return false;
  }
  return true;
}

bool TranslationFile::Parse(std::string* error) {
  if (data_.size() < sizeof kMark || std::memcmp(data_.data(), kMark, sizeof kMark) != 0) {
    *error = "it is not a translation file";
    return false;
  }
  std::size_t at = sizeof kMark;
  while (at < data_.size()) {
    if (data_.size() - at < 5) {
      *error = "it is damaged (it ends inside a block)";
      return false;
    }
    const std::uint8_t tag = data_[at];
    const std::size_t size = Read32(&data_[at + 1]);
    at += 5;
    if (size > data_.size() - at) {
      *error = "it is damaged (a block runs past its end)";
      return false;
    }
    const Block block{at, size};
    if (tag == kHashesBlock) hashes_ = block;
    if (tag == kMessagesBlock) messages_ = block;
    if (tag == kContextsBlock) contexts_ = block;
    at += size;
  }
  if (hashes_.size % 8 != 0 || (contexts_.size != 0 && contexts_.size < 2)) {
    *error = "it is damaged (a table of the wrong size)";
    return false;
  }
  return true;
}

bool TranslationFile::KnowsContext(const char* context) const {
  const std::uint8_t* table = &data_[contexts_.at];
  const std::size_t slots = Read16(table);
  if (slots == 0 || contexts_.size < 2 + 2 * slots) return false;
  const std::size_t first = Read16(table + 2 + 2 * (Hash(context) % slots));
  if (first == 0) return false;
  // The slot's contexts: a length byte and the bytes each, then a 0.
  for (std::size_t at = 2 + 2 * slots + 2 * first; at < contexts_.size;) {
    const std::size_t length = table[at++];
    if (length == 0 || length > contexts_.size - at) return false;
    if (Same(table + at, length, context)) return true;
    at += length;
  }
  return false;
}

bool TranslationFile::MessageAt(std::size_t offset, const char* context, const char* source,
                                std::string* translation) const {
  const std::uint8_t* m = &data_[messages_.at];
  const std::size_t end = messages_.size;
  const std::uint8_t* text = nullptr;  // the first translation (no plural forms)
  std::size_t textBytes = 0;
  for (std::size_t at = offset; at < end;) {
    const std::uint8_t tag = m[at++];
    if (tag == kFieldEnd) {
      if (text == nullptr || textBytes == 0) return false;
      *translation = Utf8(text, textBytes);
      return true;
    }
    if (end - at < 4) return false;
    const std::uint32_t length = Read32(m + at);
    at += 4;
    if (tag == kFieldObsolete) continue;
    if (tag != kFieldTranslation && tag != kFieldSource && tag != kFieldContext && tag != kFieldComment)
      return false;
    // An odd length (0xFFFFFFFF: no translation) is no UTF-16 text.
    if (length > end - at || (tag == kFieldTranslation && length % 2 != 0)) return false;
    const std::uint8_t* field = m + at;
    if (tag == kFieldTranslation && text == nullptr) {
      text = field;
      textBytes = length;
    }
    if (tag == kFieldSource && !Same(field, length, source)) return false;
    if (tag == kFieldContext && !Same(field, length, context)) return false;
    if (tag == kFieldComment && length > 0 && field[0] != 0) return false;  // a disambiguated text
    at += length;
  }
  return false;
}

bool TranslationFile::Find(const char* context, const char* source, std::string* translation) const {
  if (context == nullptr) context = "";
  if (source == nullptr || hashes_.size == 0 || messages_.size == 0) return false;
  if (contexts_.size != 0 && !KnowsContext(context)) return false;
  const std::uint32_t hash = Hash(source);
  const std::uint8_t* table = &data_[hashes_.at];
  std::size_t low = 0, high = hashes_.size / 8;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (Read32(table + 8 * middle) < hash) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  for (std::size_t i = low; i < hashes_.size / 8 && Read32(table + 8 * i) == hash; ++i)
    if (MessageAt(Read32(table + 8 * i + 4), context, source, translation)) return true;
  return false;
}

}  // namespace platform
