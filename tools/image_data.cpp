/*
 * Turns a list of pictures into a download image for Serial or NAND flash, a C header with their
 * names and addresses, and, if wanted, one run-length coded file per picture. RunImageConversion
 * builds an ImageRun, whose Go takes the passes in a fixed order: check, code in memory, plan,
 * write run files, open outputs, build the header text, write the image, put in place. The passes
 * share members, so each needs those before it: runFiles_ gives lengths_, these give layout_, and
 * that gives both the position table and the FilePos lines. Outputs keep temporary names until the
 * last pass. A failure ends in a message, a cancelled run only in a reset.
 */
#include "tools/image_data.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "platform/error.h"
#include "platform/format.h"
#include "platform/text.h"
#include "tools/path_helpers.h"
#include "tools/tool_texts.h"
#include "update/atomic_file.h"

namespace imgtool {

const char* const kTextNoImageFiles = "No Image Files";

namespace {

using platform::Format;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A marked text in the user's language with %1, %2 ... filled in.
std::string Say(const char* text, std::initializer_list<std::string_view> args) {
  // The context "ImageData" must be the one that the QT_TRANSLATE_NOOP marks name, or the lookup
  // finds no translation.
  return platform::Arg(platform::translate("ImageData", text), args);
}
std::string Num(long long n) { return std::to_string(n); }

// The next multiple of m at or above v, for v not negative and m positive: with m = 1024, 1 gives
// 1024 and 1024 stays 1024.
std::int64_t RoundUp(std::int64_t v, std::int64_t m) { return (v + m - 1) / m * m; }

// Waits ms milliseconds in short slices, so that a stop request ends it.
void Wait(int ms, const ConvertReporter& reporter) {
  using Clock = std::chrono::steady_clock;
  // A steady clock, so that setting the system time neither lengthens nor shortens the wait.
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Returns without telling why the wait ended; the passes ask again through Stopped.
    if (reporter.Cancelled()) return;
    const auto now = Clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(20)));
  }
}

bool PutBytes(std::FILE* f, const void* data, std::size_t n) {
  // An empty write succeeds without touching data, which may be null for an empty vector.
  return n == 0 || std::fwrite(data, 1, n, f) == n;
}

// Zero or a negative count writes nothing and succeeds, so callers can pass a computed gap
// untested. A count of 2500 goes out as 1024, 1024 and 452 bytes.
bool WriteZeros(std::FILE* f, std::int64_t n) {
  static const std::uint8_t kZeros[1024] = {};
  while (n > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(n, sizeof kZeros));
    if (!PutBytes(f, kZeros, chunk)) return false;
    n -= static_cast<std::int64_t>(chunk);
  }
  return true;
}

// Text mode: every line feed is stored as carriage return and line feed.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // A text that already held "\r\n" would come out as "\r\r\n", so the header's pieces are built
    // with bare line feeds and converted once at the end.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// ---- the C header, row by row ----

// The enum line(s) of picture k. A run file longer than 65535 bytes takes an
// extra line for every further 65535 bytes, named _0, _1, ... before the
// picture's own name. Only the very last line of the list has no comma.
std::string EnumLines(const std::string& path, std::int64_t runFileLength, bool last) {
  const std::string name = EnumName(path);
  std::string out;
  int extra = 0;
  // A length of 65535 adds no extra line, 65536 adds _0, and 131071 adds _0 and _1.
  for (std::int64_t l = runFileLength; l > 65535; l -= 65535)
    out += "\t" + name + "_" + std::to_string(extra++) + ",\n";
  out += "\t" + name + (last ? "\n" : ",\n");
  return out;
}

std::string FileInfoLine(int k, const std::string& path, bool last) {
  return Format("\t/*%3d*/ { ", k) + "\"" + path + "\"" + (last ? " }\n" : " },\n");
}

