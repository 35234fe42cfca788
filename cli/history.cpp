// zentro-tool history: the update runs recorded in the update history
// (history/history_store.h), newest first, as a table, JSON lines or CSV;
// with --server those of every station on the history server
// (history/history_server.h); --sync copies the runs that wait to it.
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/command.h"
#include "history/history_format.h"
#include "history/history_server.h"
#include "history/history_store.h"
#include "history/server_sender.h"

namespace {

// How long --sync waits unless --wait says otherwise.
constexpr int kDefaultSyncWaitS = 30;

// Output in large pieces: a long history is written quickly.
class Output {
 public:
  // Writes what is still buffered when a return leaves the owner's block early, so those paths
  // need no Flush of their own.
  ~Output() { Flush(); }
  void Add(const std::string& text) {
    buffer_ += text;
    // The limit is 65536 bytes and is tested after the whole text is in, so one text isn't split
    // between two flushes and the buffer can pass the limit by that text's length.
    if (buffer_.size() >= (1u << 16)) Flush();
  }
  // Text appended here goes out with the next Add.
  std::string* Buffer() { return &buffer_; }
  // Also flushes stdout, so an error printed after it follows the lines it belongs to. With an
  // empty buffer it writes zero bytes and just flushes.
  void Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    std::fflush(stdout);
    buffer_.clear();
  }

 private:
  // Shared by Add and the pointer from Buffer(): text appended through the pointer isn't measured
  // against the limit until the next Add.
  std::string buffer_;
};

// A one-line error; exit status 1.
int Failed(const std::string& what) {
  cli::Fail(what);
  return 1;
}

// The server set; else a one-line error, and false.
bool ServerSet(history::ServerSetting* setting) {
  *setting = history::HistoryServerSetting();
  // Problems are printed even when a server is set; they don't fail the call by themselves, since
  // Set() alone decides the result.
  for (const platform::Text& problem : setting->problems) std::fprintf(stderr, "%s\n", problem.local.c_str());
  if (setting->Set()) return true;
  cli::Fail(platform::Arg(
      platform::translate("zentro-tool history",
                          "no history server is set (history_server in the [history] section of zentro.conf, "
                          "or the environment variable %1)"),
      {history::kServerVariable}));
  return false;
}

// --sync: copies what waits, waits up to the time given, says what was
// copied and what still waits.
int Sync(const cli::Args& args) {
  // The listing options make no sense while copying and are refused rather than ignored. An option
  // added to the command's table for listing must be added here too, or --sync would accept it
  // silently.
  for (const char* other :
       {"--server", "--json", "--csv", "--since", "--until", "--failed", "--limit", "--station"})
    if (args.Has(other))
      return args.UsageError(platform::translate("zentro-tool history", "--sync takes no option but --wait"));
  std::int64_t waitS = kDefaultSyncWaitS;
  if (args.Has("--wait")) {
    const std::string text = args.Value("--wait");
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, waitS);
    // The whole text must be the number: "30s" parses as 30 but leaves parsed.ptr before end and
    // is refused. Empty text and a value too large for 64 bits come back as an error in parsed.ec.
    if (parsed.ec != std::errc() || parsed.ptr != end || waitS < 1 || waitS > 86400)
      return args.UsageError(
          platform::translate("zentro-tool history", "--wait takes a number of seconds from 1 to 86400"));
  }
  history::ServerSetting setting;
  // ServerSet has already printed the error, so only the status is returned.
  if (!ServerSet(&setting)) return 1;
  std::string why;
  const std::string path = history::DefaultPath(&why);
  if (path.empty()) return Failed(why);

  std::int64_t copied = 0;
  platform::Text problem;
  bool ended = false;
  {
    // The inner block destroys the sender before the store is opened for counting below; what is
    // needed later is copied out of it first.
    history::Sender sender(path, setting.conninfo);
    sender.Copy();
    // Waits for the copy asked for on the line before. The range check above keeps the product
    // within int: at most 86400 * 1000 = 86400000 ms.
    ended = sender.WaitIdle(static_cast<int>(waitS * 1000));
    const history::Sender::State state = sender.Now();
    copied = state.copied;
    // A timeout takes precedence over a failure the sender reports, because the state of a copy
    // that has not ended isn't final.
    if (!ended) {
      problem =
          platform::Text::translate("zentro-tool history", "no answer from the history server within %1 s")
              .Arg({std::to_string(waitS)});
    } else if (state.failed) {
      problem = state.why;
    }
  }
  history::Store store;
  // A negative count means unknown. It stays so when the store can't be opened; the summary then
  // shows "?" and the status is 1.
  std::int64_t waiting = -1;
  if (store.Open(path, history::Store::Mode::kRead, &why)) {
    platform::Text countWhy;
    waiting = store.CountPending(&countWhy);
  }
  // The summary is printed on failure too: the user learns how many runs got through before the
  // error line follows.
  std::printf("%s\n",
              platform::Arg(platform::translate("zentro-tool history",
                                                "copied %1 runs to the history server; %2 still wait"),
                            {std::to_string(copied), waiting < 0 ? "?" : std::to_string(waiting)})
                  .c_str());
  // Puts the summary out before the error line that may come next on stderr.
  std::fflush(stdout);
  if (!problem.empty()) return Failed(problem.local);
  // Status 0 needs a count of exactly zero, so an unknown count (-1) fails as well. The reason
  // from opening the store is used if there is one.
  if (waiting != 0)
    return Failed(why.empty() ? platform::translate("zentro-tool history", "some runs still wait") : why);
  return 0;
}

