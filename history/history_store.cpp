/*
 * Records runs and the images sent in them in an SQLite file and reads them back. Open leads to
 * OpenOnce, which sets up the connection, checks or upgrades the layout and, for writing, prepares
 * four statements; a damaged file opened for writing is renamed and a new one begun. Save and
 * SaveAll wrap SaveOne in a transaction, while PendingRuns and MarkCopied track what still has to
 * be copied by comparing two counters of a run. Query and PendingRuns both read through Select.
 * The state left by an open (db_, empty_, version_) steers the later calls, and Fail turns
 * SQLite's last error into a message and into damaged_.
 */
#include "history/history_store.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "history/station.h"
#include "platform/system_libraries.h"

namespace history {

using platform::Text;

namespace {

// SQLite, loaded at the first open (every other use follows an open).
const platform::SqliteLibrary& Sql() { return *platform::Sqlite(nullptr); }

// Uses lstat, so a symbolic link whose target is gone still counts as existing: SetAside will not
// pick its name, and a read does not take it for an empty history.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Makes the folder and the missing folders above it, each with mode 0700.
bool MakeFolders(const std::string& folder, Text* why) {
  // A path without a slash has no folder part (see FolderOf); the file then goes into the current
  // folder and there is nothing to make.
  if (folder.empty()) return true;
  // The search starts at 1 so that the leading slash of an absolute path is not taken for a folder
  // of its own. For "/a/b" the parts made are "/a" and then "/a/b", where find returns npos and
  // the loop ends after that last mkdir.
  for (std::size_t at = 1;; ++at) {
    at = folder.find('/', at);
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      if (why)
        *why = Text::translate("History", "cannot make the folder %1: %2").Arg({part, std::strerror(errno)});
      return false;
    }
    if (at == std::string::npos) break;
  }
  // EEXIST is also what mkdir gives when a plain file has the name, so the result is checked once
  // more. stat follows links: a link to a folder is accepted.
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (why) *why = Text::translate("History", "%1 is not a folder").Arg({folder});
    return false;
  }
  return true;
}

// "/a/b.db" gives "/a", "/b.db" gives "/" and "b.db" gives "". The root is a case of its own
// because cutting at slash 0 would leave an empty string, which means the current folder here.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xFF is 11, SQLITE_CORRUPT. Without the mask such variants would not count as damage.
bool IsDamage(int code) {
  code &= 0xFF;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// NULL becomes "". The text is fetched before its length because column_text may convert the
// value, and column_bytes then gives the size of the converted text. Using the length keeps
// embedded zero bytes.
std::string Column(sqlite3_stmt* stmt, int i) {
  const unsigned char* text = Sql().column_text(stmt, i);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(Sql().column_bytes(stmt, i)))
              : std::string();
}

// Does what Column does but writes into an existing string, so that its buffer is used again from
// row to row. A NULL must clear it, or the value of the row before would stay.
void AssignColumn(std::string* out, sqlite3_stmt* stmt, int i) {
  const unsigned char* text = Sql().column_text(stmt, i);
  if (!text) {
    out->clear();
    return;
  }
  out->assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(Sql().column_bytes(stmt, i)));
}

// The reading side of BindInt: NULL in the file is -1 in a record, meaning unknown. A plain
// column_int64 would give 0 for NULL, which could not be told from a real zero.
std::int64_t ColumnInt(sqlite3_stmt* stmt, int i) {
  return Sql().column_type(stmt, i) == SQLITE_NULL ? -1 : Sql().column_int64(stmt, i);
}

double ColumnDouble(sqlite3_stmt* stmt, int i) {
  return Sql().column_type(stmt, i) == SQLITE_NULL ? -1 : Sql().column_double(stmt, i);
}

