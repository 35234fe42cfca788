// The update run: what one press of 更新 does. It unpacks the update package
// into a fresh temporary folder and sends the selected download images to the
// device in the fixed order voice, map, software, each over the link its
// download header names, then removes the temporary files and sums up.
//
// The run is an engine without any GUI: it talks to its front end (the main
// window, or zentro-tool update) only through UpdateRunHost. It runs on the
// thread of the front end's message loop from start to end; the host's Wait
// keeps that loop running (PumpMessages in both front ends).
//
// Each run is recorded in the update history through the recorder its host
// gives (run/update_record.h): at its start, around each image's transfer,
// and at its end.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/text.h"
#include "platform/win.h"
#include "update/package_signature.h"
#include "update/update_package.h"

namespace history {
class Recorder;
}

namespace app {

// The three image steps, in the order they run.
enum class ImageStep { kVoice = 0, kMap = 1, kSoftware = 2 };
constexpr int kImageStepCount = 3;

// Fixed values of one image step: the texts as written, each marked for
// translation in the context "UpdateRun" (the run hands them on as
// platform::Text::Marked("UpdateRun", ...)). The ...Summary texts make up
// the closing box: some run on into the next one as written ("语音文件更新
// 失败!数据库文件更新失败!..."), while each English one ends its line.
struct ImageStepTexts {
  const char* imageName;    // file name inside the update package
  const char* missingNote;  // followed by "\r\n" when the file is missing
  const char* openFailSummary;
  const char* shortReadNote;
  const char* shortReadSummary;
  const char* markerNote;
  const char* markerSummary;
  const char* startNote;
  const char* displayName;  // shown by the USB download dialog
  const char* passedNote;
  const char* passedSummary;
  const char* failedNote;
  const char* failedSummary;
  // An image whose file ends before the payload its header declares is
  // not sent: this note, and the summary line cutShortSummary (%1 the
  // payload bytes declared, %2 those the file holds), or for a file shorter
  // than its header block cutShortHeaderSummary (%1 declared, %2 the
  // file's length, %3 the header block's size); see CutShortSummary.
  const char* cutShortNote;
  const char* cutShortSummary;
  const char* cutShortHeaderSummary;
};
const ImageStepTexts& StepTexts(ImageStep step);
// The summary line of a step whose image is cut short, e.g.
// "语音文件不完整（文件头声明 65536 字节数据，文件只有 40000 字节数据），更新失败!\r\n".
platform::Text CutShortSummary(ImageStep step, std::uint64_t declaredPayload, std::uint64_t fileLength);

// Texts of the run outside the image steps, as written; marked for
// translation in the context "UpdateRun".
extern const char* const kTextUsbNotConnected;  // box: no device at the start
extern const char* const kTextSelectFiles;      // box: nothing selected
extern const char* const kTextUnpacking;        // note
extern const char* const kTextPackageMismatch;  // unpack failure box
extern const char* const kTextUnpacked;         // note
extern const char* const kTextUsbDisconnect;    // box, lost USB before a USB image
extern const char* const kTextComDisconnect;    // box, COM port not connected
// Box when the temporary folder cannot be made or written (followed by a
// line saying where and why): not the package's fault.
extern const char* const kTextTempFolderFailed;
extern const char* const kPackageName;  // "qdpk.dll"

// What one image's download moved, as its front end saw it (for the run's
// record in the history).
struct TransferFigures {
  bool known = false;       // false: the front end could not tell
  std::int64_t total = -1;  // bytes to send (USB: the payload after the header block)
  std::int64_t sent = -1;   // bytes the device took
  platform::Text detail;    // why it failed ("" when it passed or nobody said)
};

// What the run says of the package's signature: the note (and, for a
// verified one, the first line of the summary box) "升级包签名已验证：
// <trusted comment>（密钥 <key id>）", or the note that nothing was
// checked because no package key is installed; for a refused one, the box:
// "无法验证升级包的签名，拒绝更新！" and, on a line of its own, "原因：" and
// the check's reason, which names the fault (no signature file, an unknown
// key, ...).
platform::Text SignatureNote(const update::SignatureReport& signature);
platform::Text SignatureRefusalText(const update::SignatureReport& signature);

// What the run needs of its front end. Every call comes on the run's thread.
// Texts come in both forms (platform::Text): a front end shows .local to
// people and writes .source where scripts read it (JSON events).
class UpdateRunHost {
 public:
  virtual ~UpdateRunHost() = default;

