/*
 * Reads a picture download image back and refuses it at the first thing that does not fit.
 * ParsePictureImage checks header, position table and run file heads in that order, working out
 * where each run file must start from the length of those before it. ReadPicture later takes an
 * entry found this way and decodes its pixels. Both get their bytes through a ReadAt, which
 * ImageFile supplies for a file on disk. HeaderPicturePaths stands apart and works on the text of
 * a C header.
 */
#include "tools/picture_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/input_file.h"
#include "platform/text.h"

namespace imgtool {

namespace {

// For v of 0 or more and m above 0: RoundUp(10, 4) is 13 / 4 * 4 = 12, and a multiple of m stays
// as it is.
std::int64_t RoundUp(std::int64_t v, std::int64_t m) { return (v + m - 1) / m * m; }

// A marked reason in the user's language with %1, %2 ... filled in.
std::string Say(const char* text, std::initializer_list<std::string_view> args = {}) {
  return platform::Arg(platform::translate("PictureImage", text), args);
}

}  // namespace

bool ParsePictureImage(const ReadAt& read, std::int64_t fileLength, PictureImage* image, std::string* why) {
  std::uint8_t head[update::DOWNLOAD_HEADER_SIZE];
  // The 3 bytes are the least a table takes: a two-byte count and the closing zero.
  if (fileLength < update::HEADER_BLOCK_SIZE + 3 || !read(0, sizeof head, head)) {
    *why = Say(QT_TRANSLATE_NOOP("PictureImage", "too short for a picture image"));
    return false;
  }
  update::DownloadHeader header;
  if (update::DecodeDownloadHeader(head, sizeof head, &header) != update::HeaderStatus::kOk) {
    *why = Say(QT_TRANSLATE_NOOP("PictureImage", "no download header"));
    return false;
  }
  const bool nand = header.flashMemory == update::FLASH_NAND;
  if (!nand && header.flashMemory != update::FLASH_SERIAL) {
    *why = Say(QT_TRANSLATE_NOOP("PictureImage", "not for Serial or NAND flash"));
    return false;
  }
  const std::int64_t payload = fileLength - update::HEADER_BLOCK_SIZE;
  // Offsets count from the end of the header block. The bound is checked before reading, so a
  // wrong count or length in the file gives false instead of a read past the payload.
  auto at = [&](std::int64_t offset, std::size_t n, std::uint8_t* out) {
    return offset >= 0 && offset + static_cast<std::int64_t>(n) <= payload &&
           read(update::HEADER_BLOCK_SIZE + offset, n, out);
  };
  std::uint8_t count[2];
  if (!at(0, 2, count)) {
    *why = Say(QT_TRANSLATE_NOOP("PictureImage", "no position table"));
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(count[0] << 8 | count[1]);
  // Three bytes for each address and one closing zero. The count has 16 bits, so this is at most
  // 196606 bytes.
  std::vector<std::uint8_t> table(3 * n + 1);
  if (n == 0 || !at(2, table.size(), table.data()) || table.back() != 0) {
    *why = Say(QT_TRANSLATE_NOOP("PictureImage", "no position table"));
    return false;
  }
  const auto start = static_cast<std::uint32_t>(header.startAddress);
  // The first run file follows count (2), addresses (3 * n) and closing zero (1): n = 2 gives
  // offset 9. For NAND it moves up to the next page start.
  std::int64_t offset = 3 * static_cast<std::int64_t>(n) + 3;
  if (nand) offset = RoundUp(offset, update::NAND_PAGE_SIZE);
  std::vector<PictureEntry> pictures;
  pictures.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    PictureEntry e;
    // High byte first: 01 02 03 is 0x010203.
    e.address = static_cast<std::uint32_t>(table[3 * k] << 16 | table[3 * k + 1] << 8 | table[3 * k + 2]);
    e.offset = offset;
    // For NAND the start address is a page number and whole pages are added; for Serial, bytes
    // are. With start 0x1000 and n = 2 the first Serial address is 0x1009. The sum is made in 64
    // bits and compared by its low 24, all that the table holds.
    const std::uint64_t expected =
        nand ? start + static_cast<std::uint64_t>(offset / update::NAND_PAGE_SIZE)
             : static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(offset);
    std::uint8_t rh[kRunFileHead];
    if ((expected & 0xFFFFFF) != e.address || !at(offset, sizeof rh, rh)) {
      *why = Say(QT_TRANSLATE_NOOP("PictureImage", "picture %1: its address does not mark its run file"),
                 {std::to_string(k)});
      return false;
    }
    e.width = rh[0];
    e.height = rh[1];
    e.runs = static_cast<std::size_t>(rh[2] << 8 | rh[3]);
    const std::size_t pixels = static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height);
    const std::int64_t length = kRunFileHead + 3 * static_cast<std::int64_t>(e.runs);
    // The limits follow from each run covering 1 to kMaxRunLength pixels. Whether the runs really
    // add up to the picture is left to DecodeRuns in ReadPicture.
    if (pixels == 0 || e.runs == 0 || e.runs > pixels ||
        e.runs * static_cast<std::size_t>(kMaxRunLength) < pixels || offset + length > payload) {
      *why = Say(QT_TRANSLATE_NOOP("PictureImage", "picture %1: not a run file"), {std::to_string(k)});
      return false;
    }
    pictures.push_back(e);
    // The next picture is expected right behind this one, or on the next free page for NAND, so a
    // gap or a changed order fails the address check above.
    offset += nand ? RoundUp(length, update::NAND_PAGE_SIZE) : length;
  }
  // Nothing is stored before every picture has passed, so a refusal leaves *image as it was.
  image->header = header;
  image->payloadLength = payload;
  image->pictures = std::move(pictures);
  return true;
}

