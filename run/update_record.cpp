/*
 * Feeds an update run's progress into the history recorder that the host supplies, and gives the
 * fixed names and reason texts used there. RecordRunStart opens a record, RecordSignature and the
 * image start and end pairs fill it, and RecordRunEnd closes it with one verdict per selected
 * image. The state lies in the recorder, not here. With no recorder the recording functions do
 * nothing, and after each write any history trouble goes to the host as a notice, so it does not
 * change the run's result.
 */
#include "run/update_record.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "history/run_recorder.h"
#include "link/variants.h"
#include "update/download_image.h"

namespace app {

using platform::Text;

namespace {

// Hands what went wrong with the history to the host.
void PassNotices(UpdateRunHost& host, history::Recorder& recorder) {
  for (const Text& why : recorder.TakeNotices()) host.HistoryNotice(why);
}

}  // namespace

const char* const kTextHistoryNote = QT_TRANSLATE_NOOP("UpdateRecord", "更新记录：%1\r\n");

void UpdateRunHost::HistoryNotice(const Text& why) {
  Note(Text::Marked("UpdateRecord", kTextHistoryNote).Arg({why}));
}

// RecordImageEnd finds the image's entry by comparing this key with the recorded ones, so start
// and end must both take it from here.
const char* ImageKey(ImageStep step) {
  switch (step) {
    case ImageStep::kVoice: return "voice";
    case ImageStep::kMap: return "map";
    case ImageStep::kSoftware: return "software";
  }
  return "";
}

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kBusy: return "busy";
    case RunOutcome::kUsbAbsent: return "usb_absent";
    case RunOutcome::kNothingSelected: return "nothing_selected";
    case RunOutcome::kNoKeys: return "no_keys";
    case RunOutcome::kTempFolderFailed: return "temp_folder_failed";
    case RunOutcome::kUnpackFailed: return "unpack_failed";
    case RunOutcome::kSignatureRefused: return "signature_refused";
    case RunOutcome::kOlderRelease: return "older_release";
    case RunOutcome::kUsbDisconnected: return "usb_disconnected";
    case RunOutcome::kComDisconnected: return "com_disconnected";
    case RunOutcome::kStopped: return "stopped";
    case RunOutcome::kCompleted: return "completed";
  }
  return "";
}

// Only kNotRun looks at outcome, and only kCutShort and kFailed look at detail; the other results
// have one fixed text each.
Text StepReason(StepResult result, const Text& detail, RunOutcome outcome) {
  switch (result) {
    case StepResult::kPassed: return {};
    case StepResult::kNotRun:
      // Selected, but the run ended before the step.
      if (outcome == RunOutcome::kStopped)
        return Text::translate("UpdateRecord", "not sent (the run was stopped)");
      // The run marks unsent images as selected only when it is stopped or a link is lost, so what
      // is left here is the lost link.
      return Text::translate("UpdateRecord", "link lost before the image was sent");
    case StepResult::kMissing: return Text::translate("UpdateRecord", "image missing");
    case StepResult::kShort: return Text::translate("UpdateRecord", "image too short");
    case StepResult::kBadMarker:
      return Text::translate("UpdateRecord", "no '$' marker: package of another variant?");
    case StepResult::kCutShort:
    case StepResult::kFailed:
      return detail.empty() ? Text::translate("UpdateRecord", "download did not go through") : detail;
    case StepResult::kInterrupted:
      return Text::translate("UpdateRecord", "link lost before the image was sent");
  }
  return {};
}

void RecordRunStart(UpdateRunHost& host, int device) {
  history::Recorder* recorder = host.Recorder();
  if (!recorder) return;
  std::string package = host.PackagePath();
  std::error_code ec;
  if (!package.empty()) {
    // A relative path would lose its meaning once the working directory changes: "qdpk.dll"
    // started in /opt/a is recorded as /opt/a/qdpk.dll. The error_code form does not throw on a
    // file system error; the path then stays as given.
    std::filesystem::path absolute = std::filesystem::absolute(package, ec);
    if (!ec) package = absolute.string();
  }
  recorder->Begin(device, package, zlink::VariantLetter(g_nDeviceVariant));
  PassNotices(host, *recorder);
}