  // The selection values as they stand now; the run reads each one when its
  // step begins, so a check box changed during an earlier wait counts.
  virtual int VoiceSelected() = 0;
  virtual int DataSelected() = 0;
  virtual int SoftwareSelected() = 0;
  // 1 while the USB presence poll finds the device.
  virtual bool UsbPresent() = 0;
  // 1 while the COM port is connected (needed for UART images).
  virtual bool ComConnected() = 0;
  // Full path of the update package (normally program folder + "qdpk.dll").
  virtual std::string PackagePath() = 0;
  // The folder of the device maker's package keys (*.pub): with one there,
  // only a package with a valid signature by one of them is unpacked.
  virtual std::string PackageKeysFolder() { return update::DefaultPackageKeysFolder(); }

  // Appends text to the update notes and copies the variables to the controls.
  virtual void Note(const platform::Text& text) = 0;
  // Appends a line to the status list.
  virtual void AppendStatusLine(const platform::Text& line) = 0;
  // A message box with an OK button and the application's name as caption.
  virtual void ShowMessageBox(const platform::Text& text) = 0;
  // Processes messages for ms milliseconds (PumpMessages), or until a stop
  // is requested (PumpMessagesUnlessStopped).
  virtual void Wait(DWORD ms) = 0;
  // The length of one of the run's fixed waits whose product length is ms
  // (kShortWaitMs or kStepWaitMs): ms itself unless the host shortens it
  // for a test (see kRunWaitsVariable). Asked at each wait.
  virtual DWORD FixedWaitMs(DWORD ms) { return ms; }
  // Posts WM_MAIN_NOTIFY (0, 0) to the main window (disables Update when handled).
  virtual void PostDisableUpdate() = 0;
  // Enables the Update button.
  virtual void EnableUpdate() = 0;
  // Stores the step's image path (voice image path, map image path, or the
  // download path for the software step).
  virtual void SetImagePath(ImageStep step, const std::string& path) = 0;
  // OnReset, then a copy of the variables to the controls.
  virtual void Reset() = 0;

  // A verified package is of a lower release than one this program has
  // already sent with the same key (run/package_release.h); text says
  // which. True sends it anyway. The default refuses, and the run then
  // records its end and shows its box (OlderReleaseRefusalText); a host
  // that asked the user instead (the window: a question, default No) sets
  // *asked, and a refusal then ends the run without a box of its own.
  // zentro-tool update sends it with --allow-older.
  virtual bool AllowOlderRelease(const platform::Text& text, bool* asked);

  // The package's signature was checked (verified, refused, or not checked
  // because no key is installed), before it was unpacked. The run notes it
  // and, when refused, shows the box that says why.
  virtual void SignatureChecked(const update::SignatureReport& signature) {}

  // Runs the USB download of one image (handshake and transfer) and returns
  // once it has ended: true only when the handshake passed and every byte of
  // the image was written.
  virtual bool RunUsbDownload(ImageStep step, const std::string& imagePath,
                              const platform::Text& displayName) = 0;
  // Runs the UART download of this image and returns once it has ended:
  // true only when the transfer completed.
  virtual bool RunUartDownload(ImageStep step, const std::string& imagePath) = 0;

