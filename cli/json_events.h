// Machine-readable output of zentro-tool (--json on update, send and info):
// standard output becomes one JSON object a line, each with the field
// "event" first and "t_ms" (milliseconds since the command started), then
// the event's own fields. The events and their fields are listed in
// docs/json-events.md; keep them stable. Their texts are the texts as
// written (platform::Text::source), whatever the user's language, so that
// scripts read the same in every locale. Errors still go to standard error.
//
// Also the transfer clock that both the JSON progress events and the
// human progress lines use for the rate and the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace zlink {
struct UsbTransferResult;
}
namespace update {
struct SignatureReport;
}

namespace cli {

using Json = nlohmann::ordered_json;

// Switches this process to JSON output: events are written from now on,
// and message boxes become "box" events on standard output (with the
// box's text as written).
void EnableJsonOutput();
bool JsonOutput();

// Writes one event line {"event": event, "t_ms": ..., fields...} and
// flushes it. Texts that are not valid UTF-8 are written with U+FFFD in
// place of the bad bytes, so every line parses. Safe from any thread.
void EmitEvent(const std::string& event, const Json& fields = Json::object());

// The bytes of one transfer: written, taken by the device (exactly, or
// at most), and how many there were.
struct TransferFigures {
  std::uint64_t sent = 0;
  std::uint64_t taken = 0;
  bool takenExact = true;
  std::uint64_t total = 0;
};
TransferFigures FiguresOf(const zlink::UsbTransferResult& usb);

// The "image_result" event of one image: passed, or failed and why (reason;
// "download did not go through" when there is none); with the transfer's
// figures when given (sent, taken, taken_exact, total).
void EmitImageResult(const std::string& image, bool passed, const platform::Text& reason,
                     const TransferFigures* figures = nullptr);

// The "signature" event: what the check of an update package's signature
// found (state, key_id, trusted_comment, reason).
void EmitSignature(const update::SignatureReport& signature);
// The same as one line of text for people, in their language:
// "signature: verified by key K, trusted comment: C", "signature: not
// checked (no package key installed)" or "signature: refused: REASON".
std::string SignatureLine(const update::SignatureReport& signature);

// A text of the engines (a note, a status line, a report) with "\r\n"
// line ends as "\n".
std::string PlainLineEnds(const std::string& text);

// Rate and time left of one transfer, measured from its start.
class TransferClock {
 public:
  TransferClock() : start_(Clock::now()) {}
  // Bytes a second since the start (0 until some bytes went and time passed).
  std::uint64_t Rate(std::uint64_t sent) const;
  // A rate is known once the transfer has run kRateKnownSeconds: before,
  // a few fast first writes would promise a time left that means nothing.
  static constexpr double kRateKnownSeconds = 1.0;
  bool RateKnown() const { return ElapsedSeconds() >= kRateKnownSeconds; }
  // Whole seconds still needed at that rate (rounded up); 0 once all is
  // sent; -1 while no rate is known.
  long long SecondsLeft(std::uint64_t sent, std::uint64_t total) const;
  double ElapsedSeconds() const;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
};

// Whole seconds still needed for total bytes at rate bytes a second
// (rounded up): 0 once all are sent, -1 while no rate is known (0).
long long SecondsLeft(std::uint64_t sent, std::uint64_t total, std::uint64_t rate);

// "m:ss" (or "h:mm:ss") for a time left; "" when unknown (negative).
std::string TimeLeftText(long long seconds);

// Throttled "progress" events of one image: the first, then at most four a
// second, and always the last (sent == total). seconds_left is null until
// a rate is known (TransferClock::RateKnown).
class ProgressEvents {
 public:
  explicit ProgressEvents(std::string image) : image_(std::move(image)) {}
  void Update(std::uint64_t sent, std::uint64_t total, std::uint64_t rate = 0);

 private:
  using Clock = std::chrono::steady_clock;
  std::string image_;
  TransferClock clock_;
  bool any_ = false;
  bool last_ = false;
  Clock::time_point lastEmit_{};
};

}  // namespace cli
