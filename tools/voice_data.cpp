#include "tools/voice_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/error.h"
#include "platform/input_file.h"
#include "platform/library.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/unique.h"
#include "tools/path_helpers.h"
#include "tools/tool_texts.h"
#include "tools/wave_info.h"
#include "update/atomic_file.h"
#include "update/download_image.h"

std::vector<std::string> g_astrWavePath;
std::vector<std::string> g_astrFreq;
std::vector<std::string> g_astrNbit;
std::string g_strOutputName = "VOXA_DATA.HDR";
int g_bSaveFreqNbit = 0;
int g_nFlashType = 0;
int g_nPortType = 0;
int g_bTempFileClean = 1;

namespace {

// A marked message in the user's language with %1, %2 ... filled in.
std::string Say(const char* text, std::initializer_list<std::string_view> args = {}) {
  return platform::Arg(platform::translate("VoiceData", text), args);
}

std::mutex g_dlgMutex;
HWND g_hVoiceDlg = nullptr;

std::mutex g_runMutex;
std::condition_variable g_runDone;
bool g_runActive = false;

}  // namespace

void SetVoiceDialog(HWND dlg) {
  std::lock_guard<std::mutex> lock(g_dlgMutex);
  g_hVoiceDlg = dlg;
}

void ReleaseVoiceDialog(HWND dlg) {
  std::lock_guard<std::mutex> lock(g_dlgMutex);
  if (g_hVoiceDlg == dlg) g_hVoiceDlg = nullptr;
}

HWND GetVoiceDialog() {
  std::lock_guard<std::mutex> lock(g_dlgMutex);
  return g_hVoiceDlg;
}

void PostVoiceStatus(WPARAM wParam, LPARAM lParam) {
  // Held while posting, so the dialog cannot go away meanwhile; a post
  // never waits for the UI thread.
  std::lock_guard<std::mutex> lock(g_dlgMutex);
  PostMessage(g_hVoiceDlg, WM_VOICE_STATUS, wParam, lParam);
}

namespace voice {

const char* const kTextNoWavFiles = "No Wav Files";
const char* const kTextNoEncoder = "VOXA Encoder does not exist!";
const char* const kTextInternalError = "Internal Error; ";
const char* const kTextBadAddress = QT_TRANSLATE_NOOP(
    "VoiceData", "The start address must be a hexadecimal number of at most 8 digits (for example 10000).");

std::string FinishText(int files, const std::string& outputName, const std::string& dataPath) {
  char head[96];
  std::snprintf(head, sizeof head, "Finish up converting!!\n\n %d file(s) has been converted to ", files);
  return std::string(head) + "\"" + outputName + "\"\n\n\"" + dataPath + "\"";
}

VoiceRunInput InputsFromGlobals(std::uint32_t startAddress) {
  VoiceRunInput in;
  in.startAddress = startAddress;
  in.wavePaths = g_astrWavePath;
  in.freqs = g_astrFreq;
  in.nbits = g_astrNbit;
  in.outputName = g_strOutputName;
  in.saveFreqNbit = g_bSaveFreqNbit != 0;
  in.flashType = g_nFlashType;
  in.portType = g_nPortType;
  in.tempFileClean = g_bTempFileClean != 0;
  return in;
}

std::string EncodedPathOf(const std::string& wavePath) { return ChangePathExt(wavePath, "enc"); }

std::string DataFilePathOf(const std::string& lastEncodedPath, const std::string& outputName) {
  const auto slash = lastEncodedPath.rfind('/');
  return (slash == std::string::npos ? std::string() : lastEncodedPath.substr(0, slash + 1)) + outputName;
}

std::string HeaderFilePathOf(const std::string& dataPath) {
  const auto slash = dataPath.rfind('/');
  const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = dataPath.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return dataPath.substr(0, nameStart) + "h";
  return dataPath.substr(0, dot + 1) + "h";
}

namespace {

using EncoderFn = int (*)(int, const char* const*, int*, void*, void*, void*);

constexpr int kNandPage = update::NAND_PAGE_SIZE;

class Library {
 public:
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  platform::HMODULE module_ = nullptr;
};

// A file written through stdio, with the first failure remembered.
class Sink {
 public:
  Sink(std::FILE* f, std::string path) : f_(f), path_(std::move(path)) {}
  void Put(const void* p, std::size_t n) {
    if (failed_ || n == 0) return;
    if (std::fwrite(p, 1, n, f_) != n) {
      failed_ = true;
      error_ = errno;
    }
    written_ += static_cast<std::int64_t>(n);
  }
  void Text(const std::string& s) { Put(s.data(), s.size()); }
  void Zeros(std::int64_t n) {
    static const std::uint8_t kZeros[1024] = {};
    while (n > 0) {
      const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(n, sizeof kZeros));
      Put(kZeros, piece);
      n -= static_cast<std::int64_t>(piece);
    }
  }
  bool failed() const { return failed_; }
  std::string ErrorText() const {
    return Say(QT_TRANSLATE_NOOP("VoiceData", "Could not write %1: %2"),
               {path_, std::strerror(error_ ? error_ : EIO)});
  }
  std::int64_t written() const { return written_; }

