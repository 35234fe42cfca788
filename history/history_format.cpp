/*
 * Turns a stored run into text in three forms: a padded table line for a terminal, a JSON object
 * and a CSV record. The table shortens and translates values for people, while JSON and CSV keep
 * the reasons as recorded. JsonLine and CsvLine wrap the Append functions, which add to the
 * caller's string without clearing it, so that many runs can share one buffer. Nothing is kept
 * between calls, but headings and lines list their columns separately, so a change to one needs
 * the same change in the other.
 */
#include "history/history_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace history {

namespace {

using Json = nlohmann::ordered_json;

// Columns a code point takes on a terminal: East Asian wide characters
// (the Chinese headings) take two.
std::size_t Columns(char32_t c) {
  // The halfwidth forms from U+FF61 to U+FFDF are left out on purpose of the ranges: they take one
  // column.
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// Pads by terminal columns, not bytes: three Chinese characters are 9 bytes but 6 columns, so a
// width of 13 adds 7 spaces. Text that already fills the width comes back whole, neither cut nor
// followed by a space.
std::string Pad(std::string text, std::size_t width) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // A stray continuation byte counts as a character of its own, so the loop moves on even in
    // text that is not UTF-8.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off at the end is shortened, which keeps the reads of text[i + k] inside the
    // string.
    if (i + length > text.size()) length = text.size() - i;
    // The mask drops the length bits of the lead byte. For E4 B8 AD the length is 3, 0x7F >> 3 is
    // 0x0F, and the loop builds 0x4E2D, a wide character.
    char32_t c = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    columns += Columns(c);
    i += length;
  }
  if (columns < width) text.append(width - columns, ' ');
  return text;
}

// The result points into run.images, so it holds only while that list is unchanged. Null means the
// run has no such image.
const ImageRecord* FindImage(const RunRecord& run, const char* name) {
  for (const ImageRecord& image : run.images)
    if (image.image == name) return &image;
  return nullptr;
}

}  // namespace

std::string ReasonForPeople(const ImageRecord& image) {
  if (image.reasonRecipe.empty()) return image.reason;
  // The recipe is used only when it makes the very text recorded.
  std::string text;
  // The rendering with false is the one compared with the record; the rendering with true below is
  // the one shown.
  if (!platform::RenderRecipe(image.reasonRecipe, false, &text) || text != image.reason) return image.reason;
  platform::RenderRecipe(image.reasonRecipe, true, &text);
  return text;
}

std::string SourceText(const RunRecord& run) {
  if (run.device > 0) return run.source + " #" + std::to_string(run.device);
  return run.source;
}

std::string ImagesText(const RunRecord& run) {
  std::string text;
  for (const ImageRecord& image : run.images) {
    if (!text.empty()) text += ", ";
    text += image.image + " " + image.result;
    if (!image.reason.empty()) text += " (" + ReasonForPeople(image) + ")";
  }
  return text;
}

std::string PackageFileName(const RunRecord& run) {
  const std::size_t slash = run.package.rfind('/');
  return slash == std::string::npos ? run.package : run.package.substr(slash + 1);
}

std::string TimeForPeople(const std::string& utc) {
  std::time_t t;
  // The check also guards the substr calls, since substr(11, 8) throws on a text shorter than 11
  // characters. The time is then cut from the text itself, dropping the character at index 10 and
  // whatever follows the seconds.
  if (!ParseStoredTime(utc, &t)) return utc;
  return utc.substr(0, 10) + " " + utc.substr(11, 8);
}

// The width of the host column.
constexpr std::size_t kHostWidth = 17;

std::string TableHeading(bool withHost) {
  using platform::translate;
  // The widths must match those in TableLine. IMAGES comes last and is not padded, because its
  // length varies freely.
  return Pad(translate("HistoryTable", "STARTED (UTC)"), 21) + Pad(translate("HistoryTable", "RESULT"), 13) +
         Pad(translate("HistoryTable", "OUTCOME"), 20) +
         (withHost ? Pad(translate("HistoryTable", "HOST"), kHostWidth) : "") +
         Pad(translate("HistoryTable", "SOURCE"), 13) + Pad(translate("HistoryTable", "VARIANT"), 9) +
         Pad(translate("HistoryTable", "PACKAGE"), 14) + translate("HistoryTable", "IMAGES") + "\n";
}