// Texts: "" as NULL where the column may be unknown.
void BindText(sqlite3_stmt* stmt, int i, const std::string& text, bool emptyIsNull) {
  if (emptyIsNull && text.empty()) {
    Sql().bind_null(stmt, i);
  } else {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may change or go away before the
    // statement is stepped. An empty string bound here is stored as '' and not as NULL, which the
    // NOT NULL columns depend on.
    Sql().bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

// Negative numbers stand for unknown in the records and are stored as NULL; ColumnInt turns them
// back into -1. Zero is a real value and is stored as such.
void BindInt(sqlite3_stmt* stmt, int i, std::int64_t v) {
  if (v < 0) {
    Sql().bind_null(stmt, i);
  } else {
    Sql().bind_int64(stmt, i, v);
  }
}

// Reads exactly n decimal digits from position at; signs and spaces are refused. The length check
// comes first, so callers may pass a position near or past the end. On failure *out keeps its old
// value.
bool ParseDigits(const std::string& s, std::size_t at, std::size_t n, int* out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m in 1 to 12, as it indexes the table with m - 1; ParseDate tests the month before it
// calls this. February 2000 has 29 days, February 2100 has 28.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// "YYYY-MM-DD" at s[0..10): a valid date.
bool ParseDate(const std::string& s, std::tm* tm) {
  // Looks at the first ten characters and ignores what follows, so that ParseStoredTime and
  // ParseUserTime can use it on longer texts. tm is written only after the date has passed all
  // tests, with its time of day at zero.
  int y = 0, m = 0, d = 0;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
  if (!ParseDigits(s, 0, 4, &y) || !ParseDigits(s, 5, 2, &m) || !ParseDigits(s, 8, 2, &d)) return false;
  // The order of the tests matters: the month has to be known to be in range before DaysInMonth
  // uses it as an index.
  if (y < 1970 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  *tm = std::tm{};
  tm->tm_year = y - 1900;
  tm->tm_mon = m - 1;
  tm->tm_mday = d;
  return true;
}

// A new file gets the newest layout from here in one go, while older files reach it through
// kMigrations; a column added to one has to be added to the other. Everything is IF NOT EXISTS, so
// that two processes may both run it. A run waits to be copied while copied < revision, and
// runs_to_copy indexes just those rows. The images are stored in the order of their key, (run_id,
// seq), which is the order Select reads them in.
const char* const kCreateSchema =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS runs ("
    " id INTEGER PRIMARY KEY,"
    " started TEXT NOT NULL,"
    " ended TEXT,"
    " host_name TEXT NOT NULL,"
    " user_name TEXT NOT NULL,"
    " program_version TEXT NOT NULL,"
    " source TEXT NOT NULL,"
    " device INTEGER,"
    " package TEXT,"
    " package_size INTEGER,"
    " package_sha256 TEXT,"
    " signature TEXT NOT NULL DEFAULT 'unsigned',"
    " signature_key_id TEXT,"
    " signature_comment TEXT,"
    " variant TEXT,"
    " outcome TEXT,"
    " result TEXT NOT NULL DEFAULT 'interrupted',"
    " package_release INTEGER,"
    " run_id TEXT,"
    " station_id TEXT,"
    " revision INTEGER NOT NULL DEFAULT 1,"
    " copied INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS runs_by_start ON runs (started, id);"
    "CREATE UNIQUE INDEX IF NOT EXISTS runs_by_run_id ON runs (run_id);"
    "CREATE INDEX IF NOT EXISTS runs_to_copy ON runs (id) WHERE copied < revision;"
    "CREATE TABLE IF NOT EXISTS images ("
    " run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
    " seq INTEGER NOT NULL,"
    " image TEXT NOT NULL,"
    " link TEXT,"
    " total INTEGER,"
    " sent INTEGER,"
    " seconds REAL,"
    " result TEXT NOT NULL DEFAULT 'interrupted',"
    " reason TEXT NOT NULL DEFAULT '',"
    " reason_recipe TEXT,"
    " PRIMARY KEY (run_id, seq)) WITHOUT ROWID;";

// A random version 4 UUID for each row, in SQL.
#define ZENTRO_SQL_UUID                                                                                   \
  "lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "                             \
  "substr(lower(hex(randomblob(2))), 2)"                                                                  \
  " || '-' || substr('89ab', 1 + abs(random() % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' ||" \
  " lower(hex(randomblob(6)))"

// A stored time with milliseconds ("...:22Z" -> "...:22.000Z").
#define ZENTRO_SQL_MS(column) \
  "CASE WHEN length(" column ") = 20 THEN substr(" column ", 1, 19) || '.000Z' ELSE " column " END"

// The steps from each older layout to the next, in order: kMigrations[i]
// takes layout i + 1 to i + 2. Each runs in one transaction with the
// version's change; "?station?" stands for this station's id.
const char* const kMigrations[] = {
    // 2: the signed release number of the package (NULL when unknown).
    "ALTER TABLE runs ADD COLUMN package_release INTEGER",
    // 3: how each reason was made (platform::Text::recipe), to show it in
    // the reader's language; each run's id and its station's, how often
    // it was written and what of it the history server has; times to the
    // millisecond.
    "ALTER TABLE images ADD COLUMN reason_recipe TEXT;"
    "ALTER TABLE runs ADD COLUMN run_id TEXT;"
    "ALTER TABLE runs ADD COLUMN station_id TEXT;"
    "ALTER TABLE runs ADD COLUMN revision INTEGER NOT NULL DEFAULT 1;"
    "ALTER TABLE runs ADD COLUMN copied INTEGER NOT NULL DEFAULT 0;"
    "UPDATE runs SET run_id = " ZENTRO_SQL_UUID ", station_id = NULLIF('?station?', ''), started = " ZENTRO_SQL_MS(
        "started") ", ended = " ZENTRO_SQL_MS("ended") ";"
    "CREATE UNIQUE INDEX runs_by_run_id ON runs (run_id);"
    "CREATE INDEX runs_to_copy ON runs (id) WHERE copied < revision;",
};
// Two steps lead from layout 1 to 3. Raising kSchemaVersion without adding a step fails to compile
// here instead of reading past the array during a migration.
static_assert(std::size(kMigrations) == kSchemaVersion - 1, "a migration for each layout");

// The order is shared by three places: BindRun binds parameters 1 to 19 in it, the statements
// built in OpenOnce number their values by it, and Select reads result columns 1 to 19 by it. A
// change here has to be made in all of them. Select also splits this text at its commas, so it
// must stay a plain list of names.
const char* const kRunColumns =
    "started, ended, host_name, user_name, program_version, source, device, package, package_size,"
    " package_sha256, signature, signature_key_id, signature_comment, variant, outcome, result,"
    " package_release, run_id, station_id";
constexpr int kRunColumnCount = 19;

// Binds the run's columns in the order of kRunColumns, from parameter 1.
void BindRun(sqlite3_stmt* stmt, const RunRecord& run) {
  BindText(stmt, 1, run.started, false);
  BindText(stmt, 2, run.ended, true);
  BindText(stmt, 3, run.host, false);
  BindText(stmt, 4, run.user, false);
  BindText(stmt, 5, run.programVersion, false);
  BindText(stmt, 6, run.source, false);
  // A device of zero or below is stored as NULL; Select gives it back as 0.
  BindInt(stmt, 7, run.device > 0 ? run.device : -1);
  BindText(stmt, 8, run.package, true);
  BindInt(stmt, 9, run.packageSize);
  BindText(stmt, 10, run.packageSha256, true);
  BindText(stmt, 11, run.signature.state, false);
  BindText(stmt, 12, run.signature.keyId, true);
  BindText(stmt, 13, run.signature.trustedComment, true);
  BindText(stmt, 14, run.variant, true);
  BindText(stmt, 15, run.outcome, true);
  BindText(stmt, 16, run.result, false);
  BindInt(stmt, 17, run.packageRelease);
  BindText(stmt, 18, run.runId, true);
  BindText(stmt, 19, run.stationId, true);
}

}  // namespace

// Takes XDG_STATE_HOME when it holds an absolute path and ignores a relative one, then HOME, then
// the home folder in the user database. Returns "" with a reason when none of them gives a folder.
// Nothing is created here: OpenOnce makes the folders when it opens for writing.
std::string DefaultPath(Text* why) {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/zentro/history.db";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. The
    // strings of pw lie in buf, and home takes its copy before buf goes out of scope.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty()) {
    if (why) *why = Text::translate("History", "no home folder (neither XDG_STATE_HOME nor HOME is set)");
    return "";
  }
  return home + "/.local/state/zentro/history.db";
}

// Asks for a Text only when the caller wants the reason, and leaves *why untouched on success.
std::string DefaultPath(std::string* why) {
  Text t;
  std::string path = DefaultPath(why ? &t : nullptr);
  if (why && path.empty()) *why = t.local;
  return path;
}

// Gives 20 characters for years of four digits, such as "2026-03-01T13:03:22Z". UtcTextMs and
// WithMilliseconds count on the Z being at index 19. gmtime_r fills the caller's tm, so threads do
// not share a buffer.
std::string UtcText(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Cuts to whole milliseconds and does not round. 1500 ms after the epoch gives 1 second and 500
// left over: "1970-01-01T00:00:01Z" has its Z at index 19 replaced by ".500Z", which makes
// "1970-01-01T00:00:01.500Z".
std::string UtcTextMs(std::chrono::system_clock::time_point t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::string text = UtcText(seconds);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(ms % 1000));
  text.replace(19, 1, fraction);
  return text;
}

// Brings a time of whole seconds to the stored form of 24 characters; a text of another shape
// comes back unchanged, so a second call does no harm. Stored times are compared as text, and "."
// sorts before "Z": "...:22Z" would come after "...:22.500Z".
std::string WithMilliseconds(const std::string& utc) {
  if (utc.size() == 20 && utc[19] == 'Z' && utc[10] == 'T') return utc.substr(0, 19) + ".000Z";
  return utc;
}

// Accepts the two stored shapes, 20 characters without and 24 with milliseconds, both in UTC. The
// length is tested first, and the other tests index the text relying on it. *t and *ms are set
// only on success, with 0 milliseconds for the short shape.
bool ParseStoredTime(const std::string& utc, std::time_t* t, int* ms) {
  std::tm tm{};
  int h = 0, m = 0, sec = 0, milli = 0;
  const bool withMs = utc.size() == 24 && utc[19] == '.' && ParseDigits(utc, 20, 3, &milli);
  // Second 60 is let through as a leap second; timegm carries it over into the next minute.
  // ParseUserTime is stricter and stops at 59.
  if (!(utc.size() == 20 || withMs) || utc.back() != 'Z' || utc[10] != 'T' || !ParseDate(utc, &tm) ||
      !ParseDigits(utc, 11, 2, &h) || utc[13] != ':' || !ParseDigits(utc, 14, 2, &m) || utc[16] != ':' ||
      !ParseDigits(utc, 17, 2, &sec) || h > 23 || m > 59 || sec > 60)
    return false;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = sec;
  *t = timegm(&tm);
  if (ms) *ms = milli;
  return true;
}

// Reads a date, or a date with a time and an optional zone, and writes it as UTC in whole seconds.
// A bare date means midnight UTC and sets dateOnly, so the caller can tell it from a typed
// midnight. A time without a zone is taken as UTC as well. The outputs are left alone when the
// text is refused.
bool ParseUserTime(const std::string& text, std::string* utc, bool* dateOnly) {
  std::tm tm{};
  if (!ParseDate(text, &tm)) return false;
  if (text.size() == 10) {
    if (dateOnly) *dateOnly = true;
    *utc = UtcText(timegm(&tm));
    return true;
  }
  // The time: [T ]HH:MM[:SS], then an optional zone.
  std::size_t at = 10;
  // ParseDate needs at least ten characters and a text of exactly ten has returned above, so index
  // 10 exists.
  if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') return false;
  ++at;
  int hour = 0, minute = 0, second = 0;
  // The middle test keeps text[at + 2] inside the string when the text ends right after the hour.
  if (!ParseDigits(text, at, 2, &hour) || at + 2 >= text.size() || text[at + 2] != ':' ||
      !ParseDigits(text, at + 3, 2, &minute))
    return false;
  at += 5;
  if (at < text.size() && text[at] == ':') {
    if (!ParseDigits(text, at + 1, 2, &second)) return false;
    at += 3;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  long offset = 0;  // seconds east of UTC
  if (at < text.size()) {
    // Whatever follows the time has to be one complete zone that reaches the end of the text;
    // trailing characters are refused.
    const char zone = text[at];
    if ((zone == 'Z' || zone == 'z') && at + 1 == text.size()) {
      at = text.size();
    } else if (zone == '+' || zone == '-') {
      int zh = 0, zm = 0;
      std::size_t z = at + 1;
      if (!ParseDigits(text, z, 2, &zh)) return false;
      z += 2;
      // The minutes of the zone may be left out, and so may the colon: "+05", "+0530" and "+05:30"
      // are all read.
      if (z < text.size()) {
        if (text[z] == ':') ++z;
        if (!ParseDigits(text, z, 2, &zm)) return false;
        z += 2;
      }
      if (z != text.size() || zh > 23 || zm > 59) return false;
      // Seconds east of UTC, taken off the local time below. "2026-03-01T13:03+01:00" has the
      // offset 3600 and becomes "2026-03-01T12:03:00Z"; with "-01:00" it becomes
      // "2026-03-01T14:03:00Z".
      offset = (zh * 3600L + zm * 60L) * (zone == '-' ? -1 : 1);
      at = z;
    } else {
      return false;
    }
  }
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  if (dateOnly) *dateOnly = false;
  *utc = UtcText(timegm(&tm) - offset);
  return true;
}

// Takes the 20-character form alone and returns "" for anything else. The text is parsed and
// written out again, and the two must agree, which refuses variants that ParseUserTime would
// accept, such as a space for the T. After that the digits are known to be good, so the results of
// the calls below need no test. "2026-02-28T23:59:59Z" plus 1 gives "2026-03-01T00:00:00Z";
// negative seconds go back.
std::string AddSeconds(const std::string& utc, long long seconds) {
  std::string parsed;
  if (utc.size() != 20 || utc[19] != 'Z' || !ParseUserTime(utc, &parsed) || parsed != utc) return "";
  std::tm tm{};
  ParseDate(utc, &tm);
  int h = 0, m = 0, s = 0;
  ParseDigits(utc, 11, 2, &h);
  ParseDigits(utc, 14, 2, &m);
  ParseDigits(utc, 17, 2, &s);
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  return UtcText(static_cast<std::time_t>(timegm(&tm) + seconds));
}

// ------------------------------------------------------------------ Store

Store::~Store() { Close(); }

// Clears the pointers too, so a second call does nothing. Sql() is reached only for a statement
// that exists, so destroying a Store that was never opened does not need the SQLite library.
void Store::Finalize() {
  for (sqlite3_stmt** stmt : {&insertRun_, &updateRun_, &deleteImages_, &insertImage_}) {
    if (*stmt) Sql().finalize(*stmt);
    *stmt = nullptr;
  }
}

// The statements go first: close_v2 keeps a connection alive in the background while statements of
// it remain. damaged_ is left as it is, because Open reads it after a failed OpenOnce has closed
// the connection. May be called when nothing is open.
void Store::Close() {
  Finalize();
  if (db_) Sql().close_v2(db_);
  db_ = nullptr;
  empty_ = false;
  durable_ = false;
  version_ = 0;
}

// Reads the connection's latest error, so it has to be called before another call, such as a
// ROLLBACK, replaces that error. Sets damaged_ even when no message is wanted, since Open decides
// by it. Returns false so that callers can write "return Fail(...)".
bool Store::Fail(Failure what, Text* why) {
  const int code = db_ ? Sql().extended_errcode(db_) : SQLITE_ERROR;
  damaged_ = IsDamage(code);
  if (why) {
    // SQLite's own message, in English.
    Text detail = Text::Same(db_ ? Sql().errmsg(db_) : "");
    // The low byte is compared because the connection reports extended codes. For a lock the
    // waiting time says more than SQLite's own text.
    if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED) {
      detail = Text::translate("History", "locked by another program (waited %1 ms)")
                   .Arg({std::to_string(kBusyTimeoutMs)});
    }
    // Indexed by the value of Failure, so the order must be that of the enum: open, read, write.
    static const char* const kFailures[] = {
        QT_TRANSLATE_NOOP("History", "history file %1: cannot open: %2"),
        QT_TRANSLATE_NOOP("History", "history file %1: cannot read: %2"),
        QT_TRANSLATE_NOOP("History", "history file %1: cannot write: %2"),
    };
    *why = Text::Marked("History", kFailures[static_cast<int>(what)]).Arg({Text::Same(path_), detail});
  }
  return false;
}

bool Store::Exec(const char* sql, Text* why) {
  if (Sql().exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  return Fail(Failure::kWrite, why);
}

bool Store::Prepare(sqlite3_stmt** stmt, const char* sql, Text* why) {
  if (Sql().prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK) return true;
  return Fail(Failure::kRead, why);
}

// A damaged file is replaced only when opened for writing; a reader gets the error and the file
// stays where it is. Other failures, such as a lock or missing permission, leave damaged_ false
// and so never rename the file.
bool Store::Open(const std::string& path, Mode mode, Text* why, Text* notice) {
  Close();
  path_ = path;
  mode_ = mode;
  damaged_ = false;
  if (OpenOnce(mode, why)) return true;
  if (mode == Mode::kWrite && damaged_) return SetAside(notice, why);
  return false;
}

// This and the two overloads below pass the work on and hand out the local form of the text. *why
// is changed only on failure, while *notice is overwritten either way and is empty when there was
// nothing to tell.
bool Store::Open(const std::string& path, Mode mode, std::string* why, std::string* notice) {
  Text w, n;
  const bool ok = Open(path, mode, &w, &n);
  if (why && !ok) *why = w.local;
  if (notice) *notice = n.local;
  return ok;
}

bool Store::SaveAll(std::vector<RunRecord>* runs, std::string* why) {
  Text w;
  const bool ok = SaveAll(runs, &w);
  if (why && !ok) *why = w.local;
  return ok;
}

bool Store::Query(const Filter& filter, const std::function<bool(const RunRecord&)>& fn, std::string* why) {
  Text w;
  const bool ok = Query(filter, fn, &w);
  if (why && !ok) *why = w.local;
  return ok;
}

// One attempt at opening path_, without replacing a damaged file. Reading a missing file succeeds
// with empty_ set and no connection. On failure nothing stays open.
bool Store::OpenOnce(Mode mode, Text* why) {
  damaged_ = false;
  if (mode == Mode::kRead && !Exists(path_)) {
    empty_ = true;
    return true;
  }
  // Only regular files: SQLite would wait for ever on a FIFO in place of
  // the file or of one it keeps beside it (opened and read as they are).
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string name = path_ + suffix;
    struct stat st {};
    // A name that does not exist yet is fine. stat follows links, so a link that leads to a FIFO
    // is caught as well.
    if (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    if (why)
      *why = Text::translate("History", "history file %1: %2 is not a regular file").Arg({path_, name});
    return false;
  }
  if (mode == Mode::kWrite) {
    Text folderWhy;
    if (!MakeFolders(FolderOf(path_), &folderWhy)) {
      if (why) *why = Text::translate("History", "history file %1: %2").Arg({Text::Same(path_), folderWhy});
      return false;
    }
  }
  // Reading opens for writing too where it may (a reader of a WAL file
  // may need to make its index file), but changes nothing (query_only).
  // Each connection is used by one thread at a time: no locking of its own.
  const int flags = SQLITE_OPEN_NOMUTEX | (mode == Mode::kWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                                : SQLITE_OPEN_READWRITE);
  Text loadWhy;
  // The library is loaded here, with a reason on failure, before the first use of Sql(), which
  // dereferences its pointer without a test.
  if (platform::Sqlite(&loadWhy) == nullptr) {
    if (why) *why = Text::translate("History", "history file %1: %2").Arg({Text::Same(path_), loadWhy});
    return false;
  }
  int rc = Sql().open_v2(path_.c_str(), &db_, flags, nullptr);
  // A reader who may not write to the file or its folder gets a second try, read-only. SQLite can
  // hand back a handle even when opening fails, so the first one is closed before db_ is used
  // again.
  if (rc != SQLITE_OK && mode == Mode::kRead) {
    Sql().close_v2(db_);
    db_ = nullptr;
    rc = Sql().open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  }
  if (rc != SQLITE_OK) {
    // Fail goes before Close because the error and its message are read from db_.
    Fail(Failure::kOpen, why);
    Close();
    return false;
  }
  // From here on result codes may carry details above the low byte, which is why comparisons with
  // SQLITE_BUSY and the like mask with 0xFF.
  Sql().extended_result_codes(db_, 1);
  // Waits for another connection's transaction in small steps (SQLite's
  // own handler sleeps 1, 2, 5, 10... ms: a run would wait milliseconds for
  // the sender's short marking of copied runs), up to kBusyTimeoutMs.
  Sql().busy_handler(
      db_,
      [](void* started, int count) -> int {
        auto& start = *static_cast<std::chrono::steady_clock::time_point*>(started);
        const auto now = std::chrono::steady_clock::now();
        // SQLite starts counting at 0 for each new wait, so the clock starts over there. The first
        // 100 sleeps last 50 microseconds, later ones 1 millisecond. Returning 0 gives up, and the
        // waiting call then ends with SQLITE_BUSY.
        if (count == 0) start = now;
        if (now - start >= std::chrono::milliseconds(kBusyTimeoutMs)) return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(count < 100 ? 50 : 1000));
        return 1;
      },
      &busySince_);
  bool ok = true;
  if (mode == Mode::kWrite) {
    // WAL: readers and one writer at a time, without waiting for each other.
    sqlite3_stmt* stmt = nullptr;
    ok = Prepare(&stmt, "PRAGMA journal_mode=WAL", why);
    if (ok) {
      // Switching the mode takes the file's lock without waiting through
      // the busy handler when another connection opens or closes it at
      // that moment: try again within the same bound.
      int step = Sql().step(stmt);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
      while ((step & 0xFF) == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline) {
        Sql().reset(stmt);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        step = Sql().step(stmt);
      }
      if (step != SQLITE_ROW) {
        ok = Fail(Failure::kOpen, why);
      } else if (Column(stmt, 0) != "wal") {
        ok = false;
        if (why)
          *why = Text::translate("History", "history file %1: cannot be switched to WAL mode").Arg({path_});
      }
    }
    Sql().finalize(stmt);
    // NORMAL is what durable_ == false stands for; Close resets that flag, so the two agree after
    // every open. Save changes them together.
    ok = ok && Exec("PRAGMA synchronous=NORMAL", why);
  } else {
    ok = Exec("PRAGMA query_only=1", why);
  }
  ok = ok && CreateOrCheckSchema(why);
  if (ok && mode == Mode::kWrite) {
    // Each write of a run counts: what the history server has is known by
    // the count it was given.
    std::string values;
    // Builds "?1, ?2, ..., ?19". Parameter 20 differs between the two statements: in the insert it
    // is the revision to store, in the update the id of the row, whose revision SQLite raises
    // itself. SaveOne binds it accordingly.
    for (int i = 1; i <= kRunColumnCount; ++i) values += (i > 1 ? ", ?" : "?") + std::to_string(i);
    const std::string insertRun = std::string("INSERT INTO runs (") + kRunColumns + ", revision) VALUES (" +
                                  values + ", ?" + std::to_string(kRunColumnCount + 1) + ")";
    const std::string updateRun = std::string("UPDATE runs SET (") + kRunColumns + ") = (" + values +
                                  "), revision = revision + 1 WHERE id = ?" +
                                  std::to_string(kRunColumnCount + 1);
    ok = Prepare(&insertRun_, insertRun.c_str(), why) && Prepare(&updateRun_, updateRun.c_str(), why) &&
         Prepare(&deleteImages_, "DELETE FROM images WHERE run_id = ?1", why) &&
         Prepare(&insertImage_,
                 "INSERT INTO images (run_id, seq, image, link, total, sent, seconds, result, reason,"
                 " reason_recipe) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                 why);
  }
  // A half-open Store is closed again, but the verdict on damage has to outlast that, as Open
  // needs it to decide about SetAside.
  if (!ok) {
    const bool damaged = damaged_;
    Close();
    damaged_ = damaged;
  }
  return ok;
}

// Runs at each open with a connection. Creates the layout in a new file, refuses a file with a
// newer one, and takes an older one forward when writing. It leaves the layout found in version_,
// by which the reading methods choose their columns.
bool Store::CreateOrCheckSchema(Text* why) {
  // Reading the schema reads the file's first page: a file that is no
  // database, or a damaged one, fails here.
  sqlite3_stmt* stmt = nullptr;
  if (!Prepare(&stmt, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'",
               why))
    return false;
  int rc = Sql().step(stmt);
  const bool haveVersion = rc == SQLITE_ROW && Sql().column_int(stmt, 0) > 0;
  Sql().finalize(stmt);
  if (rc != SQLITE_ROW) return Fail(Failure::kRead, why);

  if (!haveVersion) {
    if (mode_ == Mode::kRead) {
      empty_ = true;  // nothing recorded in it yet
      return true;
    }
    // IMMEDIATE takes the write lock at the start, so a second process waits here. By the time it
    // goes on, the tables and the version row may exist, which the statements inside allow for.
    if (!Exec("BEGIN IMMEDIATE", why)) return false;
    bool ok = Exec(kCreateSchema, why);
    if (ok) {
      // Another process may have made it meanwhile: one version row only.
      const std::string insert = "INSERT INTO schema_version (version) SELECT " +
                                 std::to_string(kSchemaVersion) +
                                 " WHERE NOT EXISTS (SELECT 1 FROM schema_version)";
      ok = Exec(insert.c_str(), why) && Exec("COMMIT", why);
    }
    if (!ok) {
      Sql().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }

  int version = 0;
  if (!ReadVersion(&version, why)) return false;
  // Refused for reading too: a newer layout may mean something else by the same columns.
  if (version > kSchemaVersion) {
    if (why) {
      *why = Text::translate("History",
                             "history file %1 was written by a newer zentro (layout %2, this one knows %3)")
                 .Arg({path_, std::to_string(version), std::to_string(kSchemaVersion)});
    }
    return false;
  }
  version_ = version;
  if (version == kSchemaVersion || mode_ == Mode::kRead)
    return true;  // a reader reads older layouts as they are
  // An older layout: each step to the next in one transaction, the version
  // read again inside it (another process may have migrated meanwhile).
  if (!Exec("BEGIN IMMEDIATE", why)) return false;
  bool ok = ReadVersion(&version, why);
  // Starts from the version read under the lock. From layout 1, kMigrations[0] runs and version 2
  // is stored, then kMigrations[1] and version 3; if another process has finished in the meantime,
  // the loop does not run. A failing step rolls back all steps, so the file keeps its old layout.
  for (; ok && version >= 1 && version < kSchemaVersion; ++version) {
    std::string sql = kMigrations[version - 1];
    for (std::size_t at; (at = sql.find("?station?")) != std::string::npos;)
      sql.replace(at, 9, StationOfFile());  // a UUID: nothing to quote
    sql += ";UPDATE schema_version SET version = " + std::to_string(version + 1);
    ok = Exec(sql.c_str(), why);
  }
  ok = ok && Exec("COMMIT", why);
  if (!ok) {
    const bool damaged = damaged_;
    Sql().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    damaged_ = damaged;
    return false;
  }
  version_ = kSchemaVersion;
  return true;
}

// The highest release among runs that were signed with this key, were verified, and have at least
// one image that passed. If release 7 passed and release 9 failed for all its images, the answer
// is 7. With no such run, *release is -1 and the call still succeeds, so callers must test the two
// apart.
bool Store::HighestSentRelease(const std::string& keyId, std::int64_t* release, Text* why) {
  *release = -1;
  if (empty_ || version_ < 2) return true;  // nothing recorded, or no release numbers yet
  if (!db_) {
    if (why) *why = Text::translate("History", "history file %1: not open").Arg({path_});
    return false;
  }
  sqlite3_stmt* stmt = nullptr;
  if (!Prepare(&stmt,
               "SELECT max(r.package_release) FROM runs AS r"
               " WHERE r.signature = 'verified' AND r.signature_key_id = ?1"
               " AND r.package_release IS NOT NULL"
               " AND EXISTS (SELECT 1 FROM images AS i WHERE i.run_id = r.id AND i.result = 'passed')",
               why))
    return false;
  BindText(stmt, 1, keyId, false);
  const int rc = Sql().step(stmt);
  // max() over no rows gives one row holding NULL, which ColumnInt turns into -1.
  if (rc == SQLITE_ROW) *release = ColumnInt(stmt, 0);
  Sql().finalize(stmt);
  if (rc != SQLITE_ROW) return Fail(Failure::kRead, why);
  return true;
}

// max() gives a row even for an empty table; its NULL is then read as 0. A step without a row is
// therefore a real read failure.
bool Store::ReadVersion(int* version, Text* why) {
  sqlite3_stmt* stmt = nullptr;
  if (!Prepare(&stmt, "SELECT max(version) FROM schema_version", why)) return false;
  const int rc = Sql().step(stmt);
  *version = rc == SQLITE_ROW ? Sql().column_int(stmt, 0) : 0;
  Sql().finalize(stmt);
  return rc == SQLITE_ROW || Fail(Failure::kRead, why);
}

// Moves the damaged file away under a dated name, keeping its content, and starts an empty one at
// the old path. The connection is closed first so that nothing of this Store still holds the file.
bool Store::SetAside(Text* notice, Text* why) {
  Close();
  // history.db.damaged-20260301T130322Z, with -2, -3... should one exist.
  const std::string stamp = UtcText(std::time(nullptr));
  std::string compact;
  for (char c : stamp)
    if (c != '-' && c != ':') compact += c;
  std::string aside = path_ + ".damaged-" + compact;
  // rename would silently replace an existing file, so a free name is looked for. The "-wal" name
  // is tested too, because that file moves along with the main one.
  for (int n = 2; Exists(aside) || Exists(aside + "-wal"); ++n)
    aside = path_ + ".damaged-" + compact + "-" + std::to_string(n);
  if (std::rename(path_.c_str(), aside.c_str()) != 0) {
    if (why)
      *why = Text::translate("History", "history file %1 is damaged and cannot be renamed: %2")
                 .Arg({path_, std::strerror(errno)});
    return false;
  }
  // SQLite finds these by the name of the main file. Left behind, they would sit beside the new
  // file; moved along, the write-ahead log stays with the data it belongs to.
  for (const char* suffix : {"-wal", "-shm"}) {
    if (Exists(path_ + suffix)) std::rename((path_ + suffix).c_str(), (aside + suffix).c_str());
  }
  if (notice)
    *notice = Text::translate("History", "history file %1 was damaged: kept as %2, a new one was started")
                  .Arg({path_, aside});
  // Calls OpenOnce and not Open, so a second failure is reported and cannot start another round of
  // renaming.
  return OpenOnce(Mode::kWrite, why);
}

// Looks for damage within a time limit. Running out of time, being asked to stop, or an error
// other than damage gives kUnknown, which says nothing about the file. stop may be null.
Store::Check Store::QuickCheck(int budgetMs, const std::atomic<bool>* stop, Text* why) {
  if (!db_) return Check::kUnknown;
  struct Bound {
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* stop;
  } bound{std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs), stop};
  // Every few thousand steps of SQLite's machine: past the time or asked to stop ends it.
  Sql().progress_handler(
      db_, 4096,
      [](void* b) -> int {
        // A result other than 0 interrupts the running statement; the step then fails with a code
        // that is not damage, so the result stays kUnknown. The limit is tested between batches of
        // steps, so the check can run slightly over it.
        const Bound& limit = *static_cast<const Bound*>(b);
        return (limit.stop && limit.stop->load()) || std::chrono::steady_clock::now() > limit.deadline;
      },
      &bound);
  Check result = Check::kUnknown;
  sqlite3_stmt* stmt = nullptr;
  Text detail;
  // The argument 1 ends the check at the first problem, which is enough to decide. Damage can show
  // in three ways: as an answer other than "ok", as an error while stepping, or as an error while
  // preparing.
  if (Sql().prepare_v3(db_, "PRAGMA quick_check(1)", -1, 0, &stmt, nullptr) == SQLITE_OK) {
    const int rc = Sql().step(stmt);
    if (rc == SQLITE_ROW) {
      const std::string answer = Column(stmt, 0);
      if (answer == "ok") {
        result = Check::kSound;
      } else {
        result = Check::kDamaged;
        detail = Text::Same(answer);
      }
    } else if (IsDamage(Sql().extended_errcode(db_))) {
      result = Check::kDamaged;
      detail = Text::Same(Sql().errmsg(db_));
    }
  } else if (IsDamage(Sql().extended_errcode(db_))) {
    result = Check::kDamaged;
    detail = Text::Same(Sql().errmsg(db_));
  }
  Sql().finalize(stmt);
  // The handler points at bound, a local variable, and has to be removed before this method
  // returns.
  Sql().progress_handler(db_, 0, nullptr, nullptr);
  if (result == Check::kDamaged && why) {
    // quick_check's answer runs over lines: one line.
    for (char& c : detail.source)
      if (c == '\n') c = ' ';
    // The source text was changed above, so the local form is set from it again and the recipe,
    // made for the text before, is dropped.
    detail.local = detail.source;
    detail.recipe.clear();
    *why = Text::translate("History", "history file %1 is damaged: %2").Arg({Text::Same(path_), detail});
  }
  return result;
}

// Found from the folder of the history file at the first need and then kept, so saving many runs
// looks it up once.
const std::string& Store::StationOfFile() {
  if (station_.empty()) station_ = StationId(FolderOf(path_));
  return station_;
}

// Writes one run with its images and must be called inside a transaction: it takes several
// statements, and on failure it returns with part of them done. An id of 0 means a run not yet
// stored; it gets its row id here.
bool Store::SaveOne(RunRecord* run, Text* why) {
  sqlite3_stmt* stmt = run->id == 0 ? insertRun_ : updateRun_;
  // Both ids are filled into the caller's record and stay there even if the save fails, so a
  // second try stores the run under the same UUID.
  if (run->runId.empty()) run->runId = NewUuid();
  if (run->stationId.empty()) run->stationId = StationOfFile();
  Sql().reset(stmt);
  Sql().clear_bindings(stmt);
  BindRun(stmt, *run);
  // A new record goes on from the run's count of writes (a run written
  // anew into a new file after the old one was set aside keeps counting,
  // so that the history server takes its later states).
  Sql().bind_int64(stmt, kRunColumnCount + 1, run->id != 0 ? run->id : run->revision + 1);
  if (Sql().step(stmt) != SQLITE_DONE) return Fail(Failure::kWrite, why);
  if (run->id == 0) run->id = Sql().last_insert_rowid(db_);
  ++run->revision;

  // The images are replaced as a whole, so entries that are no longer in the record vanish. Their
  // seq is the position in the vector, counted from 0, and Select returns them in that order.
  Sql().reset(deleteImages_);
  Sql().bind_int64(deleteImages_, 1, run->id);
  if (Sql().step(deleteImages_) != SQLITE_DONE) return Fail(Failure::kWrite, why);
  for (std::size_t i = 0; i < run->images.size(); ++i) {
    const ImageRecord& image = run->images[i];
    // A statement that has been stepped must be reset before new values can be bound to it.
    Sql().reset(insertImage_);
    Sql().clear_bindings(insertImage_);
    Sql().bind_int64(insertImage_, 1, run->id);
    Sql().bind_int64(insertImage_, 2, static_cast<std::int64_t>(i));
    BindText(insertImage_, 3, image.image, false);
    BindText(insertImage_, 4, image.link, true);
    BindInt(insertImage_, 5, image.total);
    BindInt(insertImage_, 6, image.sent);
    if (image.seconds < 0) {
      Sql().bind_null(insertImage_, 7);
    } else {
      Sql().bind_double(insertImage_, 7, image.seconds);
    }
    BindText(insertImage_, 8, image.result, false);
    BindText(insertImage_, 9, image.reason, false);
    BindText(insertImage_, 10, image.reasonRecipe, true);
    if (Sql().step(insertImage_) != SQLITE_DONE) return Fail(Failure::kWrite, why);
  }
  return true;
}

// Writes one run in a transaction of its own. With durable set, the commit is synced to disk
// before this returns; without it, a power cut may lose the latest commits but leaves the file
// consistent.
bool Store::Save(RunRecord* run, bool durable, Text* why) {
  damaged_ = false;
  if (!db_ || mode_ != Mode::kWrite) {
    if (why) *why = Text::translate("History", "history file %1: not open for writing").Arg({path_});
    return false;
  }
  if (durable != durable_) {
    if (!Exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", why)) return false;
    durable_ = durable;
  }
  if (!Exec("BEGIN IMMEDIATE", why)) return false;
  // SaveOne changes these two before the commit is certain. After a rollback they must go back: a
  // record with an id that is not in the file would be updated next time instead of inserted.
  const std::int64_t id = run->id;
  const std::int64_t revision = run->revision;
  if (SaveOne(run, why) && Exec("COMMIT", why)) return true;
  // Keep the first failure's code for LastFailureWasDamage.
  const bool damaged = damaged_;
  Sql().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  damaged_ = damaged;
  run->id = id;
  run->revision = revision;
  return false;
}

// Writes all runs in one transaction, so either all of them are stored or none. It keeps the sync
// setting the last Save chose.
bool Store::SaveAll(std::vector<RunRecord>* runs, Text* why) {
  damaged_ = false;
  if (!db_ || mode_ != Mode::kWrite) {
    if (why) *why = Text::translate("History", "history file %1: not open for writing").Arg({path_});
    return false;
  }
  if (!Exec("BEGIN IMMEDIATE", why)) return false;
  for (RunRecord& run : *runs) {
    if (!SaveOne(&run, why)) {
      Sql().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  if (Exec("COMMIT", why)) return true;
  Sql().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

// Hands the matching runs to fn, newest first, until fn returns false or the filter's limit is
// reached. An empty history is a success without a call of fn.
bool Store::Query(const Filter& filter, const std::function<bool(const RunRecord&)>& fn, Text* why) {
  if (empty_) return true;
  std::string where;
  // The positions belong to ?1, ?2 and ?3. An entry left empty is not bound, and its parameter
  // does not appear in the condition either.
  std::vector<std::string> binds(3);
  if (!filter.since.empty()) {
    where += " AND r.started >= ?1";
    // The start is inclusive and the end below exclusive, compared as text. Written with ".000", a
    // bound also sorts rightly against older rows without milliseconds: "...:22Z" comes after
    // "...:22.000Z", so it counts as not before that second.
    binds[0] = WithMilliseconds(filter.since);
  }
  if (!filter.before.empty()) {
    where += " AND r.started < ?2";
    binds[1] = WithMilliseconds(filter.before);
  }
  if (filter.notPassed) where += " AND r.result <> 'passed'";
  if (!filter.station.empty()) {
    where += version_ >= 3 ? " AND (r.station_id = ?3 OR r.host_name = ?3)" : " AND r.host_name = ?3";
    binds[2] = filter.station;
  }
  // Each condition begins with " AND"; cutting those four characters from the first one turns "
  // AND r.started >= ?1" into " WHERE r.started >= ?1".
  if (!where.empty()) where = " WHERE" + where.substr(4);
  return Select(where, " ORDER BY r.started DESC, r.id DESC", binds, filter.limit, fn, why);
}

// Collects runs whose latest state has not been copied, oldest id first, up to and including the
// id upTo. Needs a Store open for writing, which also makes sure that the two counters exist in
// the layout.
bool Store::PendingRuns(std::int64_t upTo, int limit, std::vector<RunRecord>* runs, Text* why) {
  runs->clear();
  if (!db_ || mode_ != Mode::kWrite) {
    if (why) *why = Text::translate("History", "history file %1: not open for writing").Arg({path_});
    return false;
  }
  // The id is bound as text; SQLite converts it to a number because r.id is an integer column.
  return Select(
      " WHERE r.copied < r.revision AND r.id <= ?1", " ORDER BY r.id", {std::to_string(upTo), "", ""}, limit,
      [&](const RunRecord& run) {
        runs->push_back(run);
        return true;
      },
      why);
}

// Takes pairs of run id and the revision that was copied, and notes them in one transaction.
bool Store::MarkCopied(const std::vector<std::pair<std::int64_t, std::int64_t>>& copied, Text* why) {
  if (!db_ || mode_ != Mode::kWrite) {
    if (why) *why = Text::translate("History", "history file %1: not open for writing").Arg({path_});
    return false;
  }
  sqlite3_stmt* stmt = nullptr;
  // Stores the revision that was handed over, not the current one. If a run was sent at revision 3
  // and saved again as 4 meanwhile, copied becomes 3 and the run stays pending. The last condition
  // keeps a late, lower report from taking the mark back.
  if (!Prepare(&stmt, "UPDATE runs SET copied = ?2 WHERE id = ?1 AND copied < ?2", why)) return false;
  bool ok = Exec("BEGIN IMMEDIATE", why);
  for (std::size_t i = 0; ok && i < copied.size(); ++i) {
    Sql().reset(stmt);
    Sql().bind_int64(stmt, 1, copied[i].first);
    Sql().bind_int64(stmt, 2, copied[i].second);
    ok = Sql().step(stmt) == SQLITE_DONE || Fail(Failure::kWrite, why);
  }
  Sql().finalize(stmt);
  if (ok && Exec("COMMIT", why)) return true;
  Sql().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

// For queries that give exactly one row, such as count(*); no row at all is treated as a read
// failure. Callers must not use it for a SELECT that may find nothing.
bool Store::ReadInt(const char* sql, std::int64_t* value, Text* why) {
  sqlite3_stmt* stmt = nullptr;
  if (!Prepare(&stmt, sql, why)) return false;
  const int rc = Sql().step(stmt);
  *value = rc == SQLITE_ROW ? Sql().column_int64(stmt, 0) : 0;
  Sql().finalize(stmt);
  return rc == SQLITE_ROW || Fail(Failure::kRead, why);
}

// Returns -1 when reading fails, which is not the same as 0 for nothing to copy. Layouts before 3
// lack the counters, so there is nothing to count in them.
std::int64_t Store::CountPending(Text* why) {
  if (empty_) return 0;
  std::int64_t n = -1;
  if (!db_ || version_ < 3) return 0;
  return ReadInt("SELECT count(*) FROM runs WHERE copied < revision", &n, why) ? n : -1;
}

// Gives 0 for an empty history and also when reading fails; why tells the two apart. Suits
// PendingRuns as its upper bound, so that runs added later are left for another round.
std::int64_t Store::LastId(Text* why) {
  if (empty_ || !db_) return 0;
  std::int64_t n = 0;
  return ReadInt("SELECT coalesce(max(id), 0) FROM runs", &n, why) ? n : 0;
}

// Reads the runs that match where and gives them to fn one at a time. The order must end in a
// unique column such as r.id, so that the images of one run lie together in the second stream. A
// limit of 0 or less means no limit.
bool Store::Select(const std::string& where, const std::string& order, const std::vector<std::string>& binds,
                   std::int64_t limit, const std::function<bool(const RunRecord&)>& fn, Text* why) {
  if (!db_) {
    if (why) *why = Text::translate("History", "history file %1: not open").Arg({path_});
    return false;
  }
  // Two streams in the same order, merged by run: the runs, and the images
  // of those runs. (One join would decode each run's fields once for each
  // of its images.) Older layouts are read as they are: what they lack is
  // unknown.
  const bool third = version_ >= 3;
  std::string runSql = "SELECT r.id";
  // Takes the names from kRunColumns one by one. A column the layout lacks is replaced by NULL and
  // not left out, so the positions used below stay the same for all layouts: 0 is the id, 1 to 19
  // are these, 20 is the revision.
  for (std::string columns = kRunColumns; !columns.empty();) {
    const std::size_t comma = columns.find(',');
    std::string name = columns.substr(0, comma);
    name.erase(0, name.find_first_not_of(' '));
    // Older layouts (read as they are) lack some columns: unknown.
    const bool absent =
        (!third && (name == "run_id" || name == "station_id")) || (version_ < 2 && name == "package_release");
    runSql += absent ? ", NULL" : ", r." + name;
    columns = comma == std::string::npos ? "" : columns.substr(comma + 1);
  }
  // Without a counter a run counts as written once, the same value the migration gives to existing
  // rows.
  runSql += third ? ", r.revision" : ", 1";
  runSql += " FROM runs AS r" + where + order;
  const std::string imageSql =
      std::string("SELECT i.run_id, i.image, i.link, i.total, i.sent, i.seconds, i.result, i.reason, ") +
      (third ? "i.reason_recipe" : "NULL") + " FROM runs AS r JOIN images AS i ON i.run_id = r.id" + where +
      order + ", i.seq";

  sqlite3_stmt* runs = nullptr;
  sqlite3_stmt* images = nullptr;
  if (!Prepare(&runs, runSql.c_str(), why) || !Prepare(&images, imageSql.c_str(), why)) {
    // One of the two may not have been prepared; its pointer is then null, and finalizing null
    // does nothing.
    Sql().finalize(runs);
    return false;
  }
  for (sqlite3_stmt* stmt : {runs, images}) {
    for (std::size_t i = 0; i < binds.size(); ++i)
      if (!binds[i].empty()) BindText(stmt, static_cast<int>(i + 1), binds[i], false);
  }

  // The texts are assigned into the last run's strings: a long history is
  // read without an allocation a field.
  RunRecord run;
  std::int64_t count = 0;
  int rc;
  // The image stream stays one row ahead: its current row is either the next image of the run
  // being read or the first of a later run.
  int imageRc = Sql().step(images);
  bool ok = true;
  while ((rc = Sql().step(runs)) == SQLITE_ROW) {
    run.id = Sql().column_int64(runs, 0);
    AssignColumn(&run.started, runs, 1);
    AssignColumn(&run.ended, runs, 2);
    AssignColumn(&run.host, runs, 3);
    AssignColumn(&run.user, runs, 4);
    AssignColumn(&run.programVersion, runs, 5);
    AssignColumn(&run.source, runs, 6);
    // An unknown device comes as -1 from ColumnInt and is raised to 0, which BindRun stores as
    // NULL again.
    run.device = static_cast<int>(std::max<std::int64_t>(0, ColumnInt(runs, 7)));
    AssignColumn(&run.package, runs, 8);
    run.packageSize = ColumnInt(runs, 9);
    AssignColumn(&run.packageSha256, runs, 10);
    AssignColumn(&run.signature.state, runs, 11);
    AssignColumn(&run.signature.keyId, runs, 12);
    AssignColumn(&run.signature.trustedComment, runs, 13);
    AssignColumn(&run.variant, runs, 14);
    AssignColumn(&run.outcome, runs, 15);
    AssignColumn(&run.result, runs, 16);
    run.packageRelease = ColumnInt(runs, 17);
    AssignColumn(&run.runId, runs, 18);
    AssignColumn(&run.stationId, runs, 19);
    run.revision = Sql().column_int64(runs, 20);
    // The record is used again for the next row, so fn gets a reference that holds good only
    // during the call and has to copy what it wants to keep, as PendingRuns does.
    run.images.clear();
    // Takes images while they belong to this run and stops at the first of another, which waits
    // for its own run. A run without images does not enter the loop.
    while (imageRc == SQLITE_ROW && Sql().column_int64(images, 0) == run.id) {
      ImageRecord& image = run.images.emplace_back();
      AssignColumn(&image.image, images, 1);
      AssignColumn(&image.link, images, 2);
      image.total = ColumnInt(images, 3);
      image.sent = ColumnInt(images, 4);
      image.seconds = ColumnDouble(images, 5);
      AssignColumn(&image.result, images, 6);
      AssignColumn(&image.reason, images, 7);
      AssignColumn(&image.reasonRecipe, images, 8);
      imageRc = Sql().step(images);
    }
    // The images of this run are incomplete, so it is not handed on. rc is still SQLITE_ROW here,
    // which leads to the failure below.
    if (imageRc != SQLITE_ROW && imageRc != SQLITE_DONE) break;
    ++count;
    if (!fn(run) || (limit > 0 && count >= limit)) {
      // Stopping early is a success, so rc is set to what a full read would have ended with.
      rc = SQLITE_DONE;
      break;
    }
  }
  // After an early stop the image stream may still stand on a row, which is fine; any other code
  // than a row or the end is an error.
  if (rc != SQLITE_DONE || (imageRc != SQLITE_ROW && imageRc != SQLITE_DONE)) {
    ok = Fail(Failure::kRead, why);
    if (damaged_ && why) {
      // What came before the damage was handed on: say so.
      *why = Text::translate("History",
                             "history file %1 is damaged (%2): %3 runs could be read, the rest cannot")
                 .Arg({Text::Same(path_), Text::Same(Sql().errmsg(db_)), Text::Same(std::to_string(count))});
    }
  }
  // Comes after the messages above, which still read the error from the connection.
  Sql().finalize(runs);
  Sql().finalize(images);
  return ok;
}

}  // namespace history