  // The unpacking of the package begins (true) and has ended (false), so
  // that a window can show that it is busy meanwhile: the unpacking holds
  // the run's thread, and a large package takes seconds. The end comes
  // before any box about the unpacking.
  virtual void Unpacking(bool active) {}

  // True once the user has asked to stop (closing the window during a run,
  // a stop signal to zentro-tool). The run looks at it between images and
  // after waits, never in the middle of one, and then cleans up and ends
  // without a summary; Wait ends early once it is true.
  virtual bool StopRequested() { return false; }

  // The update history (run/update_record.h). The recorder that keeps this
  // run's record; null: the run is not recorded.
  virtual history::Recorder* Recorder() { return nullptr; }
  // What the last download of this step moved.
  virtual TransferFigures LastTransfer(ImageStep step) { return {}; }
  // The history could not be written, or its file was set aside: why. The
  // run goes on; the default notes it (kTextHistoryNote with why).
  virtual void HistoryNotice(const platform::Text& why);
};

// The selection value of one step as the host gives it now (VoiceSelected,
// DataSelected or SoftwareSelected).
int SelectedNow(UpdateRunHost& host, ImageStep step);

// How a run ended.
enum class RunOutcome {
  kBusy,              // another run was active: nothing done
  kUsbAbsent,         // no USB device at the start: nothing done
  kNothingSelected,   // no image selected: nothing done
  kNoKeys,            // no variant keys installed: nothing unpacked
  kTempFolderFailed,  // the temporary folder could not be made or written
  kUnpackFailed,      // the package did not unpack (another variant's, broken)
  kSignatureRefused,  // package keys installed, and no valid signature: nothing unpacked
  kOlderRelease,      // a lower release than one already sent with its key: nothing unpacked
  kUsbDisconnected,   // lost USB before a USB image: early end
  kComDisconnected,   // COM port not connected for a UART image: early end
  kStopped,           // the user asked to stop: ended between images
  kCompleted,         // every step ran and the summary was shown
};

// Result of one image step.
enum class StepResult {
  kNotRun,  // not selected (or the run ended before it)
  kPassed,
  kMissing,      // image could not be opened
  kShort,        // fewer than 15 bytes
  kBadMarker,    // first byte not '$'
  kCutShort,     // the file ends before the payload its header declares: not sent
  kFailed,       // the download did not go through
  kInterrupted,  // the run ended early at this step
};

struct RunReport {
  RunOutcome outcome = RunOutcome::kBusy;
  std::array<StepResult, kImageStepCount> steps{StepResult::kNotRun, StepResult::kNotRun,
                                                StepResult::kNotRun};
  std::array<bool, kImageStepCount> selected{false, false, false};  // when the step began
  platform::Text summary;  // the text of the summary box (kCompleted)
  // Why a step refused its image before sending it (kCutShort: both sizes,
  // update::CutShortText); "" otherwise.
  std::array<platform::Text, kImageStepCount> refusals;
  std::string tempFolder;
  // The package's signature as checked before the unpacking (kUnsigned
  // when the run ended before it).
  update::SignatureReport signature;

  // True only when the run completed and every image selected at its step
  // passed (and at least one was selected).
  bool AllPassed() const;
  // True when every step of `wanted` passed and there was at least one,
  // however the run ended.
  bool Passed(const std::array<bool, kImageStepCount>& wanted) const;
};

// Runs the update with this host. A call while another run is active in the
// process returns at once with RunOutcome::kBusy and touches nothing.
//
// Every way out after the temporary folder was made removes it again (the
// unpacked files and the folder): a failed unpacking, an early end, a stop
// and the normal end. An early end (USB or COM port lost) shows only the
// box that says so, no summary after it.
//
// Every way out records the run's end (run/update_record.h) before the box
// that ends it, if any. A run that ends before an image it was to send (a
// stop, an early end) lists that image as not sent (StepResult::kNotRun,
// in RunReport::selected), so that it never counts as passed.
RunReport OnUpdate(UpdateRunHost& host);
// True while a run is active in this process.
bool UpdateRunActive();

// The run in two parts: the unpacking, then the image steps on a device.
// OnUpdate takes one device through it; a station (run/update_station.h)
// takes device after device from one unpacking. It holds the
// one-run-at-a-time guard from construction to destruction, and it owns
// the temporary folder with the unpacked images: its destruction removes
// them.
class UpdateRun {
 public:
  explicit UpdateRun(UpdateRunHost& host);
  ~UpdateRun();
  UpdateRun(const UpdateRun&) = delete;
  UpdateRun& operator=(const UpdateRun&) = delete;