std::string TableLine(const RunRecord& run, bool withHost) {
  // One line a run: line breaks and tabs in the texts become spaces.
  std::string images = ImagesText(run);
  // Replacing single bytes cannot split a UTF-8 character, as all bytes of a longer sequence are
  // 0x80 or above.
  for (char& c : images)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  std::string host;
  if (withHost) {
    host = run.host;
    for (char& c : host)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    // The space is added after padding to 16, so a host that fills or exceeds its column still
    // stands apart from the source.
    host = Pad(host, kHostWidth - 1) + " ";
  }
  return Pad(TimeForPeople(run.started), 21) + Pad(run.result, 13) +
         Pad(run.outcome.empty() ? "-" : run.outcome, 20) + host + Pad(SourceText(run), 13) +
         Pad(run.variant, 9) + Pad(PackageFileName(run), 14) + images + "\n";
}

std::string JsonLine(const RunRecord& run) {
  std::string out;
  AppendJsonLine(run, &out);
  return out;
}

// Written by hand rather than through a JSON object per run: a history of
// 100,000 runs is listed in a fraction of a second. Texts that need escaping
// (quotes, control characters, anything beyond ASCII) go through the JSON
// library, which also writes bytes that are no UTF-8 as U+FFFD.
void AppendJsonLine(const RunRecord& run, std::string* out) {
  auto text = [&](const std::string& s) {
    for (unsigned char c : s) {
      // The first byte that needs escaping hands the whole string to the library. Nothing has been
      // appended by then, so no half-written text is left behind.
      if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
        out->append(Json(s).dump(-1, ' ', false, Json::error_handler_t::replace));
        return;
      }
    }
    out->push_back('"');
    out->append(s);
    out->push_back('"');
  };
  // For fields where empty means there is no value. Those written with text() stay strings, ""
  // when empty.
  auto textOrNull = [&](const std::string& s) {
    if (s.empty()) {
      out->append("null");
    } else {
      text(s);
    }
  };
  auto number = [&](std::int64_t n) {
    // A negative number stands for an unknown value, whereas 0 is a real one and is written.
    if (n < 0) {
      out->append("null");
      return;
    }
    char buf[24];
    // to_chars writes no terminating zero, so the length comes from the end pointer it returns.
    out->append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, n).ptr - buf));
  };
  auto seconds = [&](double s) {
    if (s < 0) {
      out->append("null");
      return;
    }
    char buf[32];
    // 1.23456 becomes 1235 / 1000 and is written as 1.235. to_chars picks the shortest form, so
    // 1.5 stays 1.5, unlike the fixed three decimals in CSV.
    const double ms = std::round(s * 1000) / 1000;  // to the millisecond
    out->append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, ms).ptr - buf));
  };
  // Starts with a comma, so the first member of each object (id, state, image) has to be written
  // by hand. The name is not escaped and must be plain text.
  auto field = [&](const char* name) {
    out->append(",\"");
    out->append(name);
    out->append("\":");
  };

  out->append("{\"id\":");
  number(run.id);
  field("run_id");
  textOrNull(run.runId);
  field("started");
  // A time stored to the second gains ".000" (a copy only for those).
  auto time = [&](const std::string& t) {
    // The length alone tells a time stored to the second; other texts pass unchanged, and an empty
    // one becomes null.
    if (t.size() == 20) {
      text(WithMilliseconds(t));
    } else {
      textOrNull(t);
    }
  };
  time(run.started);
  field("ended");
  time(run.ended);
  field("result");
  text(run.result);
  field("outcome");
  textOrNull(run.outcome);
  field("source");
  text(run.source);
  field("device");
  // A device of 0 or less means none, so it is turned into -1 to come out as null.
  number(run.device > 0 ? run.device : -1);
  field("host");
  text(run.host);
  field("station_id");
  textOrNull(run.stationId);
  field("user");
  text(run.user);
  field("program_version");
  text(run.programVersion);
  field("package");
  textOrNull(run.package);
  field("package_size");
  number(run.packageSize);
  field("package_sha256");
  textOrNull(run.packageSha256);
  field("package_release");
  number(run.packageRelease);
  out->append(",\"signature\":{\"state\":");
  text(run.signature.state);
  field("key_id");
  textOrNull(run.signature.keyId);
  field("trusted_comment");
  textOrNull(run.signature.trustedComment);
  out->push_back('}');
  field("variant");
  textOrNull(run.variant);
  out->append(",\"images\":[");
  // Images appear in the run's own order and under whatever name they carry; CSV writes only the
  // names in kImageNames.
  for (std::size_t i = 0; i < run.images.size(); ++i) {
    const ImageRecord& image = run.images[i];
    out->append(i == 0 ? "{\"image\":" : ",{\"image\":");
    text(image.image);
    field("link");
    textOrNull(image.link);
    field("total");
    number(image.total);
    field("sent");
    number(image.sent);
    field("seconds");
    seconds(image.seconds);
    field("result");
    text(image.result);
    field("reason");
    text(image.reason);
    out->push_back('}');
  }
  out->append("]}");
}