std::string FilePosLine(int k, std::uint64_t address, bool last) {
  // High byte first: address 0x012345 is written as 0x01, 0x23, 0x45. Bits above the lowest 24
  // drop out, as they do in PositionTable.
  return Format("\t/*%3d*/ 0x%02x, 0x%02x, 0x%02x", k, static_cast<unsigned>((address >> 16) & 0xFF),
                static_cast<unsigned>((address >> 8) & 0xFF), static_cast<unsigned>(address & 0xFF)) +
         (last ? "\n" : ",\n");
}

// The pieces interlock: the second and third heads begin by closing the block before them, and
// kTail closes the last one. The order in which they are appended is therefore fixed.
const char kEnumHead[] = "enum {\n";
const char kFileInfoHead[] = "};\n\nconst struct _FileInfo {\n\tchar *FileName;\n} FileInfo[] = {\n";
const char kFilePosHead[] = "};\n\nconst unsigned char FilePos[] = {\n\t      //addrh addrm addrl\n";
const char kTail[] = "};\n";

}  // namespace

std::string FinishText(int count, const std::string& output, const std::string& path) {
  return Format("Finish up converting!!\n\n%d file(s) has been converted to ", count) + Quoted(output) +
         "\n\n" + Quoted(path);
}

// An output that starts with a slash is taken as it stands; another is placed in the folder of the
// first picture. The plain joining relies on GetPathFolder leaving the slash at the end.
std::string OutputPathOf(const std::string& output, const std::string& firstPicture) {
  if (!output.empty() && output[0] == '/') return output;
  return AbsolutePath(GetPathFolder(firstPicture) + output);
}

// Takes off trailing letters b, m and p until another character stands at the end, then adds
// "bin". The dot stops it in "icon.bmp", giving "icon.bin"; "icon.BMP" has nothing to take off and
// gives "icon.BMPbin".
std::string RunFileName(const std::string& picturePath) {
  std::size_t end = picturePath.size();
  while (end > 0 &&
         (picturePath[end - 1] == 'b' || picturePath[end - 1] == 'm' || picturePath[end - 1] == 'p'))
    --end;
  return picturePath.substr(0, end) + "bin";
}

std::string EnumName(const std::string& picturePath) {
  return GetPathFileTitle(RunFileName(picturePath), true);
}

std::string HeaderFileName(const std::string& output) {
  const std::size_t slash = output.find_last_of('/');
  const std::size_t dot = output.find_last_of('.');
  // A dot before the last slash belongs to a folder, not to an extension: "/a.b/out" gives
  // "/a.b/out.h", while "/a/out.img" gives "/a/out.h".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return output + ".h";
  return output.substr(0, dot + 1) + "h";
}

// Returns an empty text when the size is acceptable. MakeRunFile stores width and height in one
// byte each, so kMaxSide must not exceed 255.
std::string CheckPictureSize(const std::string& path, int width, int height) {
  if (width <= 0 || height <= 0)
    return Say(
        QT_TRANSLATE_NOOP("ImageData",
                          "The picture \"%1\" is %2 x %3 pixels: an empty picture cannot be converted."),
        {path, Num(width), Num(height)});
  if (width > kMaxSide || height > kMaxSide)
    return Say(
        QT_TRANSLATE_NOOP("ImageData",
                          "The picture \"%1\" is %2 x %3 pixels: a picture may be at most %4 x %5 pixels."),
        {path, Num(width), Num(height), Num(kMaxSide), Num(kMaxSide)});
  return {};
}