  // False when another run was active at construction (the outcome kBusy):
  // then Unpack and UpdateDevice do nothing.
  bool Owned() const { return owned_; }
  // Where the run's record stands when Unpack begins: begun (a run of its
  // own), or to be begun only should Unpack end the run (a station, whose
  // devices have records of their own; one that cannot start has one
  // record that says why).
  enum class Record { kBegun, kOnEnd };
  // The checks that need no device (something selected, variant keys
  // installed), then the signature check and the unpacking with their
  // notes and waits. kCompleted when the images are unpacked; otherwise
  // the outcome (kBusy, kNothingSelected, kNoKeys, kSignatureRefused,
  // kTempFolderFailed, kUnpackFailed), the run's end recorded, then its
  // box shown, and no folder left.
  RunOutcome Unpack(Record record);
  // What becomes of the unpacked images once a device's steps have ended.
  enum class Images {
    kKeep,    // they stay for the next device (until the destruction)
    kRemove,  // every way out removes them and their folder, before the summary box
  };
  // One device: the image steps from voice to software with the fixed
  // waits between them and the summary box. Only after Unpack gave
  // kCompleted (kUnpackFailed otherwise).
  RunReport UpdateDevice(Images images);
  // The folder of the unpacked images ("" while there is none).
  const std::string& TempFolder() const { return folder_.Path(); }
  // The package's signature as Unpack checked it.
  const update::SignatureReport& Signature() const { return signature_; }

 private:
  UpdateRunHost& host_;
  bool owned_;
  bool unpacked_ = false;
  update::TempFolder folder_;
  update::SignatureReport signature_;
};

// Processes the messages of the current thread's loop until ms milliseconds
// have passed (a plain sleep when there is no loop).
void PumpMessages(DWORD ms);
// The same, ending as soon as host.StopRequested() (looked at every
// kStopCheckMs): a front end's Wait, so that a stop request ends the run's
// fixed waits, and a station's polls, at once.
void PumpMessagesUnlessStopped(UpdateRunHost& host, DWORD ms);
constexpr DWORD kStopCheckMs = 20;

// When no file exists at imagePath: notes the step's missing-file text and
// "\r\n". Return whether the file was missing.
bool ReportMissingVoiceFile(UpdateRunHost& host, const std::string& imagePath);
bool ReportMissingDataFile(UpdateRunHost& host, const std::string& imagePath);

// The run's fixed waits: 200 ms after each of the two notes, 2000 ms after
// the voice and after the map step.
constexpr DWORD kShortWaitMs = 200;
constexpr DWORD kStepWaitMs = 2000;
// The test hook of the front ends (the window, zentro-tool update): with
// ZENTRO_TEST_RUN_WAITS_MS=SHORT,STEP (for example "10,20") in the
// environment, their hosts give the two waits these lengths (at most 60 s
// each); their order stays. The end-to-end tests (the window, zentro-tool
// update, the station, the package check) shorten the waits with it. Not
// meant for real devices.
constexpr const char* kRunWaitsVariable = "ZENTRO_TEST_RUN_WAITS_MS";
// The length of the fixed wait ms under the hook's value (null when the
// variable is not set): ms itself for no value or one not of that form.
DWORD HookedWaitMs(const char* hook, DWORD ms);

}  // namespace app
