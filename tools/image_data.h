// Picture data for the device: a list of pictures becomes run-length coded
// RGB565 run files, one download image (a position table followed by the
// run files) and a C header that names the pictures, lists their paths and
// repeats their device addresses.
//
// The engine has no user interface: pictures come decoded through a
// PictureReader, and progress, preview pictures and message texts go out
// through a ConvertReporter, so the dialog, the command line, the tests and
// the benchmark drive the same run.
//
// A NAND start address inside a page is refused (tools/tool_texts.h:
// NandStartRefusal). Every picture is read and coded before anything is
// written: a picture
// that cannot be read or does not fit a run file stops the run with nothing
// new on disk. The run files are then written beside their pictures under
// temporary names: deleted once copied into the image ("Temp file clean"),
// or put in place under their own names only when the whole run succeeded.
// Every file is written as update/atomic_file.h writes an output (only a
// regular file is replaced, a symbolic link written through only to one)
// and is removed again by a failure or an ending signal.
//
// Run file (one per picture, next to it): width and height (one byte each),
// the number of run triples N (two bytes, high byte first), then N triples
// (count 1..251, RGB565 high byte, low byte). Runs follow the pixels row by
// row from the top, each row from left to right, and go on across row ends.
//
// Download image payload: n (two bytes, high first), n 3-byte addresses
// (high first), one zero byte; then the run files in list order.
//   Serial flash: byte addresses; the run files follow the table back to
//   back; the first address is S + 3n + 3.
//   NAND flash: 512-byte page numbers; the table is zero-padded to whole
//   pages and so is every run file, so that each page number in the table
//   and in the C header is the page where its picture starts.
// The header block follows update::MakeToolHeader with D = the payload
// length before the end padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "update/download_image.h"

namespace imgtool {

// Message texts.
extern const char* const kTextNoImageFiles;  // "No Image Files"
// "Finish up converting!!\n\n<n> file(s) has been converted to \"<output>\""
// followed by "\n\n\"<path>\"", the image's full path.
std::string FinishText(int count, const std::string& output, const std::string& path);

// Where the download image goes: an absolute output name as it is, a
// relative one in the folder of the first picture (as the voice tool's data
// file goes beside its wave files); made absolute with the current folder.
std::string OutputPathOf(const std::string& output, const std::string& firstPicture);

constexpr int kMaxSide = 255;                // width and height are one byte each
constexpr int kMaxRunLength = 251;           // pixels of one run triple
constexpr std::size_t kMaxRuns = 65535;      // the run count is two bytes
constexpr std::size_t kMaxPictures = 65535;  // the picture count is two bytes
constexpr int kRunFileHead = 4;

// A decoded picture: pixels 0x00RRGGBB (the top byte is ignored), rows from
// the top, each row from the left.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class PictureReader {
 public:
  virtual ~PictureReader() = default;
  // Decodes the picture at path into *picture (which may hold the previous
  // picture: its buffer is reused). On failure returns false with a short
  // reason in *error. A reader may give only the size (no pixels) of a
  // picture wider or higher than kMaxSide: such a picture is refused anyway.
  virtual bool Read(const std::string& path, Picture* picture, std::string* error) = 0;
};

// What the run tells its user. Every call comes from the thread of the run.
class ConvertReporter {
 public:
  virtual ~ConvertReporter() = default;
  virtual void Progress(int percent) {}
  // A message box with an OK button; the run goes on once it returns.
  virtual void Message(const std::string& text) {}
  // Preview: only called when WantsPreview() is true.
  virtual bool WantsPreview() const { return false; }
  virtual void ShowPicture(const Picture& picture) {}  // conversion pass: the picture as read
  virtual void ClearPreview() {}                       // after the conversion pass
  virtual void DrawRuns(const Picture& picture) {}     // data pass: the runs drawn back
  virtual void EraseRuns(int width, int height) {}     // after the display time
  // The run succeeded; called just before the final progress and text.
  virtual void Finished() {}
  // The run stopped: called before its message (if any); progress and
  // preview go back to how they were before the run.
  virtual void Reset() {}
  // A run that is asked to stop ends at the next picture without a message.
  virtual bool Cancelled() const { return false; }
};