// Appends one triple per run (count, colour high byte, colour low byte) and returns the number of
// runs, 0 for an empty picture or one with too few pixels. The pixels are taken as one long row,
// so a run may go on across a line end.
std::size_t EncodeRuns(const Picture& picture, std::vector<std::uint8_t>* triples) {
  const std::size_t total =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  if (total == 0 || picture.pixels.size() < total) return 0;
  // At most one run per pixel, coded into a buffer kept for the thread's
  // next pictures.
  thread_local std::vector<std::uint8_t> scratch;
  // The buffer only grows. Bytes beyond out may be left from an earlier picture, which is why the
  // copy at the end stops there.
  if (scratch.size() < 3 * total) scratch.resize(3 * total);
  std::uint8_t* const begin = scratch.data();
  std::uint8_t* out = begin;
  const std::uint32_t* px = picture.pixels.data();
  std::uint32_t lastRgb = px[0];
  std::uint16_t color = Rgb565(lastRgb);
  unsigned count = 1;
  auto emit = [&] {
    // The count goes into one byte, so kMaxRunLength must not exceed 255.
    out[0] = static_cast<std::uint8_t>(count);
    out[1] = static_cast<std::uint8_t>(color >> 8);
    out[2] = static_cast<std::uint8_t>(color);
    out += 3;
  };
  for (std::size_t i = 1; i < total; ++i) {
    const std::uint32_t rgb = px[i];
    // Rgb565 is worked out only when the full colour changes, which spares the conversion inside
    // even areas.
    if (rgb != lastRgb) {
      lastRgb = rgb;
      const std::uint16_t c = Rgb565(rgb);
      // Two different full colours can reduce to the same 16-bit colour; the run then goes on.
      if (c != color) {
        emit();
        color = c;
        count = 1;
        continue;
      }
    }
    if (count < static_cast<unsigned>(kMaxRunLength)) {
      ++count;
    } else {
      // A full run is closed and the present pixel begins the next one, so one pixel more than
      // kMaxRunLength in a single colour gives a full run and a run of 1.
      emit();
      count = 1;
    }
  }
  // The last run is still open when the loop ends. There is one in each case, since total is at
  // least 1 here.
  emit();
  triples->insert(triples->end(), begin, out);
  return static_cast<std::size_t>(out - begin) / 3;
}

std::vector<std::uint8_t> MakeRunFile(const std::string& path, const Picture& picture, std::string* refusal) {
  *refusal = CheckPictureSize(path, picture.width, picture.height);
  // The refusal text is the result to test: empty means the returned bytes are a complete run
  // file, otherwise they are empty.
  if (!refusal->empty()) return {};
  if (picture.pixels.size() <
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    *refusal =
        Say(QT_TRANSLATE_NOOP("ImageData", "The picture \"%1\" could not be read: its pixels are missing."),
            {path});
    return {};
  }
  // Room for the head comes first because the run count is known only after coding; EncodeRuns
  // appends behind it.
  std::vector<std::uint8_t> file(kRunFileHead);
  const std::size_t runs = EncodeRuns(picture, &file);
  if (runs > kMaxRuns) {
    *refusal = Say(
        QT_TRANSLATE_NOOP("ImageData",
                          "The picture \"%1\" (%2 x %3 pixels) needs %4 runs: a run file holds at most %5."),
        {path, Num(picture.width), Num(picture.height), Num(static_cast<long long>(runs)),
         Num(static_cast<long long>(kMaxRuns))});
    return {};
  }
  // The head is width, height and the run count, high byte first: 300 runs are stored as 1, 44.
  // The size and run checks have to come before these narrowing casts.
  file[0] = static_cast<std::uint8_t>(picture.width);
  file[1] = static_cast<std::uint8_t>(picture.height);
  file[2] = static_cast<std::uint8_t>(runs >> 8);
  file[3] = static_cast<std::uint8_t>(runs);
  return file;
}

// The reverse of EncodeRuns. Returns true only when the runs fill the picture exactly; after false
// the picture may be partly filled, with the remaining pixels 0.
bool DecodeRuns(const std::uint8_t* triples, std::size_t runs, int width, int height, Picture* picture) {
  picture->width = width;
  picture->height = height;
  const std::size_t total =
      width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
  picture->pixels.assign(total, 0);
  std::size_t at = 0;
  for (std::size_t i = 0; i < runs; ++i, triples += 3) {
    const std::size_t count = triples[0];
    // Since at never passes total, the subtraction cannot wrap, and the test keeps fill_n inside
    // the pixels. A run of length 0 is refused too.
    if (count == 0 || count > total - at) return false;
    const std::uint32_t rgb = Rgb888(static_cast<std::uint16_t>(triples[1] << 8 | triples[2]));
    std::fill_n(picture->pixels.begin() + static_cast<std::ptrdiff_t>(at), count, rgb);
    at += count;
  }
  return at == total;
}

