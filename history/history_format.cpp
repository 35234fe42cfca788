#include "history/history_format.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace history {

namespace {

using Json = nlohmann::ordered_json;

Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }
Json NumberOrNull(std::int64_t n) { return n < 0 ? Json(nullptr) : Json(n); }
Json SecondsOrNull(double s) { return s < 0 ? Json(nullptr) : Json(std::round(s * 1000) / 1000); }

std::string NumberText(std::int64_t n) { return n < 0 ? "" : std::to_string(n); }
std::string SecondsText(double s) {
  if (s < 0) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", s);
  return buf;
}

std::string Pad(std::string text, std::size_t width) {
  // Width in characters: UTF-8 continuation bytes take no column.
  std::size_t columns = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++columns;
  if (columns < width) text.append(width - columns, ' ');
  return text;
}

const ImageRecord* FindImage(const RunRecord& run, const char* name) {
  for (const ImageRecord& image : run.images)
    if (image.image == name) return &image;
  return nullptr;
}

}  // namespace

std::string SourceText(const RunRecord& run) {
  if (run.device > 0) return run.source + " #" + std::to_string(run.device);
  return run.source;
}

std::string ImagesText(const RunRecord& run) {
  std::string text;
  for (const ImageRecord& image : run.images) {
    if (!text.empty()) text += ", ";
    text += image.image + " " + image.result;
    if (!image.reason.empty()) text += " (" + image.reason + ")";
  }
  return text;
}

std::string PackageFileName(const RunRecord& run) {
  const std::size_t slash = run.package.rfind('/');
  return slash == std::string::npos ? run.package : run.package.substr(slash + 1);
}

std::string TimeForPeople(const std::string& utc) {
  if (utc.size() != 20) return utc;
  return utc.substr(0, 10) + " " + utc.substr(11, 8);
}

std::string TableHeading() {
  return Pad("STARTED (UTC)", 21) + Pad("RESULT", 13) + Pad("OUTCOME", 20) + Pad("SOURCE", 13) +
         Pad("VARIANT", 9) + Pad("PACKAGE", 14) + "IMAGES\n";
}

std::string TableLine(const RunRecord& run) {
  // One line a run: line breaks and tabs in the texts become spaces.
  std::string images = ImagesText(run);
  for (char& c : images)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return Pad(TimeForPeople(run.started), 21) + Pad(run.result, 13) +
         Pad(run.outcome.empty() ? "-" : run.outcome, 20) + Pad(SourceText(run), 13) + Pad(run.variant, 9) +
         Pad(PackageFileName(run), 14) + images + "\n";
}

std::string JsonLine(const RunRecord& run) {
  Json images = Json::array();
  for (const ImageRecord& image : run.images) {
    images.push_back(Json{{"image", image.image},
                          {"link", TextOrNull(image.link)},
                          {"total", NumberOrNull(image.total)},
                          {"sent", NumberOrNull(image.sent)},
                          {"seconds", SecondsOrNull(image.seconds)},
                          {"result", image.result},
                          {"reason", image.reason}});
  }
  const Json j{{"id", run.id},
               {"started", run.started},
               {"ended", TextOrNull(run.ended)},
               {"result", run.result},
               {"outcome", TextOrNull(run.outcome)},
               {"source", run.source},
               {"device", run.device > 0 ? Json(run.device) : Json(nullptr)},
               {"host", run.host},
               {"user", run.user},
               {"program_version", run.programVersion},
               {"package", TextOrNull(run.package)},
               {"package_size", NumberOrNull(run.packageSize)},
               {"package_sha256", TextOrNull(run.packageSha256)},
               {"signature", Json{{"state", run.signature.state},
                                  {"key_id", TextOrNull(run.signature.keyId)},
                                  {"trusted_comment", TextOrNull(run.signature.trustedComment)}}},
               {"variant", TextOrNull(run.variant)},
               {"images", std::move(images)}};
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvHeading() {
  std::string line =
      "id,started,ended,result,outcome,source,device,host,user,program_version,package,package_size,"
      "package_sha256,signature,signature_key_id,signature_comment,variant";
  for (const char* name : kImageNames) {
    for (const char* field : {"link", "total", "sent", "seconds", "result", "reason"})
      line += std::string(",") + name + "_" + field;
  }
  return line + "\r\n";
}

std::string CsvLine(const RunRecord& run) {
  std::string line;
  auto add = [&](const std::string& field) {
    if (!line.empty()) line += ',';
    line += CsvField(field);
  };
  // The id first: never empty, so that the line starts with a field.
  line = std::to_string(run.id);
  for (const std::string& field :
       {run.started, run.ended, run.result, run.outcome, run.source,
        run.device > 0 ? std::to_string(run.device) : "", run.host, run.user, run.programVersion, run.package,
        NumberText(run.packageSize), run.packageSha256, run.signature.state, run.signature.keyId,
        run.signature.trustedComment, run.variant})
    add(field);
  for (const char* name : kImageNames) {
    const ImageRecord* image = FindImage(run, name);
    if (!image) {
      for (int i = 0; i < 6; ++i) add("");
      continue;
    }
    for (const std::string& field : {image->link, NumberText(image->total), NumberText(image->sent),
                                     SecondsText(image->seconds), image->result, image->reason})
      add(field);
  }
  return line + "\r\n";
}

}  // namespace history
