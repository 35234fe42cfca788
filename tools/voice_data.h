// The voice encoding run: wave files -> one encoded file each (through the
// voice encoder library, libVoxa100.so, loaded at run time from the program
// folder) -> the data file, a download image whose payload is a file table
// and the encoded files, and a C header that indexes them.
//
// RunVoiceData is the engine: it reads only its inputs and reports through
// a VoiceRunReporter (status codes of WM_VOICE_STATUS and message texts).
// A NAND start address inside a page is refused before anything else
// (tools/tool_texts.h: NandStartRefusal).
// Before the first file is encoded, every wave file's data chunk must fit
// in the file (the encoder would take a cut file's samples as all there
// are); a wave file that changes while the encoder reads it stops the run.
// VoiceDataThread is the thread procedure of the voice tool's OK button: it
// runs the engine on the process-wide inputs that the dialog fills, posts
// WM_VOICE_STATUS to g_hVoiceDlg and shows messages in message boxes.
// StartVoiceDataThread starts it unless a run is still active, so a second
// run never overlaps the first, even from a dialog opened again meanwhile.
//
// The data file and the C header are written under temporary names beside
// their final names and renamed only when the run succeeds; a stopped run
// leaves the files of an earlier run as they were. So are the encoded files:
// the encoder writes a temporary file beside each name, which is deleted
// once copied ("Temp file clean") or put in place when the run succeeds.
// Every file is written as update/atomic_file.h writes an output (only a
// regular file is replaced, a symbolic link written through only to one)
// and removed again by a failure or an ending signal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_loop.h"

// WM_VOICE_STATUS, posted to the voice tool's dialog:
//   wParam 0: finished, lParam = the number of files;
//   wParam 1: progress, lParam = 0..100;
//   wParam 2: lParam 0 disables the dialog's OK button, 1 enables it.
constexpr UINT WM_VOICE_STATUS = WM_USER + 1;
constexpr WPARAM kVoiceFinished = 0;
constexpr WPARAM kVoiceProgress = 1;
constexpr WPARAM kVoiceEnableOk = 2;

// Inputs of the run (filled by the dialog's OK, read by VoiceDataThread).
extern std::vector<std::string> g_astrWavePath;  // full paths, list order
extern std::vector<std::string> g_astrFreq;      // "Freq" texts (decimal rate)
extern std::vector<std::string> g_astrNbit;      // "N bit Comp" texts ("4"/"3")
extern std::string g_strOutputName;              // "VOXA_DATA.HDR"
extern int g_bSaveFreqNbit;                      // table carries rate and bits
extern int g_nFlashType;                         // 0 Serial, 1 NAND
extern int g_nPortType;                          // 0 USB, 1 UART
extern int g_bTempFileClean;                     // delete encoded files once copied

// g_hVoiceDlg, the receiver of WM_VOICE_STATUS. A dialog registers itself
// when it opens and releases itself when it goes away (release clears the
// receiver only when it is still that dialog), so a run never posts to a
// window that no longer exists.
void SetVoiceDialog(HWND dlg);
void ReleaseVoiceDialog(HWND dlg);
HWND GetVoiceDialog();
// Posts WM_VOICE_STATUS to g_hVoiceDlg; never waits. Dropped when no dialog
// is registered.
void PostVoiceStatus(WPARAM wParam, LPARAM lParam);

namespace voice {

// Texts of the run.
extern const char* const kTextNoWavFiles;     // "No Wav Files"
extern const char* const kTextNoEncoder;      // "VOXA Encoder does not exist!"
extern const char* const kTextInternalError;  // "Internal Error; " + code
// An "Address" text that is not a hexadecimal number.
extern const char* const kTextBadAddress;
// The finish text of the dialog and the command line: the design's text
// with the output name, then "\n\n" and the data file's full path in
// double quotes.
std::string FinishText(int files, const std::string& outputName, const std::string& dataPath);

constexpr int kMaxFiles = 255;                 // the table's count is one byte
constexpr std::uint32_t kMaxField = 0xFFFFFF;  // addresses and sizes are 3 bytes
constexpr int kMaxTableRate = 65535;           // the table's rate is 2 bytes

struct VoiceRunInput {
  std::uint32_t startAddress = 0;
  std::vector<std::string> wavePaths;
  std::vector<std::string> freqs;
  std::vector<std::string> nbits;
  std::string outputName = "VOXA_DATA.HDR";
  bool saveFreqNbit = false;
  int flashType = 0;  // 0 Serial, 1 NAND
  int portType = 0;   // 0 USB, 1 UART
  bool tempFileClean = true;
  // Where the encoded files and the data file (and its C header) go: ""
  // for the tool's places (each encoded file beside its wave file, the data
  // file in the last one's folder); else this folder, the encoded files
  // under their wave files' names.
  std::string outputFolder;
};

// The process-wide inputs above, with the start address.
VoiceRunInput InputsFromGlobals(std::uint32_t startAddress);

class VoiceRunReporter {
 public:
  virtual ~VoiceRunReporter() = default;
  // kVoiceFinished / kVoiceProgress / kVoiceEnableOk with their value.
  virtual void Status(WPARAM code, LPARAM value) = 0;
  // A message for the user (the run waits until it has been shown).
  virtual void Message(const std::string& text) = 0;
};

struct VoiceRunResult {
  bool complete = false;
  int files = 0;
  std::string dataPath;                   // where the data file went (complete runs), full path
  std::string headerPath;                 // where the C header went, full path
  std::vector<std::string> encodedPaths;  // one per file, list order
};

// The run, on the calling thread. True after a complete run.
bool RunVoiceData(const VoiceRunInput& input, VoiceRunReporter* reporter, VoiceRunResult* result = nullptr);

// Names the run derives.
// Encoded file of a wave file: its extension replaced by "enc".
std::string EncodedPathOf(const std::string& wavePath);
// Data file: the folder of the last encoded file (up to its last '/')
// followed by the output name.
std::string DataFilePathOf(const std::string& lastEncodedPath, const std::string& outputName);
// C header: the data file path up to and including the last '.' of its file
// name, then "h" (VOXA_DATA.HDR gives VOXA_DATA.h); a name without '.' gives
// a header named h in the same folder.
std::string HeaderFilePathOf(const std::string& dataPath);

}  // namespace voice

// Thread procedure: the start address in pParam. Returns 1 after a complete
// run, 0 after any stop.
UINT VoiceDataThread(void* pParam);
// Starts the run of VoiceDataThread on a thread of its own, with the
// process-wide inputs as they are now, unless a run is active (then false
// and nothing starts).
bool StartVoiceDataThread(std::uint32_t startAddress);
bool VoiceRunActive();
// The data file's full path of the last run of StartVoiceDataThread that
// finished (for the dialog's finish box).
std::string VoiceFinishedDataPath();
// Waits up to timeoutMs for the active run to end; true when none is active.
bool WaitForVoiceRun(int timeoutMs);