// Reads the digits after leading blanks and ignores what follows them: "12 ms" gives 12, while an
// empty text or "-3" is refused. On false, *ms is left alone.
bool ParseDisplayTime(const std::string& text, int* ms) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::int64_t v = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    v = v * 10 + (text[i] - '0');
    // Tested after each digit, so v stays far from the 64-bit limit however long the text is.
    if (v > std::numeric_limits<int>::max()) return false;
  }
  if (digits == 0) return false;
  *ms = static_cast<int>(v);
  return true;
}

// Offsets count from the start of the position table, not from the header block. For Serial with
// start 0 and run files of 100 and 50 bytes, the table takes 9 bytes, the pictures lie at 9 and
// 109, and the payload is 159 bytes.
Layout PlanLayout(std::uint32_t start, bool nand, const std::vector<std::int64_t>& runFileLengths) {
  Layout l;
  const std::int64_t n = static_cast<std::int64_t>(runFileLengths.size());
  // Two count bytes, three bytes per picture and a closing zero. This has to match what
  // PositionTable builds.
  l.tableLength = 3 * n + 3;
  if (nand) l.tableLength = RoundUp(l.tableLength, update::NAND_PAGE_SIZE);
  std::int64_t offset = l.tableLength;
  const std::uint64_t firstPage = start / static_cast<std::uint32_t>(update::NAND_PAGE_SIZE);
  for (std::int64_t length : runFileLengths) {
    l.offsets.push_back(offset);
    if (nand) {
      // NAND addresses count pages, Serial addresses count bytes. The table and each run file are
      // rounded up to whole pages, so the offset divides without a remainder.
      l.addresses.push_back(firstPage + static_cast<std::uint64_t>(offset / update::NAND_PAGE_SIZE));
      offset += RoundUp(length, update::NAND_PAGE_SIZE);
    } else {
      l.addresses.push_back(static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(offset));
      offset += length;
    }
  }
  l.payloadLength = offset;
  return l;
}

// For two pictures at 9 and 109 the bytes are 0, 2, then 0, 0, 9, then 0, 0, 109, then 0. The
// count has two bytes, so kMaxPictures must not exceed 65535.
std::vector<std::uint8_t> PositionTable(const std::vector<std::uint64_t>& addresses) {
  const std::size_t n = addresses.size();
  std::vector<std::uint8_t> t;
  t.reserve(3 * n + 3);
  t.push_back(static_cast<std::uint8_t>(n >> 8));
  t.push_back(static_cast<std::uint8_t>(n));
  for (std::uint64_t a : addresses) {
    t.push_back(static_cast<std::uint8_t>(a >> 16));
    t.push_back(static_cast<std::uint8_t>(a >> 8));
    t.push_back(static_cast<std::uint8_t>(a));
  }
  t.push_back(0);
  return t;
}

namespace {

// One run, pass by pass. Each pass returns false once the run has stopped
// (its message given, or cancelled); the temporary files written so far go
// with the AtomicFiles.
class ImageRun {
 public:
  // Paths, options, reader and reporter are kept as references and must outlive the object.
  ImageRun(const std::vector<std::string>& paths, const ConvertOptions& options, PictureReader& reader,
           ConvertReporter& reporter)
      : paths_(paths), options_(options), reader_(reader), reporter_(reporter), n_(paths.size()) {}