// Passed is false when nothing is selected, so a run stopped before any image was chosen does not
// count. With voice passed and map still unsent, a stop lists map as selected and not run, which
// also gives false.
bool RecordedAsPassed(const RunReport& report) {
  return (report.outcome == RunOutcome::kCompleted || report.outcome == RunOutcome::kStopped) &&
         report.Passed(report.selected);
}

void RecordRunEnd(UpdateRunHost& host, const RunReport& report) {
  history::Recorder* recorder = host.Recorder();
  if (!recorder || !recorder->Active()) return;
  std::vector<history::Recorder::Verdict> images;
  for (int i = 0; i < kImageStepCount; ++i) {
    if (!report.selected[i]) continue;
    const ImageStep step = static_cast<ImageStep>(i);
    const StepResult r = report.steps[i];
    // What the download said, or why the run refused the image.
    Text detail = r == StepResult::kFailed ? host.LastTransfer(step).detail : Text{};
    // A cut-short image never reached a download, so its reason comes from the run's own refusal
    // text.
    if (detail.empty()) detail = report.refusals[i];
    // The history keeps the texts as written, whatever the language (and
    // how they were made, to show them in the reader's).
    images.push_back({ImageKey(step), r == StepResult::kPassed ? history::kPassed : history::kFailed,
                      StepReason(r, detail, report.outcome)});
  }
  recorder->End(OutcomeName(report.outcome), RecordedAsPassed(report), images);
  PassNotices(host, *recorder);
}

void RecordImageStart(UpdateRunHost& host, ImageStep step, bool usb, const std::string& imagePath) {
  history::Recorder* recorder = host.Recorder();
  if (!recorder) return;
  // What goes out: over USB the payload after the header block, over the
  // serial line the whole image.
  std::int64_t total = -1;
  struct stat st {};
  if (::stat(imagePath.c_str(), &st) == 0) {
    total = st.st_size;
    // A file of HEADER_BLOCK_SIZE + 1000 bytes gives 1000; one no longer than the block gives 0,
    // not a negative size. -1 remains when the size could not be read.
    if (usb) total = total > update::HEADER_BLOCK_SIZE ? total - update::HEADER_BLOCK_SIZE : 0;
  }
  recorder->ImageStarted(ImageKey(step), usb ? "usb" : "serial", total);
  PassNotices(host, *recorder);
}

void RecordImageEnd(UpdateRunHost& host, ImageStep step, bool passed) {
  history::Recorder* recorder = host.Recorder();
  if (!recorder) return;
  const TransferFigures figures = host.LastTransfer(step);
  std::int64_t total = figures.known ? figures.total : -1;
  std::int64_t sent = figures.known ? figures.sent : -1;
  if (!figures.known && passed) {
    // Every byte went: as many as the image has.
    for (const history::ImageRecord& image : recorder->Current().images)
      if (image.image == ImageKey(step)) sent = image.total;
  }
  // The outcome given to StepReason is only a filler, since kFailed does not read it.
  recorder->ImageEnded(
      ImageKey(step), passed, total, sent,
      passed ? Text{} : StepReason(StepResult::kFailed, figures.detail, RunOutcome::kCompleted));
  PassNotices(host, *recorder);
}

// Under Record::kOnEnd the run calls this before RecordRunStart, so there is no test for an active
// record here.
void RecordSignature(UpdateRunHost& host, const update::SignatureReport& signature) {
  history::Recorder* recorder = host.Recorder();
  if (!recorder) return;
  recorder->SetSignature(
      {update::SignatureStateName(signature.state), signature.keyId, signature.trustedComment});
  PassNotices(host, *recorder);
}

}  // namespace app