// Checks the options into a filter, then runs one query, on the local store or the server, whose
// callback prints each run as it arrives. Usage errors are returned before any output or any
// access to the history.
int RunHistory(const cli::Args& args) {
  if (args.Has("--sync")) return Sync(args);
  if (args.Has("--wait"))
    return args.UsageError(platform::translate("zentro-tool history", "--wait goes with --sync"));
  const bool json = args.Has("--json");
  const bool csv = args.Has("--csv");
  if (json && csv)
    return args.UsageError(platform::translate("zentro-tool history", "--json and --csv exclude each other"));

  history::Filter filter;
  filter.notPassed = args.Has("--failed");
  filter.station = args.Value("--station");
  // Tested with Has() because the empty value is wrong only when the option was given; without it
  // the filter just names no station.
  if (args.Has("--station") && filter.station.empty())
    return args.UsageError(
        platform::translate("zentro-tool history", "--station takes a station's id or host name"));
  // Only --until uses the answer; --since passes it because the parser takes it.
  bool dateOnly = false;
  if (args.Has("--since") && !history::ParseUserTime(args.Value("--since"), &filter.since, &dateOnly))
    return args.UsageError(platform::translate(
        "zentro-tool history", "--since takes a date (2026-03-01) or a time (2026-03-01T14:30:00Z)"));
  if (args.Has("--until")) {
    // The filter's upper bound is exclusive, so the value given is moved forward: the date
    // 2026-03-01 becomes the start of 2026-03-02 (86400 s later), and 2026-03-01T14:30:00Z becomes
    // 14:30:01.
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
    // Parsed straight into the filter, which keeps its own default when --limit is absent. "10x",
    // "0" and "-3" are all refused by the test below.
    const auto parsed = std::from_chars(text.data(), end, filter.limit);
    if (parsed.ec != std::errc() || parsed.ptr != end || filter.limit < 1)
      return args.UsageError(
          platform::translate("zentro-tool history", "--limit takes a number of runs from 1"));
  }

  const bool server = args.Has("--server");
  Output out;
  // Added before the query, so a CSV listing has its heading even when no run matches.
  if (csv) out.Add(history::CsvHeading());
  std::int64_t runs = 0;
  // Called by either query once per matching run; runs counts the calls and is read again after
  // the query.
  auto each = [&](const history::RunRecord& run) {
    if (json) {
      // The record is appended in place, without a temporary string; the Add after it supplies the
      // line end and tests the buffer's size.
      history::AppendJsonLine(run, out.Buffer());
      out.Add("\n");
    } else if (csv) {
      history::AppendCsvLine(run, out.Buffer());
      // Adds no text: the call is there for the size test, which appending through Buffer() skips.
      out.Add("");
    } else {
      // The table's heading waits for the first run, so an empty history shows just the sentence
      // below. Heading and lines get the same server flag to keep their columns alike.
      if (runs == 0) out.Add(history::TableHeading(server));
      out.Add(history::TableLine(run, server));
    }
    ++runs;
    return true;
  };

  bool read = false;
  std::string why;
  if (server) {
    history::ServerSetting setting;
    if (!ServerSet(&setting)) return 1;
    history::ServerConnection connection(setting.conninfo);
    platform::Text problem;
    // The query runs only on an opened connection; whichever of the two fails leaves its reason in
    // problem.
    read = connection.Open(false, &problem) && connection.Query(filter, each, &problem);
    why = problem.local;
  } else {
    const std::string path = history::DefaultPath(&why);
    if (path.empty()) return Failed(why);
    history::Store store;
    if (!store.Open(path, history::Store::Mode::kRead, &why)) return Failed(why);
    read = store.Query(filter, each, &why);
  }
  // Needs read to be true, so a failed query isn't reported as an empty history. JSON and CSV
  // output get no such sentence, which a program reading them could not parse.
  if (!json && !csv && runs == 0 && read)
    out.Add(platform::translate("zentro-tool history", "no update runs recorded") + "\n");
  // Runs received before a query failed are still shown, ahead of the error line.
  out.Flush();
  if (!read) return Failed(why);
  return 0;
}

}  // namespace

