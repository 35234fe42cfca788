// The update run's record in the history (history/run_recorder.h), through
// the recorder its host gives (UpdateRunHost::Recorder; none: nothing is
// recorded). The run calls these at its start, around each image's
// transfer and at its end; the window, zentro-tool update and the station
// all go through them.
//
// Also the names that the run's reports share (the JSON events of
// zentro-tool and the history): image keys, outcomes, why an image failed.
#pragma once

#include <string>

#include "history/history_store.h"
#include "run/update_run.h"
#include "update/package_signature.h"

namespace app {

// "voice", "map", "software".
const char* ImageKey(ImageStep step);
// The outcome as docs/json-events.md names it ("completed", "usb_absent", ...).
const char* OutcomeName(RunOutcome outcome);
// Why a selected step did not pass, in a few words ("" when it passed):
// "image missing", ..., or detail (what the download said, or why the run
// refused the image) for a failed download or a refused image; outcome:
// how the run ended.
platform::Text StepReason(StepResult result, const platform::Text& detail, RunOutcome outcome);

// The note that says the history could not be written (%1: why), marked
// for translation in the context "UpdateRecord".
extern const char* const kTextHistoryNote;

// A run begins: its record is written at once, before anything goes to a
// device. device: a station's device number, 0 for a run of its own.
void RecordRunStart(UpdateRunHost& host, int device);
// The run has ended (once its outcome, its steps and its selection are
// final, before any box that ends it): the outcome, each selected image's
// result and reason (an image the run ended before is selected and not
// run: "not sent (the run was stopped)", "link lost before the image was
// sent"). It passed when it got through its image steps (completed, or
// stopped after the last of them) and every selected image passed. Only
// the first call after RecordRunStart counts; a run whose end is never
// recorded (the program was killed) stays "interrupted".
void RecordRunEnd(UpdateRunHost& host, const RunReport& report);
// Passed as RecordRunEnd counts it.
bool RecordedAsPassed(const RunReport& report);

// An image's transfer begins (usb: over USB, else the serial line) and
// ends.
void RecordImageStart(UpdateRunHost& host, ImageStep step, bool usb, const std::string& imagePath);
void RecordImageEnd(UpdateRunHost& host, ImageStep step, bool passed);

// The package's signature as the check found it, for this run's record
// and the following ones of the same recorder (a station's devices).
void RecordSignature(UpdateRunHost& host, const update::SignatureReport& signature);

}  // namespace app
