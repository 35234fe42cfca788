// Checks zentro-tool's --json output against the events documented in
// docs/json-events.md: every line parses as one JSON object, names a
// documented event and carries that event's fields with their types.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace jsoncheck {

using Json = nlohmann::json;

// Field types: s string, u unsigned integer, n number, b boolean, a array,
// ? unsigned integer or null.
using Fields = std::map<std::string, char>;
using Schema = std::map<std::string, Fields>;

// The events update and send write alike: the status lines, the message
// boxes, the progress and the result of each image.
inline Schema WithTransferEvents(Schema own) {
  own.insert({
      {"status", {{"text", 's'}}},
      {"box", {{"text", 's'}, {"caption", 's'}}},
      {"progress",
       {{"image", 's'},
        {"sent", 'u'},
        {"total", 'u'},
        {"percent", 'u'},
        {"rate", 'u'},
        {"seconds_left", '?'}}},
      {"image_result", {{"image", 's'}, {"result", 's'}, {"reason", 's'}}},
  });
  return own;
}

inline const Schema& UpdateSchema() {
  static const Schema schema = WithTransferEvents({
      {"note", {{"text", 's'}}},
      {"signature",
       {{"state", 's'}, {"key_id", 's'}, {"trusted_comment", 's'}, {"release", '?'}, {"reason", 's'}}},
      {"image_start", {{"image", 's'}, {"link", 's'}}},
      {"result", {{"result", 's'}, {"outcome", 's'}}},
      // station mode
      {"waiting", {{"device", 'u'}}},
      {"device_arrived", {{"device", 'u'}}},
      {"device_result",
       {{"device", 'u'},
        {"result", 's'},
        {"outcome", 's'},
        {"time", 's'},
        {"seconds", 'n'},
        {"images", 'a'}}},
      {"waiting_for_unplug", {{"device", 'u'}}},
      {"device_left", {{"device", 'u'}}},
      {"stop_requested", {{"signal", 's'}}},
      {"tally", {{"devices", 'u'}, {"passed", 'u'}, {"failed", 'u'}, {"stopped", 'b'}}},
      // the update history could not be written
      {"history", {{"reason", 's'}}},
  });
  return schema;
}

inline const Schema& SendSchema() {
  static const Schema schema = WithTransferEvents({
      {"image_start", {{"image", 's'}, {"link", 's'}, {"flash", 's'}}},
      {"result", {{"result", 's'}, {"passed", 'u'}, {"failed", 'u'}}},
  });
  return schema;
}

inline const Schema& VerifySchema() {
  static const Schema schema = {
      {"signature",
       {{"state", 's'}, {"key_id", 's'}, {"trusted_comment", 's'}, {"release", '?'}, {"reason", 's'}}},
      {"result", {{"result", 's'}}},
  };
  return schema;
}

inline const Schema& InfoSchema() {
  static const Schema schema = {
      {"header",
       {{"image", 's'},
        {"port", 's'},
        {"flash_memory", 'u'},
        {"start_address", 'u'},
        {"file_size", 'u'},
        {"packet_count", 'u'},
        {"lines", 'a'}}},
      {"rejected", {{"image", 's'}, {"reason", 's'}}},
      {"unreadable", {{"image", 's'}, {"reason", 's'}}},
      {"result", {{"result", 's'}, {"listed", 'u'}, {"rejected", 'u'}, {"unreadable", 'u'}}},
  };
  return schema;
}

inline bool HasType(const Json& v, char type) {
  switch (type) {
    case 's': return v.is_string();
    case 'u': return v.is_number_unsigned() || (v.is_number_integer() && v.get<long long>() >= 0);
    case 'n': return v.is_number();
    case 'b': return v.is_boolean();
    case 'a': return v.is_array();
    case '?':
      return v.is_null() || v.is_number_unsigned() || (v.is_number_integer() && v.get<long long>() >= 0);
  }
  return false;
}

// Parses every line of out and checks it against the schema; the events in
// order go to *events.
inline ::testing::AssertionResult ParseEvents(const std::string& out, const Schema& schema,
                                              std::vector<Json>* events) {
  std::istringstream in(out);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object())
      return ::testing::AssertionFailure() << "line " << n << " is not a JSON object: " << line;
    if (!j.contains("event") || !j["event"].is_string())
      return ::testing::AssertionFailure() << "line " << n << " has no event: " << line;
    if (!j.contains("t_ms") || !HasType(j["t_ms"], 'u'))
      return ::testing::AssertionFailure() << "line " << n << " has no t_ms: " << line;
    auto it = schema.find(j["event"].get<std::string>());
    if (it == schema.end())
      return ::testing::AssertionFailure() << "line " << n << ": undocumented event: " << line;
    for (const auto& [field, type] : it->second) {
      if (!j.contains(field) || !HasType(j[field], type))
        return ::testing::AssertionFailure()
               << "line " << n << ": field '" << field << "' missing or of another type: " << line;
    }
    events->push_back(std::move(j));
  }
  if (n == 0) return ::testing::AssertionFailure() << "no output";
  if ((*events).back()["event"] != "result")
    return ::testing::AssertionFailure() << "the last line is not the result: " << line;
  return ::testing::AssertionSuccess();
}

// The events named `name`, in order.
inline std::vector<Json> Named(const std::vector<Json>& events, const std::string& name) {
  std::vector<Json> out;
  for (const auto& e : events)
    if (e["event"] == name) out.push_back(e);
  return out;
}

// Every image entry of a result or device_result: image, result, reason.
inline bool ImagesWellFormed(const Json& images) {
  for (const auto& i : images) {
    if (!i.is_object() || !i.contains("image") || !i["image"].is_string() || !i.contains("result") ||
        !i["result"].is_string() || !i.contains("reason") || !i["reason"].is_string())
      return false;
  }
  return true;
}

}  // namespace jsoncheck