 private:
  std::FILE* f_;
  std::string path_;
  bool failed_ = false;
  int error_ = 0;
  std::int64_t written_ = 0;
};

// Why a file of the run cannot be opened (errno says why).
platform::Error CannotOpen(const std::string& path) {
  return platform::SystemError(platform::Text::translate("VoiceData", "cannot open %1").Arg({path}), path,
                               errno);
}

// Length of a regular file, or -1 with *error when it cannot be opened.
std::int64_t FileLength(const std::string& path, platform::Error* error) {
  struct stat st;
  const platform::UniqueFd fd(platform::OpenRegularFile(path, &st));
  if (!fd) {
    *error = CannotOpen(path);
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

// A decimal number of the whole text (surrounding blanks allowed).
bool ParseDecimal(const std::string& text, long long* value) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  if (end == s || errno != 0) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *value = v;
  return true;
}

std::string Hex2(std::uint32_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>(v & 0xFF));
  return b;
}

// "\t/*%3d*/ 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff" of a FilePos line.
std::string FilePosLine(int k, std::uint32_t address, std::uint32_t size, bool last) {
  char index[32];
  std::snprintf(index, sizeof index, "\t/*%3d*/ ", k);
  std::string s = index;
  s += "0x" + Hex2(address >> 16) + ", 0x" + Hex2(address >> 8) + ", 0x" + Hex2(address);
  s += ", 0x" + Hex2(size >> 16) + ", 0x" + Hex2(size >> 8) + ", 0x" + Hex2(size);
  s += last ? "\r\n" : ",\r\n";
  return s;
}

void PutField24(std::vector<std::uint8_t>& table, std::size_t at, std::uint32_t v) {
  table[at] = static_cast<std::uint8_t>(v >> 16);
  table[at + 1] = static_cast<std::uint8_t>(v >> 8);
  table[at + 2] = static_cast<std::uint8_t>(v);
}

class Run {
 public:
  Run(const VoiceRunInput& in, VoiceRunReporter* reporter, VoiceRunResult* result)
      : in_(in), reporter_(reporter), result_(result) {}
  bool Go();