std::string CsvField(const std::string& text) {
  std::string out;
  AppendCsvField(text, &out);
  return out;
}

void AppendCsvField(const std::string& text, std::string* out) {
  // Only these characters force quotes. Inside them a double quote is doubled, so a"b becomes
  // "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

std::string CsvHeading() {
  std::string line =
      "id,started,ended,result,outcome,source,device,host,user,program_version,package,package_size,"
      "package_sha256,signature,signature_key_id,signature_comment,variant";
  // Six columns for each image name, after the 17 above: with three names and the two at the end,
  // 37 in all. AppendCsvLine must write the same number in the same order.
  for (const char* name : kImageNames) {
    for (const char* field : {"link", "total", "sent", "seconds", "result", "reason"})
      line += std::string(",") + name + "_" + field;
  }
  // Added later: at the end, so that the columns before keep their places.
  return line + ",run_id,station_id\r\n";
}

std::string CsvLine(const RunRecord& run) {
  std::string out;
  AppendCsvLine(run, &out);
  return out;
}

void AppendCsvLine(const RunRecord& run, std::string* out) {
  auto text = [&](const std::string& s) {
    out->push_back(',');
    AppendCsvField(s, out);
  };
  auto number = [&](std::int64_t n) {
    out->push_back(',');
    // The comma is already out, so an unknown number leaves an empty field and later values keep
    // their columns.
    if (n < 0) return;
    char buf[24];
    out->append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, n).ptr - buf));
  };
  // The id first: never empty, so that the line starts with a field.
  char buf[32];
  out->append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, run.id).ptr - buf));
  for (const std::string* t : {&run.started, &run.ended}) {
    if (t->size() == 20) {
      text(WithMilliseconds(*t));  // stored to the second: ".000"
    } else {
      text(*t);
    }
  }
  text(run.result);
  text(run.outcome);
  text(run.source);
  number(run.device > 0 ? run.device : -1);
  text(run.host);
  text(run.user);
  text(run.programVersion);
  text(run.package);
  number(run.packageSize);
  text(run.packageSha256);
  text(run.signature.state);
  text(run.signature.keyId);
  text(run.signature.trustedComment);
  text(run.variant);
  for (const char* name : kImageNames) {
    const ImageRecord* image = FindImage(run, name);
    if (!image) {
      // Six empty fields, one for each image column in the heading.
      out->append(",,,,,,");
      continue;
    }
    text(image->link);
    number(image->total);
    number(image->sent);
    out->push_back(',');
    // An unknown duration leaves the field empty; a known one has three decimals, so 1.5 is
    // written as 1.500.
    if (image->seconds >= 0) {
      out->append(
          buf,
          static_cast<std::size_t>(
              std::to_chars(buf, buf + sizeof buf, image->seconds, std::chars_format::fixed, 3).ptr - buf));
    }
    text(image->result);
    text(image->reason);
  }
  // These two stand last to match the end of the heading.
  text(run.runId);
  text(run.stationId);
  out->append("\r\n");
}

}  // namespace history
