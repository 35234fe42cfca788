// The update history as text: the table for people, one JSON object per
// run, and CSV (zentro-tool history, the window's export). The fields are
// listed in docs/history.md; keep them stable.
#pragma once

#include <string>

#include "history/history_store.h"

namespace history {

// The images a run may have, in the run's order; CSV has columns for each.
inline constexpr const char* kImageNames[] = {"voice", "map", "software"};

// Why an image did not pass, in the user's language: its reason made
// again from how it was made (ImageRecord::reasonRecipe), the values as
// they were; as written when that is not known or does not give the text
// recorded. JSON and CSV keep the reason as written.
std::string ReasonForPeople(const ImageRecord& image);
// "window", "update", "station #3".
std::string SourceText(const RunRecord& run);
// Each image in a few words: "voice passed, map failed (why)", the reasons
// in the user's language.
std::string ImagesText(const RunRecord& run);
// The last path component of the package ("qdpk.dll").
std::string PackageFileName(const RunRecord& run);
// A stored UTC time for people: "2026-03-01 13:03:22" ("" stays "").
std::string TimeForPeople(const std::string& utc);

// The table: its heading line and a line per run (each ends in "\n");
// withHost: a column for the station's host (the runs of many stations).
std::string TableHeading(bool withHost = false);
std::string TableLine(const RunRecord& run, bool withHost = false);

// One JSON object on one line, without the line end.
std::string JsonLine(const RunRecord& run);
void AppendJsonLine(const RunRecord& run, std::string* out);

// CSV (RFC 4180): the heading line and a line per run, each ending in
// "\r\n"; fields with a comma, a double quote or a line break are quoted.
std::string CsvHeading();
std::string CsvLine(const RunRecord& run);
void AppendCsvLine(const RunRecord& run, std::string* out);
std::string CsvField(const std::string& text);
void AppendCsvField(const std::string& text, std::string* out);

}  // namespace history
