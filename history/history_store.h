// The update history: one SQLite file per user that keeps a record of every
// update run (the window's, zentro-tool update's and each device of a
// station): when, by whom, which package, which images went over which link,
// how many bytes the device took and how the run ended.
//
// The file is $XDG_STATE_HOME/zentro/history.db (default
// ~/.local/state/zentro/history.db) in WAL mode, so that several zentro
// processes of one user (the window and a station) write to it at once:
// each write is one short transaction that waits up to kBusyTimeoutMs for
// the others. A table schema_version holds the layout's version, so that a
// later zentro can migrate the file.
//
// No GUI, no Qt: the update run records through history::Recorder
// (history/run_recorder.h); zentro-tool history and the window's 更新记录
// dialog read through Store::Query.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace history {

// The layout of the file this code writes (schema_version.version). A file
// of an older layout is brought up to it when it is opened for writing:
//   1 -> 2  runs.package_release (the release number of a verified package)
//   2 -> 3  run and station ids, copies to the history server, reasons'
//           recipes, times to the millisecond
constexpr int kSchemaVersion = 3;
// How long a write waits for another process's transaction.
constexpr int kBusyTimeoutMs = 1000;

// A run's and an image's result.
inline constexpr const char* kPassed = "passed";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kInterrupted = "interrupted";  // never completed (killed, power lost)

// A package signature as the run found it.
struct Signature {
  std::string state = "unsigned";  // "verified", "unsigned" or "refused"
  std::string keyId;               // "" when unsigned
  std::string trustedComment;
};

// One image of a run.
struct ImageRecord {
  std::string image;        // "voice", "map", "software"
  std::string link;         // "usb", "serial"; "" when the image never reached its link
  std::int64_t total = -1;  // bytes to send (USB: the payload after the header block); -1 unknown
  std::int64_t sent = -1;   // bytes the device took; -1 unknown
  double seconds = -1;      // length of the transfer; -1 unknown
  std::string result = kInterrupted;
  std::string reason;  // "" when passed
  // How the reason was made (platform::Text::recipe), so that it can be
  // shown in the reader's language; "" when not known.
  std::string reasonRecipe = {};
};

struct RunRecord {
  std::int64_t id = 0;  // 0 until first saved (on a history server: its number there)
  std::string started;  // UTC, to the millisecond: "2026-03-01T13:03:22.123Z"
  std::string ended;    // "" while the run has not ended
  std::string host;
  std::string user;
  std::string programVersion;
  std::string source;   // "window", "update", "station"
  int device = 0;       // a station's device number (1, 2, ...); 0 otherwise
  std::string package;  // path of the update package
  std::int64_t packageSize = -1;
  std::string packageSha256;  // lower-case hex; "" when not known
  Signature signature;
  std::string variant;  // "A".."H"
  // The release number the package's verified signature carries
  // ("release:N" in its trusted comment); -1 when unknown.
  std::int64_t packageRelease = -1;
  std::string outcome;  // docs/json-events.md's outcome values; "" while the run has not ended
  std::string result = kInterrupted;
  std::vector<ImageRecord> images;
  std::string runId = {};      // a UUID made when the run starts (made when first saved if "")
  std::string stationId = {};  // the station's UUID (this station's when first saved if "")
  std::int64_t revision = 0;   // how often the record was written (as read; counted by Save)
};

// Which runs a query returns: started at or after `since` and before
// `before` (UTC times as stored or as ParseUserTime gives them; "" for no
// bound), only those that did not pass, at most `limit` (0: all), only
// those of `station` (a station's id or its host name; "" for all).
struct Filter {
  std::string since;
  std::string before;
  bool notPassed = false;
  std::int64_t limit = 0;
  std::string station = {};
};

// The history file: $XDG_STATE_HOME/zentro/history.db when XDG_STATE_HOME
// is an absolute path, else $HOME/.local/state/zentro/history.db (HOME from
// the password database when unset). "" and *why when there is no home.
std::string DefaultPath(platform::Text* why = nullptr);
// The same with *why in the user's language.
std::string DefaultPath(std::string* why);

// A time to the second: "YYYY-MM-DDTHH:MM:SSZ" (UTC).
std::string UtcText(std::time_t t);
// A time as stored, to the millisecond: "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC).
std::string UtcTextMs(std::chrono::system_clock::time_point t);
// A time of either form in the stored form ("...:SSZ" gains ".000");
// anything else as it is.
std::string WithMilliseconds(const std::string& utc);
// A time of either form as seconds since 1970 and milliseconds; false for
// anything else.
bool ParseStoredTime(const std::string& utc, std::time_t* t, int* ms = nullptr);
// A date or time given by a user, as a UTC time as stored: "YYYY-MM-DD"
// (its midnight, UTC), or "YYYY-MM-DDTHH:MM[:SS]" (or with a space for the
// T) with an optional zone "Z", "+HH:MM", "-HHMM"... (UTC without one).
// *dateOnly tells whether it was a date. False for anything else.
bool ParseUserTime(const std::string& text, std::string* utc, bool* dateOnly = nullptr);
// t + seconds, for stored times; "" for a text that is no stored time.
std::string AddSeconds(const std::string& utc, long long seconds);

