/*
 * Builds the JSON event lines and the matching texts for people, and works out rate and time left
 * for a transfer. EnableJsonOutput sets a process-wide flag and turns message boxes into events.
 * The other emitters collect their fields and end in EmitEvent, which adds the time since g_start
 * and writes under one mutex. EmitEvent does not look at the flag, so choosing the output is up to
 * its callers. ProgressEvents decides which updates become events and takes missing rates from its
 * TransferClock.
 */
#include "cli/json_events.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "link/usb_download.h"
#include "platform/msgbox.h"
#include "update/package_signature.h"

namespace cli {

namespace {

std::atomic<bool> g_json{false};
std::mutex g_jsonMutex;
// Taken during static initialisation, so t_ms does not restart at EnableJsonOutput; a steady clock
// ignores changes of the wall clock.
const auto g_start = std::chrono::steady_clock::now();

}  // namespace

void EnableJsonOutput() {
  g_json.store(true);
  platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& r) {
    EmitEvent("box", Json{{"text", r.SourceText()}, {"caption", r.caption}});
    // The low four bits of type hold the button set; icon flags above them must not affect the
    // comparison.
    return (r.type & 0x0F) == MB_YESNO ? IDYES : IDOK;  // as the default handler answers
  });
}

bool JsonOutput() { return g_json.load(); }

void EmitEvent(const std::string& event, const Json& fields) {
  Json line = Json::object();
  line["event"] = event;
  line["t_ms"] =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start)
          .count();
  // The fields come after the two fixed ones; one named "event" or "t_ms" would replace the fixed
  // value in its place.
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  // Indent -1 keeps the object on one line, and line breaks inside texts are escaped.
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::lock_guard<std::mutex> lock(g_jsonMutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

TransferFigures FiguresOf(const zlink::UsbTransferResult& usb) {
  return TransferFigures{usb.sent, usb.taken, usb.takenExact, usb.payloadSize};
}

void EmitImageResult(const std::string& image, bool passed, const platform::Text& reason,
                     const TransferFigures* figures) {
  const std::string why = passed ? "" : reason.empty() ? "download did not go through" : reason.source;
  Json fields{{"image", image}, {"result", passed ? "passed" : "failed"}, {"reason", why}};
  if (figures) {
    fields["sent"] = figures->sent;
    fields["total"] = figures->total;
    fields["taken"] = figures->taken;
    fields["taken_exact"] = figures->takenExact;
  }
  EmitEvent("image_result", fields);
}

void EmitSignature(const update::SignatureReport& signature) {
  EmitEvent("signature", Json{{"state", update::SignatureStateName(signature.state)},
                              {"key_id", signature.keyId},
                              {"trusted_comment", signature.trustedComment},
                              {"release", signature.release > 0 ? Json(signature.release) : Json(nullptr)},
                              {"reason", signature.reason.source}});
}

std::string SignatureLine(const update::SignatureReport& signature) {
  switch (signature.state) {
    case update::SignatureState::kVerified:
      return platform::Arg(
          platform::translate("PackageSignature", "signature: verified by key %1, trusted comment: %2"),
          {signature.keyId, update::ShownText(signature.trustedComment)});
    case update::SignatureState::kUnsigned:
      return platform::translate("PackageSignature", "signature: not checked (no package key installed)");
    case update::SignatureState::kRefused:
      return platform::Arg(platform::translate("PackageSignature", "signature: refused: %1"),
                           {update::ShownText(signature.reason.local)});
  }
  return "";
}

std::string PlainLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a '\r' right before '\n' goes: "a\r\r\nb" becomes "a\r\nb".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

double TransferClock::ElapsedSeconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

std::uint64_t TransferClock::Rate(std::uint64_t sent) const {
  const double seconds = ElapsedSeconds();
  if (sent == 0 || seconds <= 0) return 0;
  return static_cast<std::uint64_t>(static_cast<double>(sent) / seconds);
}

long long TransferClock::SecondsLeft(std::uint64_t sent, std::uint64_t total) const {
  // Testing sent first lets a transfer that ends within its first second still give 0, not -1.
  if (sent < total && !RateKnown()) return -1;
  return cli::SecondsLeft(sent, total, sent >= total ? 0 : Rate(sent));
}

long long SecondsLeft(std::uint64_t sent, std::uint64_t total, std::uint64_t rate) {
  if (sent >= total) return 0;
  if (rate == 0) return -1;
  // Adding rate - 1 rounds up: 1000 bytes left at 300 a second give 1299 / 300 = 4.
  return static_cast<long long>((total - sent + rate - 1) / rate);
}

std::string TimeLeftText(long long seconds) {
  if (seconds < 0) return "";
  char buf[48];
  if (seconds >= 3600) {
    // 3725 seconds give 1:02:05.
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  return buf;
}

void ProgressEvents::Update(std::uint64_t sent, std::uint64_t total, std::uint64_t rate) {
  const auto now = Clock::now();
  const bool final = sent >= total;
  // The final event skips the 250 ms wait but goes out once; a later update that is not final
  // clears last_ again.
  if (final ? last_ : (any_ && now - lastEmit_ < std::chrono::milliseconds(250))) return;
  any_ = true;
  last_ = final;
  lastEmit_ = now;
  if (rate == 0) rate = clock_.Rate(sent);
  // Even a rate passed by the caller gives no time left during the clock's first second.
  const long long left = final || clock_.RateKnown() ? SecondsLeft(sent, total, rate) : -1;
  const Json seconds = left < 0 ? Json(nullptr) : Json(left);
  const int percent = total ? static_cast<int>(sent * 100 / total) : 100;
  EmitEvent("progress", Json{{"image", image_},
                             {"sent", sent},
                             {"total", total},
                             {"percent", percent > 100 ? 100 : percent},
                             {"rate", rate},
                             {"seconds_left", seconds}});
}

}  // namespace cli
