// zentro-tool history: the update runs recorded in the update history
// (history/history_store.h), newest first, as a table, JSON lines or CSV.
#include <charconv>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "history/history_format.h"
#include "history/history_store.h"

namespace {

// Output in large pieces: a long history is written quickly.
class Output {
 public:
  ~Output() { Flush(); }
  void Add(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= (1u << 16)) Flush();
  }
  // Text appended here goes out with the next Add.
  std::string* Buffer() { return &buffer_; }
  void Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    std::fflush(stdout);
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

int RunHistory(const cli::Args& args) {
  const bool json = args.Has("--json");
  const bool csv = args.Has("--csv");
  if (json && csv)
    return args.UsageError(platform::translate("zentro-tool history", "--json and --csv exclude each other"));

  history::Filter filter;
  filter.notPassed = args.Has("--failed");
  bool dateOnly = false;
  if (args.Has("--since") && !history::ParseUserTime(args.Value("--since"), &filter.since, &dateOnly))
    return args.UsageError(platform::translate(
        "zentro-tool history", "--since takes a date (2026-03-01) or a time (2026-03-01T14:30:00Z)"));
  if (args.Has("--until")) {
    std::string until;
    if (!history::ParseUserTime(args.Value("--until"), &until, &dateOnly))
      return args.UsageError(platform::translate(
          "zentro-tool history", "--until takes a date (2026-03-01) or a time (2026-03-01T14:30:00Z)"));
    // A date includes its whole day; a time includes its second.
    filter.before = history::AddSeconds(until, dateOnly ? 86400 : 1);
  }
  if (args.Has("--limit")) {
    const std::string text = args.Value("--limit");
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, filter.limit);
    if (parsed.ec != std::errc() || parsed.ptr != end || filter.limit < 1)
      return args.UsageError(
          platform::translate("zentro-tool history", "--limit takes a number of runs from 1"));
  }

  std::string why;
  const std::string path = history::DefaultPath(&why);
  if (path.empty()) {
    cli::Fail(why);
    return 1;
  }
  history::Store store;
  if (!store.Open(path, history::Store::Mode::kRead, &why)) {
    cli::Fail(why);
    return 1;
  }

  Output out;
  if (csv) out.Add(history::CsvHeading());
  std::int64_t runs = 0;
  const bool read = store.Query(
      filter,
      [&](const history::RunRecord& run) {
        if (json) {
          history::AppendJsonLine(run, out.Buffer());
          out.Add("\n");
        } else if (csv) {
          history::AppendCsvLine(run, out.Buffer());
          out.Add("");
        } else {
          if (runs == 0) out.Add(history::TableHeading());
          out.Add(history::TableLine(run));
        }
        ++runs;
        return true;
      },
      &why);
  if (!json && !csv && runs == 0 && read)
    out.Add(platform::translate("zentro-tool history", "no update runs recorded") + "\n");
  out.Flush();
  if (!read) {
    cli::Fail(why);
    return 1;
  }
  return 0;
}

}  // namespace

ZENTRO_COMMAND(cli::Command{
    .name = "history",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool history",
                                  "list the update runs recorded in the update history"),
    .usage =
        QT_TRANSLATE_NOOP("zentro-tool history",
                          "usage: zentro-tool history [--since DATE] [--until DATE] [--failed] [--limit N]\n"
                          "                           [--json|--csv]\n"
                          "\n"
                          "Lists the update runs that the window, zentro-tool update and the station\n"
                          "recorded in the update history ($XDG_STATE_HOME/zentro/history.db, by\n"
                          "default ~/.local/state/zentro/history.db), newest first: when each began\n"
                          "(UTC), its result (passed, failed, or interrupted: it never ended, as when\n"
                          "the program was killed or the power went), how it ended, where it ran, the\n"
                          "variant, the package and each image's result and why it failed. DATE is a\n"
                          "date, 2026-03-01 (the whole day, UTC), or a time, 2026-03-01T14:30:00Z (UTC\n"
                          "unless it names its zone, as in 2026-03-01T15:30:00+01:00).\n"),
    .options =
        {{"--since", "DATE", QT_TRANSLATE_NOOP("zentro-tool history", "runs that began at or after DATE")},
         {"--until", "DATE", QT_TRANSLATE_NOOP("zentro-tool history", "runs that began at or before DATE")},
         {"--failed", "",
          QT_TRANSLATE_NOOP("zentro-tool history", "only runs that did not pass (failed and interrupted)")},
         {"--limit", "N", QT_TRANSLATE_NOOP("zentro-tool history", "at most N runs (the newest)")},
         {"--json", "",
          QT_TRANSLATE_NOOP("zentro-tool history",
                            "one JSON object a line per run (fields: docs/history.md)")},
         {"--csv", "", QT_TRANSLATE_NOOP("zentro-tool history", "CSV: a heading line, then a line per run")}},
    .positionals = {0, 0},
    .epilogue =
        QT_TRANSLATE_NOOP("zentro-tool history",
                          "Exit status: 0 when the history was read (also when it holds no run), 1 when\n"
                          "it could not be read, 2 for a usage error.\n"),
    .run = RunHistory,
});
