// A compiled translation file (.qm, as lrelease writes it) read without Qt,
// so that a program can translate its texts without loading QtCore (the
// command line, which would otherwise spend most of its start on it).
//
// The file is kept as read; a lookup finds its message through the file's
// hash table, as QTranslator does, and gives the same answer for a context
// and a source text without disambiguation or plural forms (what
// platform::translate asks). Every offset is checked against the file, so a
// damaged file finds nothing rather than reading past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The largest translation file read (ours are far below it).
constexpr std::size_t kMaxTranslationFileBytes = 16 * 1024 * 1024;

class TranslationFile {
 public:
  // Reads path; false with the reason in *error (the file is missing,
  // unreadable, not a regular file, larger than kMaxTranslationFileBytes,
  // not a translation file or damaged) and nothing loaded.
  bool Load(const std::string& path, std::string* error);
  // The translation of source in context (UTF-8); false when the file has
  // none, or an empty one.
  bool Find(const char* context, const char* source, std::string* translation) const;

 private:
  struct Block {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  bool Parse(std::string* error);
  bool KnowsContext(const char* context) const;
  bool MessageAt(std::size_t offset, const char* context, const char* source, std::string* translation) const;

  std::vector<std::uint8_t> data_;
  Block hashes_, messages_, contexts_;
};

}  // namespace platform