// One history file. A Store is used by one thread at a time (each thread
// or process that writes has its own).
class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  enum class Mode {
    kWrite,  // makes the folder (mode 0700) and the file when missing; sets a damaged file aside
    kRead,   // never changes anything; a missing file reads as an empty history
  };
  // Opens the file at path. False with *why (naming the file and the cause)
  // when it cannot be opened. In kWrite mode a damaged file is renamed to
  // path.damaged-<UTC time> (its -wal and -shm files with it), a new one is
  // started and *notice says so.
  bool Open(const std::string& path, Mode mode, platform::Text* why, platform::Text* notice = nullptr);
  // The same with *why and *notice in the user's language.
  bool Open(const std::string& path, Mode mode, std::string* why, std::string* notice = nullptr);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  // Writes the run and its images in one transaction: a new record when
  // run->id is 0 (and sets it), else that record's new state. durable: the
  // commit reaches the disk before Save returns (a power loss keeps it).
  bool Save(RunRecord* run, bool durable, platform::Text* why);
  // Writes new runs in one transaction (to fill a history at once).
  bool SaveAll(std::vector<RunRecord>* runs, platform::Text* why);
  bool SaveAll(std::vector<RunRecord>* runs, std::string* why);
  // True when the last failure was a damaged file (see SetAside).
  bool LastFailureWasDamage() const { return damaged_; }
  // Closes the file, renames it aside as Open does, and opens a new one.
  bool SetAside(platform::Text* notice, platform::Text* why);

  // How a check of the file's structure ended.
  enum class Check { kSound, kDamaged, kUnknown };
  // SQLite's quick_check of the open file (every page of every table and
  // index is read): kDamaged with *why naming the damage; kUnknown when it
  // took more than budgetMs, *stop became true, or it could not run.
  Check QuickCheck(int budgetMs, const std::atomic<bool>* stop, platform::Text* why);

  // For the history server (kWrite): the runs not yet copied as they are
  // now (written since they were last copied), with their images, oldest
  // first, those up to record upTo, at most limit.
  bool PendingRuns(std::int64_t upTo, int limit, std::vector<RunRecord>* runs, platform::Text* why);
  // The server has these runs (record, revision) now.
  bool MarkCopied(const std::vector<std::pair<std::int64_t, std::int64_t>>& copied, platform::Text* why);
  // How many runs wait to be copied (-1 when it cannot be read); the
  // highest record number (0 for none).
  std::int64_t CountPending(platform::Text* why);
  std::int64_t LastId(platform::Text* why);

  // The runs that match, newest first (by start, then by record), each
  // with its images, handed to fn in turn; fn returns false to stop.
  bool Query(const Filter& filter, const std::function<bool(const RunRecord&)>& fn, platform::Text* why);
  bool Query(const Filter& filter, const std::function<bool(const RunRecord&)>& fn, std::string* why);

  // The highest release number recorded for a package verified with the
  // signing key keyId (minisign's key id text) in a run that sent it: one
  // of its images passed. -1 in *release when there is none.
  bool HighestSentRelease(const std::string& keyId, std::int64_t* release, platform::Text* why);

 private:
  bool OpenOnce(Mode mode, platform::Text* why);
  enum class Failure { kOpen, kRead, kWrite };
  bool Fail(Failure what, platform::Text* why);
  bool Exec(const char* sql, platform::Text* why);
  bool Prepare(sqlite3_stmt** stmt, const char* sql, platform::Text* why);
  bool CreateOrCheckSchema(platform::Text* why);
  bool ReadVersion(int* version, platform::Text* why);
  // This station's id, for the runs written without one ("" when it cannot be had).
  const std::string& StationOfFile();
  bool SaveOne(RunRecord* run, platform::Text* why);
  // The runs of the where clause (binding ?1, ?2, ?3 from binds, "" for
  // none) in that order, with their images.
  bool Select(const std::string& where, const std::string& order, const std::vector<std::string>& binds,
              std::int64_t limit, const std::function<bool(const RunRecord&)>& fn, platform::Text* why);
  bool ReadInt(const char* sql, std::int64_t* value, platform::Text* why);
  void Finalize();

  std::string path_;
  Mode mode_ = Mode::kRead;
  sqlite3* db_ = nullptr;
  bool empty_ = false;  // kRead of a missing file
  bool damaged_ = false;
  int version_ = 0;  // the layout of the open file, once checked
  std::string station_;
  std::chrono::steady_clock::time_point busySince_;  // the busy handler's
  bool durable_ = false;                             // the connection's synchronous setting is FULL
  sqlite3_stmt* insertRun_ = nullptr;
  sqlite3_stmt* updateRun_ = nullptr;
  sqlite3_stmt* deleteImages_ = nullptr;
  sqlite3_stmt* insertImage_ = nullptr;
};

}  // namespace history
