#include "run/package_release.h"

#include "history/history_store.h"
#include "history/run_recorder.h"

namespace app {

using platform::Text;

Text OlderReleaseText(std::int64_t release, std::int64_t installed) {
  return Text::translate("UpdateRun",
                         "this package is release %1; release %2 has already been installed here")
      .Arg({std::to_string(release), std::to_string(installed)});
}

Text OlderReleaseRefusalText(const Text& why) {
  return Text::translate("UpdateRun", "升级包的版本比本机已安装过的旧，拒绝更新！") + Text::Same("\n") + why;
}

namespace {

// The highest release sent with the key, as the host's history knows it
// (-1: none, or no history); a history that cannot be read is noticed.
std::int64_t HighestSent(UpdateRunHost& host, const std::string& keyId) {
  history::Recorder* recorder = host.Recorder();
  if (!recorder || recorder->Path().empty()) return -1;
  history::Store store;
  Text why;
  std::int64_t highest = -1;
  if (!store.Open(recorder->Path(), history::Store::Mode::kRead, &why) ||
      !store.HighestSentRelease(keyId, &highest, &why)) {
    host.HistoryNotice(why);
    return -1;
  }
  return highest;
}

}  // namespace

bool UpdateRunHost::AllowOlderRelease(const Text& text, bool* asked) { return false; }

bool CheckPackageRelease(UpdateRunHost& host, const update::SignatureReport& signature, Text* box) {
  if (signature.state != update::SignatureState::kVerified) return true;
  host.Note(update::ReleaseText(signature.release) + Text::Same("\r\n"));
  if (history::Recorder* recorder = host.Recorder()) recorder->SetPackageRelease(signature.release);
  if (signature.release < 0) return true;
  const std::int64_t installed = HighestSent(host, signature.keyId);
  if (signature.release >= installed) return true;
  // The busy state ends before the host's box or question, and comes back
  // for the unpacking when the host lets it go on.
  host.Unpacking(false);
  const Text why = OlderReleaseText(signature.release, installed);
  bool asked = false;
  if (!host.AllowOlderRelease(why, &asked)) {
    *box = asked ? Text{} : OlderReleaseRefusalText(why);
    return false;
  }
  host.Unpacking(true);
  return true;
}

}  // namespace app
