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
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace history {

// The layout of the file this code writes (schema_version.version).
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
  std::int64_t id = 0;  // 0 until first saved
  std::string started;  // UTC, "2026-03-01T13:03:22Z"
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
  std::string outcome;  // docs/json-events.md's outcome values; "" while the run has not ended
  std::string result = kInterrupted;
  std::vector<ImageRecord> images;
};

// Which runs a query returns: started at or after `since` and before
// `before` (UTC times as stored; "" for no bound), only those that did not
// pass, at most `limit` (0: all).
struct Filter {
  std::string since;
  std::string before;
  bool notPassed = false;
  std::int64_t limit = 0;
};

// The history file: $XDG_STATE_HOME/zentro/history.db when XDG_STATE_HOME
// is an absolute path, else $HOME/.local/state/zentro/history.db (HOME from
// the password database when unset). "" and *why when there is no home.
std::string DefaultPath(platform::Text* why = nullptr);
// The same with *why in the user's language.
std::string DefaultPath(std::string* why);

// A time as stored: "YYYY-MM-DDTHH:MM:SSZ" (UTC).
std::string UtcText(std::time_t t);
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

  // The runs that match, newest first (by start, then by record), each
  // with its images, handed to fn in turn; fn returns false to stop.
  bool Query(const Filter& filter, const std::function<bool(const RunRecord&)>& fn, platform::Text* why);
  bool Query(const Filter& filter, const std::function<bool(const RunRecord&)>& fn, std::string* why);

 private:
  bool OpenOnce(Mode mode, platform::Text* why);
  enum class Failure { kOpen, kRead, kWrite };
  bool Fail(Failure what, platform::Text* why);
  bool Exec(const char* sql, platform::Text* why);
  bool Prepare(sqlite3_stmt** stmt, const char* sql, platform::Text* why);
  bool CreateOrCheckSchema(platform::Text* why);
  bool ReadVersion(int* version, platform::Text* why);
  bool SaveOne(RunRecord* run, platform::Text* why);
  void Finalize();

  std::string path_;
  Mode mode_ = Mode::kRead;
  sqlite3* db_ = nullptr;
  bool empty_ = false;  // kRead of a missing file
  bool damaged_ = false;
  int version_ = kSchemaVersion;  // the layout of the open file
  bool durable_ = false;          // the connection's synchronous setting is FULL
  sqlite3_stmt* insertRun_ = nullptr;
  sqlite3_stmt* updateRun_ = nullptr;
  sqlite3_stmt* deleteImages_ = nullptr;
  sqlite3_stmt* insertImage_ = nullptr;
};

}  // namespace history
