// The simulator's event log: events.jsonl in the store folder, one flat JSON
// object per line ({"event": "...", "t_ms": ..., "time": "...", ...}),
// written with one write(2) per line so that readers only ever see whole
// lines. Key values never go into it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/unique.h"

namespace sim {

// A flat JSON object under construction.
class Json {
 public:
  Json& Str(const std::string& key, const std::string& value);
  Json& Int(const std::string& key, long long value);
  Json& Bool(const std::string& key, bool value);
  // The members without braces ("\"a\":1,\"b\":\"x\"").
  const std::string& Members() const { return text_; }

 private:
  void Key(const std::string& key);
  std::string text_;
};

std::string JsonEscape(const std::string& text);

class EventLog {
 public:
  EventLog() = default;
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  bool Open(const std::string& path, std::string* error);
  void SetEcho(bool echo) { echo_ = echo; }  // also print each line to stderr
  void Emit(const std::string& event, const Json& fields = Json());

 private:
  platform::UniqueFd fd_;
  bool echo_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace sim