 private:
  void Status(WPARAM code, LPARAM value) {
    if (reporter_) reporter_->Status(code, value);
  }
  void Message(const std::string& text) {
    if (reporter_) reporter_->Message(text);
  }
  // A refusal after OK was disabled: the message, then OK is enabled again,
  // since nothing was written and the list can be corrected.
  bool Refuse(const std::string& text) {
    Message(text);
    Status(kVoiceEnableOk, 1);
    return false;
  }
  // The design's text for a file of the run that cannot be made or
  // opened, followed by why on a line of its own.
  bool TmpFileFailed(const platform::Error& error) {
    Message(kTextTmpFileOpen + error.Message().local);
    return false;
  }
  // After a write: true once the data file or the C header failed (its
  // message given).
  bool WriteFailed() {
    if (out_->failed())
      Message(out_->ErrorText());
    else if (h_->failed())
      Message(h_->ErrorText());
    else
      return false;
    return true;
  }
  bool ChangedDuringRun(int k) {
    Message(
        Say(QT_TRANSLATE_NOOP("VoiceData", "%1\nThe encoded file changed during the run."), {encoded_[k]}));
    return false;
  }
  int Port() const { return in_.portType == 1 ? update::PORT_UART : update::PORT_USB; }
  int Flash() const { return nand_ ? update::FLASH_NAND : update::FLASH_SERIAL; }
  bool CheckInputs();
  bool Encode();
  bool Place();
  // The writing passes.
  bool Write() {
    return OpenOutputs() && HeaderNames() && FillFileTable() && WriteDataHead() && CopyEncodedFiles() &&
           PadAndPutInPlace();
  }
  bool OpenOutputs();
  bool HeaderNames();
  bool FillFileTable();
  bool WriteDataHead();
  bool CopyEncodedFiles();
  bool PadAndPutInPlace();

