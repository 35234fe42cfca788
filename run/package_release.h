// No downgrade by replay: an older package of a maker, correctly signed,
// must not take a device back to an earlier release. The release number
// comes from the verified signature ("release:N" in its trusted comment,
// update/package_signature.h); the update history knows the highest
// release this program has sent with that key (history::Store::
// HighestSentRelease). The update run checks it once the signature is
// verified, before anything is unpacked or sent.
#pragma once

#include <cstdint>

#include "platform/text.h"
#include "run/update_run.h"
#include "update/package_signature.h"

namespace app {

// "this package is release 3; release 5 has already been installed here",
// marked in the context "UpdateRun".
platform::Text OlderReleaseText(std::int64_t release, std::int64_t installed);
// The run's box when an older release is refused: a line in Chinese, then
// OlderReleaseText.
platform::Text OlderReleaseRefusalText(const platform::Text& why);

// The check of a verified package's release, with its note ("release 5",
// "release unknown") and its record in the history. Anything but a
// verified signature with a release number passes as before (nothing to
// compare). When the history holds a higher release sent with the same
// key, the host decides (UpdateRunHost::AllowOlderRelease); false: the
// package is refused (the run's outcome kOlderRelease). A history that
// cannot be read is a notice, and the package passes. On a refusal,
// *box is the box the run shows once its end is recorded ("" when the host
// asked the user and no box is due). Called while the host shows that the
// package unpacks (UpdateRunHost::Unpacking); a refusal ends that before
// the host decides, and so leaves it ended.
bool CheckPackageRelease(UpdateRunHost& host, const update::SignatureReport& signature, platform::Text* box);

}  // namespace app