  ConvertResult Go() {
    // The first pass that returns false ends the chain. HeaderTables cannot fail and so stands
    // outside the conditions.
    if (CheckInputs() && CodePictures() && PlanImage() && WriteRunFiles() && OpenOutputs()) {
      HeaderTables();
      if (WriteImage() && PutInPlace()) Finish();
    }
    return result_;
  }

 private:
  // Every stop: progress and preview as before the run, then the message.
  bool Fail(const std::string& text) {
    // The false returned below lets a pass end with "return Fail(...)".
    reporter_.Reset();
    result_.message = text;
    reporter_.Message(text);
    return false;
  }
  bool Stopped() {
    // A cancelled run resets the display but gives no message, since the user asked for the stop.
    if (!reporter_.Cancelled()) return false;
    reporter_.Reset();
    return true;
  }
  // The design's text for a file of the run that cannot be made, followed
  // by why on a line of its own.
  bool FailTmpFile(const platform::Error& error) { return Fail(kTextTmpFileOpen + error.Message().local); }

  bool CheckInputs();
  bool CodePictures();
  bool PlanImage();
  bool WriteRunFiles();
  bool OpenOutputs();
  void HeaderTables();
  bool WriteImage();
  bool PutInPlace();
  void Finish();

  const std::vector<std::string>& paths_;
  const ConvertOptions& options_;
  PictureReader& reader_;
  ConvertReporter& reporter_;
  const std::size_t n_;
  ConvertResult result_;
  std::uint32_t start_ = 0;
  int displayMs_ = 0;
  bool preview_ = false;
  std::vector<std::vector<std::uint8_t>> runFiles_;  // the run files' bytes, until copied
  std::vector<std::int64_t> lengths_;
  Layout layout_;
  update::ToolHeader tool_{};
  // Same index as paths_. Stays empty when WriteRunFiles has nothing to write, which is why
  // WriteImage tests the size before using an entry.
  std::vector<std::unique_ptr<update::AtomicFile>> runTemps_;
  update::AtomicFile image_, header_;
  update::InputFiles inputs_;  // the pictures
  std::string text_;           // the C header
};

// The texts typed, the number of pictures and the names the run writes.
bool ImageRun::CheckInputs() {
  // Has to come first: paths_[0] is read further down, and the progress figures divide by n_.
  if (n_ == 0) return Fail(kTextNoImageFiles);
  if (!ParseHexAddress(options_.addressText, &start_))
    return Fail(Say(QT_TRANSLATE_NOOP("ImageData", "The address \"%1\" is not a hexadecimal number."),
                    {options_.addressText}));
  if (options_.nand) {
    const std::string refusal = NandStartRefusal(start_);
    if (!refusal.empty()) return Fail(refusal);
  }
  if (!ParseDisplayTime(options_.displayText, &displayMs_))
    return Fail(
        Say(QT_TRANSLATE_NOOP("ImageData", "The display speed \"%1\" is not a number of milliseconds."),
            {options_.displayText}));
  // An empty list means that the header shows the picture paths. Otherwise HeaderTables takes one
  // name per picture by index.
  if (!options_.headerNames.empty() && options_.headerNames.size() != n_)
    return Fail(
        Say(QT_TRANSLATE_NOOP("ImageData", "Internal Error; the header names do not match the list."), {}));
  if (n_ > kMaxPictures)
    return Fail(Say(QT_TRANSLATE_NOOP("ImageData", "%1 pictures are too many: one image holds at most %2."),
                    {Num(static_cast<long long>(n_)), Num(static_cast<long long>(kMaxPictures))}));
  result_.imagePath = OutputPathOf(options_.output, paths_[0]);
  result_.headerPath = HeaderFileName(result_.imagePath);
  // An output "out.h" gives the header name "out.h" again, so both files would end up in one
  // place.
  if (update::SameFile(result_.headerPath, result_.imagePath))
    return Fail(
        Say(QT_TRANSLATE_NOOP("ImageData",
                              "The C header \"%1\" would take the name of the download image: choose an "
                              "output name that does not end in \".h\"."),
            {result_.headerPath}));
  for (std::size_t k = 0; k < n_; ++k) {
    const std::string runFile = RunFileName(paths_[k]);
    result_.runFiles.push_back(
        options_.runFileFolder.empty() ? runFile : options_.runFileFolder + "/" + GetPathFileName(runFile));
  }
  // Nothing the run writes replaces a picture of the list: not a run file
  // (written next to its picture), nor the image or its C header, under
  // the picture's own name or through a link to it.
  inputs_ = update::InputFiles(paths_);
  auto pictureAt = [this](const std::string& out) -> const std::string* {
    // The picture found is returned for the message, null when the name is free. The comparison
    // below also catches a listed path that equals the output letter for letter.
    if (const std::string* picture = inputs_.Find(out)) return picture;
    const auto named = std::find(paths_.begin(), paths_.end(), out);
    return named == paths_.end() ? nullptr : &*named;
  };
  // Each run file is held against the whole list, not just its own picture: with "a.bmp" and
  // "a.bin" both listed, the run file of the first would replace the second.
  for (std::size_t k = 0; k < n_; ++k) {
    if (const std::string* picture = pictureAt(result_.runFiles[k]))
      return Fail(Say(
          QT_TRANSLATE_NOOP("ImageData",
                            "The run file \"%1\" of the picture \"%2\" would overwrite the picture \"%3\"."),
          {result_.runFiles[k], paths_[k], *picture}));
  }
  if (const std::string* picture = pictureAt(result_.imagePath))
    return Fail(
        Say(QT_TRANSLATE_NOOP("ImageData", "The download image \"%1\" would overwrite the picture \"%2\"."),
            {result_.imagePath, *picture}));
  if (const std::string* picture = pictureAt(result_.headerPath))
    return Fail(Say(QT_TRANSLATE_NOOP("ImageData", "The C header \"%1\" would overwrite the picture \"%2\"."),
                    {result_.headerPath, *picture}));
  // Asked once, so that all later passes draw and clear by the same answer.
  preview_ = reporter_.WantsPreview();
  return true;
}

// Check-and-code pass: every picture is read and becomes its run file in
// memory; a picture that cannot be read or does not fit stops the run
// before anything is written.
bool ImageRun::CodePictures() {
  runFiles_.resize(n_);
  lengths_.resize(n_);
  Picture picture;
  for (std::size_t k = 0; k < n_; ++k) {
    if (Stopped()) return false;
    std::string error;
    if (!reader_.Read(paths_[k], &picture, &error))
      return Fail(Say(QT_TRANSLATE_NOOP("ImageData", "The picture \"%1\" could not be read: %2"),
                      {paths_[k], error}));
    std::string refusal;
    runFiles_[k] = MakeRunFile(paths_[k], picture, &refusal);
    if (!refusal.empty()) return Fail(refusal);
    if (preview_) reporter_.ShowPicture(picture);
    lengths_[k] = static_cast<std::int64_t>(runFiles_[k].size());
    // A stop ends this wait early but is acted on only at the next Stopped call.
    if (options_.previewWaits) Wait(10, reporter_);
    // Uses the index before the step: four pictures show 0, 11, 22 and 33, and the header passes
    // go on from 45.
    reporter_.Progress(static_cast<int>(45 * k / n_));
  }
  if (preview_) reporter_.ClearPreview();
  return true;
}

// Where the pictures go, and the header block's fields.
bool ImageRun::PlanImage() {
  layout_ = PlanLayout(start_, options_.nand, lengths_);
  const int port = options_.uart ? update::PORT_UART : update::PORT_USB;
  const int flash = options_.nand ? update::FLASH_NAND : update::FLASH_SERIAL;
  tool_ = update::MakeToolHeader(port, flash, start_, layout_.payloadLength);
  // The padding is written to the image as well, so it counts towards the limit. The test comes
  // before the first file is created.
  if (layout_.payloadLength + tool_.padding > std::numeric_limits<std::int32_t>::max())
    return Fail(
        Say(QT_TRANSLATE_NOOP("ImageData", "The pictures take %1 bytes: a download image holds at most %2."),
            {Num(layout_.payloadLength), Num(std::numeric_limits<std::int32_t>::max())}));
  return true;
}

// The run files, beside their pictures under temporary names.
bool ImageRun::WriteRunFiles() {
  // Run files that would only be deleted again are not written unless runFilesOnDisk asks for
  // them. The image is built from the bytes in memory either way.
  if (options_.tempClean && !options_.runFilesOnDisk) return true;
  platform::Error error;
  for (std::size_t k = 0; k < n_; ++k) {
    if (Stopped()) return false;
    auto file = std::make_unique<update::AtomicFile>();
    if (!file->Open(result_.runFiles[k], &error, inputs_))
      return Fail(Say(QT_TRANSLATE_NOOP("ImageData", "The run file \"%1\" could not be created: %2"),
                      {result_.runFiles[k], error.Message().local}));
    // Closed at once although the renaming waits for PutInPlace, so a long list does not hold one
    // open stream per picture. A failed fwrite leaves error empty, and the reason then comes from
    // errno.
    if (!PutBytes(file->stream(), runFiles_[k].data(), runFiles_[k].size()) || !file->Close(&error))
      return Fail(Say(QT_TRANSLATE_NOOP("ImageData", "The run file \"%1\" could not be written: %2"),
                      {result_.runFiles[k], error.empty() ? std::strerror(errno) : error.Message().local}));
    runTemps_.push_back(std::move(file));
  }
  return true;
}

// The download image and the C header, under temporary names.
bool ImageRun::OpenOutputs() {
  platform::Error error;
  if (!image_.Open(result_.imagePath, &error, inputs_)) return FailTmpFile(error);
  if (!header_.Open(result_.headerPath, &error, inputs_)) return FailTmpFile(error);
  return true;
}

// The C header's passes up to its FilePos lines, and the addresses.
void ImageRun::HeaderTables() {
  text_ = kEnumHead;
  for (std::size_t k = 0; k < n_; ++k) {
    text_ += EnumLines(paths_[k], lengths_[k], k + 1 == n_);
    reporter_.Progress(static_cast<int>(45 + 5 * k / n_));
  }
  text_ += kFileInfoHead;
  for (std::size_t k = 0; k < n_; ++k) {
    text_ += FileInfoLine(static_cast<int>(k),
                          options_.headerNames.empty() ? paths_[k] : options_.headerNames[k], k + 1 == n_);
    reporter_.Progress(static_cast<int>(50 + 5 * k / n_));
  }
  // Only the head is added here; WriteImage adds each FilePos line as it copies the picture, so
  // nothing else may be appended to the text in between.
  text_ += kFilePosHead;
  for (std::size_t k = 0; k < n_; ++k) {
    // Cut to 24 bits, so the addresses handed back equal the three bytes stored in the image and
    // in the C header.
    result_.addresses.push_back(static_cast<std::uint32_t>(layout_.addresses[k] & 0xFFFFFF));
    reporter_.Progress(static_cast<int>(55 + 5 * k / n_));
  }
}

// The header block and the position table, then the data pass: each run
// file into the image, then (Temp file clean) gone; the FilePos lines and
// the end of the C header.
bool ImageRun::WriteImage() {
  result_.header = tool_.header;
  const update::HeaderBlock block = update::EncodeHeaderBlock(tool_.header);
  const std::vector<std::uint8_t> table = PositionTable(layout_.addresses);
  std::FILE* out = image_.stream();
  // The order and lengths have to follow layout_: block, table, then zeros up to tableLength. For
  // Serial that gap is 0; for NAND it brings the first picture to a page start.
  bool ok = PutBytes(out, block.data(), block.size()) && PutBytes(out, table.data(), table.size()) &&
            WriteZeros(out, layout_.tableLength - static_cast<std::int64_t>(table.size()));

  for (std::size_t k = 0; k < n_ && ok; ++k) {
    if (Stopped()) return false;
    const std::vector<std::uint8_t>& runFile = runFiles_[k];
    if (preview_) {
      Picture shown;
      // The preview is decoded from the run file, so it shows the reduced colours that go into the
      // image and not the source picture.
      DecodeRuns(runFile.data() + kRunFileHead, (runFile.size() - kRunFileHead) / 3, runFile[0], runFile[1],
                 &shown);
      reporter_.ClearPreview();
      reporter_.DrawRuns(shown);
      if (options_.previewWaits) Wait(displayMs_, reporter_);
      reporter_.EraseRuns(shown.width, shown.height);
    }
    text_ += FilePosLine(static_cast<int>(k), layout_.addresses[k], k + 1 == n_);
    ok = PutBytes(out, runFile.data(), runFile.size());
    // The same rounding as in PlanLayout. Without these zeros the next picture would not lie at
    // the address already written in the table.
    if (ok && options_.nand) ok = WriteZeros(out, RoundUp(lengths_[k], update::NAND_PAGE_SIZE) - lengths_[k]);
    // Swapping with an empty vector gives the memory back, which clear() does not promise. runFile
    // refers to this vector and must not be read from here on; lengths_ still holds the size.
    std::vector<std::uint8_t>().swap(runFiles_[k]);
    if (options_.tempClean && k < runTemps_.size()) runTemps_[k]->Abort();
    reporter_.Progress(static_cast<int>(60 + 35 * k / n_));
  }
  // The padding follows the last picture and is not part of payloadLength.
  if (ok) ok = WriteZeros(out, tool_.padding);
  text_ += kTail;
  const std::string crlf = WithCrLf(text_);
  if (!ok)
    return Fail(Say(QT_TRANSLATE_NOOP("ImageData", "The download image \"%1\" could not be written: %2"),
                    {result_.imagePath, std::strerror(errno)}));
  if (!PutBytes(header_.stream(), crlf.data(), crlf.size()))
    return Fail(Say(QT_TRANSLATE_NOOP("ImageData", "The C header \"%1\" could not be written: %2"),
                    {result_.headerPath, std::strerror(errno)}));
  return true;
}

// The image and the C header under their names, then the kept run files
// (a picture listed twice gives the same file twice), with no ending
// signal in between.
bool ImageRun::PutInPlace() {
  platform::Error error;
  bool ok = true;
  {
    // All of them or none: an ending signal waits until they are in place.
    update::EndingSignalsBlocked blocked;
    // The first commit that fails keeps the later ones from being tried. With tempClean no run
    // file is kept, since WriteImage has already aborted those that were written.
    ok = image_.Commit(&error) && header_.Commit(&error);
    for (std::size_t k = 0; ok && k < n_ && !options_.tempClean; ++k)
      ok = runTemps_[k]->Commit(&error, false);
  }
  // The block above has ended by now, so ending signals are no longer held back while the message
  // is shown.
  return ok || Fail(error.Message().local);
}

void ImageRun::Finish() {
  // Set only here, after everything is in place. The message is also stored in the result, for a
  // caller that does not follow the reporter.
  result_.ok = true;
  reporter_.Finished();
  reporter_.Progress(100);
  result_.message = FinishText(static_cast<int>(n_), options_.output, result_.imagePath);
  reporter_.Message(result_.message);
}

}  // namespace

// The ImageRun lives only for this call, so temporary files it did not commit are gone when the
// caller has the result.
ConvertResult RunImageConversion(const std::vector<std::string>& paths, const ConvertOptions& options,
                                 PictureReader& reader, ConvertReporter& reporter) {
  return ImageRun(paths, options, reader, reporter).Go();
}

}  // namespace imgtool