// Takes no positional arguments. The option names here must match the strings RunHistory and Sync
// look up.
ZENTRO_COMMAND(cli::Command{
    .name = "history",
    .synopsis = QT_TRANSLATE_NOOP("zentro-tool history",
                                  "list the update runs recorded in the update history"),
    .usage = QT_TRANSLATE_NOOP(
        "zentro-tool history",
        "usage: zentro-tool history [--since DATE] [--until DATE] [--failed] [--limit N]\n"
        "                           [--station ID|HOST] [--server] [--json|--csv]\n"
        "       zentro-tool history --sync [--wait SECONDS]\n"
        "\n"
        "Lists the update runs that the window, zentro-tool update and the station\n"
        "recorded in the update history ($XDG_STATE_HOME/zentro/history.db, by\n"
        "default ~/.local/state/zentro/history.db), newest first: when each began\n"
        "(UTC), its result (passed, failed, or interrupted: it never ended, as when\n"
        "the program was killed or the power went), how it ended, where it ran, the\n"
        "variant, the package and each image's result and why it failed. DATE is a\n"
        "date, 2026-03-01 (the whole day, UTC), or a time, 2026-03-01T14:30:00Z (UTC\n"
        "unless it names its zone, as in 2026-03-01T15:30:00+01:00).\n"
        "\n"
        "With a history server set (a PostgreSQL connection string: history_server in\n"
        "the [history] section of /etc/zentro/zentro.conf or ~/.config/zentro/zentro.conf,\n"
        "or the environment variable ZENTRO_HISTORY_SERVER), every run is copied there\n"
        "as well; --server lists the runs of every station from it, and --sync copies\n"
        "the runs that still wait.\n"),
    .options =
        {{"--since", "DATE", QT_TRANSLATE_NOOP("zentro-tool history", "runs that began at or after DATE")},
         {"--until", "DATE", QT_TRANSLATE_NOOP("zentro-tool history", "runs that began at or before DATE")},
         {"--failed", "",
          QT_TRANSLATE_NOOP("zentro-tool history", "only runs that did not pass (failed and interrupted)")},
         {"--limit", "N", QT_TRANSLATE_NOOP("zentro-tool history", "at most N runs (the newest)")},
         {"--station", "ID|HOST",
          QT_TRANSLATE_NOOP("zentro-tool history", "only the runs of the station with this id or host name")},
         {"--server", "",
          QT_TRANSLATE_NOOP("zentro-tool history", "the runs of every station, from the history server")},
         {"--json", "",
          QT_TRANSLATE_NOOP("zentro-tool history",
                            "one JSON object a line per run (fields: docs/history.md)")},
         {"--csv", "", QT_TRANSLATE_NOOP("zentro-tool history", "CSV: a heading line, then a line per run")},
         {"--sync", "",
          QT_TRANSLATE_NOOP("zentro-tool history",
                            "copy the runs that wait to the history server, and say how many\n"
                            "were copied and how many still wait")},
         {"--wait", "SECONDS",
          QT_TRANSLATE_NOOP("zentro-tool history", "how long --sync waits for the server (default 30)")}},
    .positionals = {0, 0},
    .epilogue =
        QT_TRANSLATE_NOOP("zentro-tool history",
                          "Exit status: 0 when the history was read (also when it holds no run), 1 when\n"
                          "it could not be read (or the history server could not be reached), 2 for a\n"
                          "usage error; with --sync, 0 when no run waits any more.\n"),
    .run = RunHistory,
});