  const VoiceRunInput& in_;
  VoiceRunReporter* reporter_;
  VoiceRunResult* result_;
  int n_ = 0;
  bool nand_ = false;
  int entrySize_ = 6;
  std::int64_t table_ = 0;    // T
  std::int64_t payload_ = 0;  // D, from the start address to the end of the last file
  std::string dataPath_, headerPath_;
  std::vector<std::string> names_, encoded_;
  // The encoded files as the encoder writes them: temporary files beside
  // their names, deleted once copied or (kept) put in place at the end.
  std::vector<std::unique_ptr<update::AtomicFile>> encodedFiles_;
  std::vector<std::string> work_;  // their temporary paths
  std::vector<std::int64_t> lengths_;
  std::vector<std::int64_t> first_;  // where each file starts: byte address (Serial) or page (NAND)
  std::vector<long long> rates_, bits_;
  Library library_;
  // The data file and the C header, under temporary names until the end.
  update::AtomicFile data_, header_;
  update::InputFiles inputs_;  // the wave files
  std::unique_ptr<Sink> out_, h_;
  std::vector<std::uint8_t> fileTable_;
};

bool Run::CheckInputs() {
  n_ = static_cast<int>(std::min<std::size_t>(in_.wavePaths.size(), std::numeric_limits<int>::max()));
  if (n_ <= 0) {
    Message(kTextNoWavFiles);
    return false;
  }
  if (n_ > kMaxFiles) {
    Message(Say(QT_TRANSLATE_NOOP("VoiceData", "Too many wave files: %1. The file table holds at most %2."),
                {std::to_string(n_), std::to_string(kMaxFiles)}));
    return false;
  }
  if (in_.freqs.size() != in_.wavePaths.size() || in_.nbits.size() != in_.wavePaths.size()) {
    Message(Say(QT_TRANSLATE_NOOP("VoiceData",
                                  "Internal Error; the rate and bit lists do not match the file list.")));
    return false;
  }
  nand_ = in_.flashType == 1;
  if (nand_) {
    const std::string refusal = NandStartRefusal(in_.startAddress);
    if (!refusal.empty()) {
      Message(refusal);
      return false;
    }
  }
  entrySize_ = in_.saveFreqNbit ? 9 : 6;
  rates_.assign(n_, 0);
  bits_.assign(n_, 0);
  for (int k = 0; k < n_; ++k) {
    names_.push_back(GetPathFileTitle(in_.wavePaths[k], true));
    // Each encoded file gets a name of its own, also when one wave file is
    // listed twice (perhaps with other bits).
    const std::string place = in_.outputFolder.empty()
                                  ? in_.wavePaths[k]
                                  : in_.outputFolder + (in_.outputFolder.back() == '/' ? "" : "/") +
                                        GetPathFileName(in_.wavePaths[k]);
    std::string enc = EncodedPathOf(place);
    if (std::find(encoded_.begin(), encoded_.end(), enc) != encoded_.end())
      enc = ChangePathExt(place, std::to_string(k) + ".enc");
    encoded_.push_back(enc);
    if (!ParseDecimal(in_.nbits[k], &bits_[k])) bits_[k] = std::atoi(in_.nbits[k].c_str());
    if (in_.saveFreqNbit) {
      if (!ParseDecimal(in_.freqs[k], &rates_[k]) || rates_[k] < 0 || rates_[k] > kMaxTableRate) {
        Message(Say(QT_TRANSLATE_NOOP("VoiceData",
                                      "%1\nThe sample rate %2 does not fit the file table (0 to 65535 Hz)."),
                    {in_.wavePaths[k], in_.freqs[k]}));
        return false;
      }
    }
  }
  if (result_) result_->encodedPaths = encoded_;
  dataPath_ = AbsolutePath(DataFilePathOf(encoded_.back(), in_.outputName));
  headerPath_ = HeaderFilePathOf(dataPath_);
  if (in_.outputName.empty() || headerPath_ == dataPath_) {
    Message(Say(QT_TRANSLATE_NOOP(
                    "VoiceData",
                    "The output file name \"%1\" cannot be used: the data file and the C header need two "
                    "different names."),
                {in_.outputName}));
    return false;
  }
  // Nothing the run puts in place replaces a wave file of the list, under
  // its own name or through a link to it.
  inputs_ = update::InputFiles(in_.wavePaths);
  std::vector<std::string> outputs = {dataPath_, headerPath_};
  if (!in_.tempFileClean) outputs.insert(outputs.end(), encoded_.begin(), encoded_.end());
  for (const std::string& out : outputs) {
    const std::string* wave = inputs_.Find(out);
    const auto named = std::find(in_.wavePaths.begin(), in_.wavePaths.end(), out);
    if (!wave && named != in_.wavePaths.end()) wave = &*named;
    if (wave) {
      Message(Say(QT_TRANSLATE_NOOP("VoiceData", "The file \"%1\" would overwrite the wave file \"%2\"."),
                  {out, *wave}));
      return false;
    }
  }
  return true;
}

bool Run::Encode() {
  library_.module_ = LoadLibraryA("Voxa100.dll");
  auto encoder = reinterpret_cast<EncoderFn>(GetProcAddress(library_.module_, "Encoder"));
  if (!encoder) {
    Message(kTextNoEncoder);
    return false;
  }
  // Every wave file must hold all the samples its data chunk claims, before
  // the first is encoded: the encoder would take a cut file's samples as all
  // there are. Other faults of a file are the encoder's to judge.
  std::vector<WaveData> waves(static_cast<std::size_t>(n_));
  for (int k = 0; k < n_; ++k) {
    int sys = 0;
    const WaveError e = CheckWaveData(in_.wavePaths[k], &waves[k], &sys);
    if (e == WaveError::kCutShort || e == WaveError::kChanged)
      return Refuse(WaveErrorText(in_.wavePaths[k], e, sys, &waves[k]));
  }
  for (int k = 0; k < n_; ++k) {
    // The encoder writes a temporary file of ours, never the name itself (a
    // FIFO or a link to elsewhere there).
    auto file = std::make_unique<update::AtomicFile>();
    platform::Error error;
    if (!file->Open(encoded_[k], &error) || !file->Close(&error)) return TmpFileFailed(error);
    work_.push_back(file->TempPath());
    encodedFiles_.push_back(std::move(file));
    const std::string bits = "-" + in_.nbits[k];
    const char* argv[4] = {"Encode", bits.c_str(), in_.wavePaths[k].c_str(), work_[k].c_str()};
    int status = 0;
    const int r = encoder(4, argv, &status, nullptr, nullptr, nullptr);
    if (r != 0) {
      Message(kTextInternalError + std::to_string(r));
      return false;
    }
    // The file the encoder read is the one checked, unchanged.
    WaveData after;
    CheckWaveData(in_.wavePaths[k], &after);
    if (!after.SameFileAs(waves[k]))
      return Refuse(Say(QT_TRANSLATE_NOOP("VoiceData", "%1\nThe wave file changed while it was encoded."),
                        {in_.wavePaths[k]}));
    Status(kVoiceProgress, static_cast<LPARAM>(static_cast<double>(k) / n_ * 80));
  }
  return true;
}

// Lengths, places and the 24-bit fields, before anything is written.
bool Run::Place() {
  if (nand_)
    table_ = (2 + static_cast<std::int64_t>(entrySize_) * n_ + kNandPage - 1) / kNandPage * kNandPage;
  else
    table_ = 2 + static_cast<std::int64_t>(entrySize_) * n_;
  std::int64_t a = nand_ ? (in_.startAddress + table_) >> 9 : in_.startAddress + table_;
  for (int k = 0; k < n_; ++k) {
    platform::Error error;
    const std::int64_t length = FileLength(work_[k], &error);
    if (length < 0) return TmpFileFailed(error);
    if (length == 0)
      return Refuse(
          Say(QT_TRANSLATE_NOOP("VoiceData", "%1\nThe encoded file is empty: the wave file has no samples."),
              {in_.wavePaths[k]}));
    lengths_.push_back(length);
    const std::int64_t pages = (length + kNandPage - 1) / kNandPage;
    const std::int64_t address = nand_ ? a + 1 : a;
    const std::int64_t size = nand_ ? pages : length - 1;
    if (address > kMaxField || size > kMaxField)
      return Refuse(
          Say(QT_TRANSLATE_NOOP(
                  "VoiceData",
                  "%1\nThe device address or size of this file does not fit the file table's 24 bits."),
              {in_.wavePaths[k]}));
    first_.push_back(a);
    a += nand_ ? pages : length;
  }
  payload_ = nand_ ? a * kNandPage - in_.startAddress : a - in_.startAddress;
  const update::ToolHeader fields = update::MakeToolHeader(Port(), Flash(), in_.startAddress, payload_);
  if (payload_ + fields.padding > std::numeric_limits<std::int32_t>::max())
    return Refuse(
        Say(QT_TRANSLATE_NOOP("VoiceData", "The voice data would be too large for a download image.")));
  return true;
}

// The data file, then the C header, under temporary names.
bool Run::OpenOutputs() {
  platform::Error error;
  if (!data_.Open(dataPath_, &error, inputs_) || !header_.Open(headerPath_, &error, inputs_))
    return TmpFileFailed(error);
  out_ = std::make_unique<Sink>(data_.stream(), dataPath_);
  h_ = std::make_unique<Sink>(header_.stream(), headerPath_);
  return true;
}

// The C header's enum of names, each encoded file checked, and its FileInfo
// array: name, rate and bits of each file.
bool Run::HeaderNames() {
  Sink& h = *h_;
  h.Text("enum {\r\n");
  for (int k = 0; k < n_; ++k) {
    platform::Error error;
    if (FileLength(work_[k], &error) < 0) return TmpFileFailed(error);
    h.Text("\t" + names_[k] + (k == n_ - 1 ? "\r\n" : ",\r\n"));
    Status(kVoiceProgress, 80);
  }
  h.Text("};\r\n\r\n");

  h.Text("const struct _FileInfo {\r\n");
  h.Text("\tchar         *FileName;\r\n");
  h.Text("\tunsigned int  Fs;\r\n");
  h.Text("\tunsigned char Nbit;\r\n");
  h.Text("} FileInfo[] = {\r\n");
  for (int k = 0; k < n_; ++k) {
    char index[32];
    std::snprintf(index, sizeof index, "\t/*%3d*/ { \"", k);
    h.Text(index + names_[k] + ".wav\", " + in_.freqs[k] + ", " + in_.nbits[k] +
           (k == n_ - 1 ? " }\r\n" : " },\r\n"));
    Status(kVoiceProgress, 85);
  }
  h.Text("};\r\n\r\n");
  h.Text("const unsigned char FilePos[] = {\r\n");
  h.Text("\t      //addrh addrm addrl sizeh sizem sizel\r\n");
  return !WriteFailed();
}

// The file table: each file's address and size, addresses in bytes
// (Serial) or pages (NAND).
bool Run::FillFileTable() {
  fileTable_.assign(static_cast<std::size_t>(std::max<std::int64_t>(table_, 1024)), 0);
  std::vector<std::uint8_t>& table = fileTable_;
  table[0] = static_cast<std::uint8_t>(n_);
  std::size_t at = 1;
  for (int k = 0; k < n_; ++k) {
    platform::Error error;
    const std::int64_t length = FileLength(work_[k], &error);
    if (length < 0) return TmpFileFailed(error);
    if (length != lengths_[k]) return ChangedDuringRun(k);
    if (nand_) {
      const std::int64_t pages = (length + kNandPage - 1) / kNandPage;
      PutField24(table, at, static_cast<std::uint32_t>(first_[k] + 1));  // first page + 1
      PutField24(table, at + 3, static_cast<std::uint32_t>(pages - 1));
    } else {
      PutField24(table, at, static_cast<std::uint32_t>(first_[k]));
      PutField24(table, at + 3, static_cast<std::uint32_t>(length - 1));
    }
    at += 6;
    if (in_.saveFreqNbit) {
      table[at] = static_cast<std::uint8_t>(rates_[k]);
      table[at + 1] = static_cast<std::uint8_t>(rates_[k] >> 8);
      table[at + 2] = static_cast<std::uint8_t>(bits_[k]);
      at += 3;
    }
    Status(kVoiceProgress, 90);
  }
  return true;
}

// The data file: the header block and the file table.
bool Run::WriteDataHead() {
  const update::ToolHeader fields = update::MakeToolHeader(Port(), Flash(), in_.startAddress, payload_);
  const update::HeaderBlock block = update::EncodeHeaderBlock(fields.header);
  out_->Put(block.data(), block.size());
  out_->Put(fileTable_.data(), static_cast<std::size_t>(table_));
  return !WriteFailed();
}

// Then the encoded files, through one fixed buffer, each with its FilePos
// line in the C header.
bool Run::CopyEncodedFiles() {
  Sink& out = *out_;
  std::uint8_t buffer[1024];
  const std::size_t piece = nand_ ? kNandPage : sizeof buffer;
  for (int k = 0; k < n_; ++k) {
    const platform::UniqueFile f(platform::OpenRegularStream(work_[k]));
    if (!f) return TmpFileFailed(CannotOpen(work_[k]));
    const std::int64_t length = lengths_[k];
    const std::int64_t size = nand_ ? (length + kNandPage - 1) / kNandPage : length - 1;
    h_->Text(
        FilePosLine(k, static_cast<std::uint32_t>(first_[k]), static_cast<std::uint32_t>(size), k == n_ - 1));
    std::int64_t copied = 0;
    for (;;) {
      const std::size_t got = std::fread(buffer, 1, piece, f.get());
      if (got == 0) break;
      out.Put(buffer, got);
      copied += static_cast<std::int64_t>(got);
      if (out.failed() || copied > length) break;
    }
    const bool readError = std::ferror(f.get()) != 0;
    const int readErrno = errno;
    if (WriteFailed()) return false;
    if (readError) {
      Message(Say(QT_TRANSLATE_NOOP("VoiceData", "Could not read %1: %2"),
                  {encoded_[k], std::strerror(readErrno)}));
      return false;
    }
    if (copied != length) return ChangedDuringRun(k);
    if (nand_ && out.written() % kNandPage != 0) out.Zeros(kNandPage - out.written() % kNandPage);
    if (in_.tempFileClean) encodedFiles_[k]->Abort();
    Status(kVoiceProgress, 100);
  }
  return true;
}

// The data file padded to the port's packet size (not for USB with NAND),
// the end of the C header, then both files under their names and the kept
// encoded files under theirs.
bool Run::PadAndPutInPlace() {
  Sink& out = *out_;
  if (Port() == update::PORT_UART) {
    if (out.written() % update::UART_PACKET_SIZE != 0)
      out.Zeros(update::UART_PACKET_SIZE - out.written() % update::UART_PACKET_SIZE);
  } else if (!nand_) {
    if (out.written() % update::USB_PACKET_SIZE != 0)
      out.Zeros(update::USB_PACKET_SIZE - out.written() % update::USB_PACKET_SIZE);
  }
  h_->Text("};\r\n");
  if (WriteFailed()) return false;
  platform::Error error;
  bool ok = true;
  {
    // All of them or none: an ending signal waits until they are in place.
    update::EndingSignalsBlocked blocked;
    ok = data_.Commit(&error) && header_.Commit(&error);
    for (int k = 0; ok && k < n_ && !in_.tempFileClean; ++k) ok = encodedFiles_[k]->Commit(&error, false);
  }
  if (!ok) Message(error.Message().local);
  return ok;
}

bool Run::Go() {
  if (!CheckInputs()) return false;
  Status(kVoiceEnableOk, 0);
  if (!Encode()) return false;
  if (!Place()) return false;
  if (!Write()) return false;
  if (result_) {
    result_->complete = true;
    result_->files = n_;
    result_->dataPath = dataPath_;
    result_->headerPath = headerPath_;
  }
  Status(kVoiceFinished, n_);
  Status(kVoiceEnableOk, 1);
  return true;
}

}  // namespace