bool ReadPicture(const ReadAt& read, const PictureEntry& entry, Picture* picture, std::string* why) {
  // The entry should come from ParsePictureImage on the same file: its offset and run count are
  // used here without another check.
  std::vector<std::uint8_t> triples(3 * entry.runs);
  if (!read(update::HEADER_BLOCK_SIZE + entry.offset + kRunFileHead, triples.size(), triples.data())) {
    *why = Say(QT_TRANSLATE_NOOP("PictureImage", "its runs cannot be read"));
    return false;
  }
  if (!DecodeRuns(triples.data(), entry.runs, entry.width, entry.height, picture)) {
    *why = Say(QT_TRANSLATE_NOOP("PictureImage", "its runs do not cover %1 x %2 pixels"),
               {std::to_string(entry.width), std::to_string(entry.height)});
    return false;
  }
  return true;
}

bool ImageFile::Open(const std::string& path, platform::Error* error) {
  struct stat st;
  bool notRegular = false;
  fd_.reset(platform::OpenRegularFile(path, &st, &notRegular));
  if (!fd_) {
    using platform::Text;
    *error = notRegular ? platform::Failed(
                              Text::translate("PictureImage", "%1 is not a regular file").Arg({path}), path)
                        : platform::SystemError(Text::translate("PictureImage", "cannot open %1").Arg({path}),
                                                path, errno);
    return false;
  }
  length_ = st.st_size;
  return true;
}

// The returned function holds only the descriptor's number, so the ImageFile must stay alive and
// open as long as it is used. pread leaves the file position alone, so reads may come in any
// order.
ReadAt ImageFile::Reader() const {
  const int fd = fd_.get();
  return [fd](std::int64_t offset, std::size_t n, std::uint8_t* out) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got =
          ::pread(fd, out + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      // 0 means the file ended before n bytes came; a shorter read just goes round again.
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  };
}

std::vector<std::string> HeaderPicturePaths(const std::string& headerText) {
  std::vector<std::string> paths;
  const std::size_t begin = headerText.find("} FileInfo[] = {");
  if (begin == std::string::npos) return paths;
  std::size_t pos = headerText.find('\n', begin);
  while (pos != std::string::npos) {
    const std::size_t lineStart = pos + 1;
    pos = headerText.find('\n', lineStart);
    std::string line =
        headerText.substr(lineStart, pos == std::string::npos ? std::string::npos : pos - lineStart);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("};", 0) == 0) break;
    const std::size_t open = line.find("*/ { \"");
    const std::size_t close = line.rfind("\" }");
    if (line.rfind("\t/*", 0) != 0 || open == std::string::npos || close == std::string::npos ||
        close < open + 6)
      continue;
    paths.push_back(line.substr(open + 6, close - open - 6));
  }
  return paths;
}

bool DescribePictureImage(const std::string& path, std::vector<std::string>* lines) {
  ImageFile file;
  platform::Error error;
  std::string why;
  PictureImage image;
  // Both reasons are dropped, as false only tells the caller that there is nothing to describe.
  if (!file.Open(path, &error) || !ParsePictureImage(file.Reader(), file.Length(), &image, &why))
    return false;
  lines->push_back("-> pictures: " + std::to_string(image.pictures.size()));
  for (std::size_t k = 0; k < image.pictures.size(); ++k) {
    const PictureEntry& e = image.pictures[k];
    // The longest line, "-> picture 65534: 255 x 255 at 0xffffff", has 39 characters.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "-> picture %zu: %d x %d at 0x%06x", k, e.width, e.height,
                  static_cast<unsigned>(e.address));
    lines->push_back(buffer);
  }
  return true;
}

}  // namespace imgtool