struct ConvertOptions {
  std::string addressText = "0";     // start address S, hexadecimal
  std::string displayText = "100";   // preview time per picture in milliseconds
  bool nand = false;                 // flash: Serial (false) or NAND
  bool uart = false;                 // port: USB (false) or UART
  bool tempClean = true;             // delete each run file once it is in the image
  std::string output = "Image.hdr";  // relative: beside the first picture (OutputPathOf)
  // The window's pace: 10 ms after each converted picture and the display
  // time after each preview. Off for the command line and the benchmark.
  bool previewWaits = false;
  // The names the C header lists for the pictures (FileInfo), in list
  // order: empty for the paths as given.
  std::vector<std::string> headerNames;
  // With tempClean: false keeps the run files in memory only (nothing is
  // written beside the pictures, which may then lie in a read-only folder).
  bool runFilesOnDisk = true;
  // Where the run files go: "" beside their pictures; else this folder,
  // under the same names.
  std::string runFileFolder;
};

struct ConvertResult {
  bool ok = false;
  std::string message;    // the last text given to Message()
  std::string imagePath;  // the download image's full path (OutputPathOf)
  std::string headerPath;
  update::DownloadHeader header;
  std::vector<std::uint32_t> addresses;  // as written (low 24 bits)
  std::vector<std::string> runFiles;     // the run files' names (kept only without tempClean)
};

// The whole run: check-and-code pass, run files, then the download image
// and the C header, written under temporary names and renamed only when
// everything succeeded.
ConvertResult RunImageConversion(const std::vector<std::string>& paths, const ConvertOptions& options,
                                 PictureReader& reader, ConvertReporter& reporter);

// ---- the pieces of the run --------------------------------------------------

// 5 bits of red, 6 of green, 5 of blue.
inline std::uint16_t Rgb565(std::uint32_t rgb) {
  return static_cast<std::uint16_t>(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}
// Back to 8 bits per component, the top bits repeated into the low ones
// (0x1F gives 0xFF): what the preview and imgdump show.
inline std::uint32_t Rgb888(std::uint16_t c) {
  const std::uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// The picture's path without the trailing letters b, m and p (lower case
// only), then "bin": /img/logo.bmp gives /img/logo.bin, /img/lamp gives
// /img/labin.
std::string RunFileName(const std::string& picturePath);
// The upper-cased file title of the run file: LOGO, LABIN.
std::string EnumName(const std::string& picturePath);
// The C header beside the download image: its path with the
// extension of its file name replaced by "h" (Image.hdr gives Image.h, a.b.hdr
// gives a.b.h); a file name without extension gets ".h" appended.
std::string HeaderFileName(const std::string& output);

// The refusal text for a picture that does not fit a run file, or "".
std::string CheckPictureSize(const std::string& path, int width, int height);
// Appends the runs of a picture as triples and returns their number.
std::size_t EncodeRuns(const Picture& picture, std::vector<std::uint8_t>* triples);
// The whole run file of a picture; "" in *refusal when it fits, else the
// refusal text (and the bytes are not usable).
std::vector<std::uint8_t> MakeRunFile(const std::string& path, const Picture& picture, std::string* refusal);

// The pixels of run triples drawn back row by row from the top left, each
// run in its colour (Rgb888). False when a count is 0 or the runs do not
// cover exactly width x height pixels.
bool DecodeRuns(const std::uint8_t* triples, std::size_t runs, int width, int height, Picture* picture);

// Display time in milliseconds: blanks, then decimal digits (what follows
// them is ignored); false for a text that does not begin with a number.
bool ParseDisplayTime(const std::string& text, int* ms);

// Where the pictures go.
struct Layout {
  std::vector<std::int64_t> offsets;     // payload offset of each run file
  std::vector<std::uint64_t> addresses;  // byte address (Serial) or page (NAND), before the 24-bit cut
  std::int64_t tableLength = 0;          // 3n + 3, NAND: rounded up to whole pages
  std::int64_t payloadLength = 0;        // D
};
Layout PlanLayout(std::uint32_t start, bool nand, const std::vector<std::int64_t>& runFileLengths);

// The position table (3n + 3 bytes) for the given addresses.
std::vector<std::uint8_t> PositionTable(const std::vector<std::uint64_t>& addresses);

}  // namespace imgtool