bool RunVoiceData(const VoiceRunInput& input, VoiceRunReporter* reporter, VoiceRunResult* result) {
  if (result) *result = VoiceRunResult{};
  Run run(input, reporter, result);
  return run.Go();
}

}  // namespace voice

namespace {

std::mutex g_finishedMutex;
std::string g_finishedDataPath;

// Reports of the dialog's run: posted WM_VOICE_STATUS and message boxes.
// The data file's path is kept for the finish box before the run posts
// that it has finished.
class PostingReporter : public voice::VoiceRunReporter {
 public:
  explicit PostingReporter(const voice::VoiceRunResult* result) : result_(result) {}
  void Status(WPARAM code, LPARAM value) override {
    if (code == kVoiceFinished) {
      std::lock_guard<std::mutex> lock(g_finishedMutex);
      g_finishedDataPath = result_->dataPath;
    }
    PostVoiceStatus(code, value);
  }
  void Message(const std::string& text) override { AfxMessageBox(text.c_str(), MB_OK); }

 private:
  const voice::VoiceRunResult* result_;
};

UINT RunWithPosts(const voice::VoiceRunInput& input) {
  voice::VoiceRunResult result;
  PostingReporter reporter(&result);
  return voice::RunVoiceData(input, &reporter, &result) ? 1 : 0;
}

}  // namespace

UINT VoiceDataThread(void* pParam) {
  const auto start = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pParam));
  return RunWithPosts(voice::InputsFromGlobals(start));
}

bool StartVoiceDataThread(std::uint32_t startAddress) {
  {
    std::lock_guard<std::mutex> lock(g_runMutex);
    if (g_runActive) return false;
    g_runActive = true;
  }
  try {
    // The inputs are read here, on the caller's thread: a dialog opened
    // again meanwhile may change the process-wide ones at once.
    std::thread([input = voice::InputsFromGlobals(startAddress)] {
      RunWithPosts(input);
      std::lock_guard<std::mutex> lock(g_runMutex);
      g_runActive = false;
      g_runDone.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(g_runMutex);
    g_runActive = false;
    return false;
  }
  return true;
}

std::string VoiceFinishedDataPath() {
  std::lock_guard<std::mutex> lock(g_finishedMutex);
  return g_finishedDataPath;
}

bool VoiceRunActive() {
  std::lock_guard<std::mutex> lock(g_runMutex);
  return g_runActive;
}

bool WaitForVoiceRun(int timeoutMs) {
  std::unique_lock<std::mutex> lock(g_runMutex);
  return g_runDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !g_runActive; });
}
