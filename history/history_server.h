// A workshop's history across stations: the runs of each station's local
// history (history_store.h) copied to a PostgreSQL server, and read back
// from it.
//
// The server is set by a libpq connection string, the key history_server
// of the section [history] of zentro.conf (platform/settings_file.h), or
// the environment variable ZENTRO_HISTORY_SERVER, which wins. libpq is
// loaded at the first use (platform/system_libraries.h); without a setting
// nothing of this is used. Passwords follow libpq's ways (~/.pgpass,
// PGPASSFILE, the string itself); a password is never part of a text this
// module gives (each libpq message has it taken out).
//
// The tables are made on first contact (schema_version, runs, images; see
// docs/history.md), in one transaction under an advisory lock so that two
// stations that start at once make them once. A run is written by its
// run_id, so that a copy sent again after a lost answer changes nothing and
// a later state of the run (an interrupted run that completed) replaces the
// earlier: the server keeps a run's revision (how often the station wrote
// it) and takes only a newer one. Every statement binds its values.
//
// Every wait is bounded: the connection by its connect_timeout (5 s unless
// the string says otherwise), each answer by kAnswerTimeoutMs; and each
// wait ends at once when the stop descriptor given becomes readable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "platform/text.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace history {

// The environment variable that sets the history server (wins over the
// settings files).
inline constexpr const char* kServerVariable = "ZENTRO_HISTORY_SERVER";
// The layout of the server's tables this code writes.
constexpr int kServerSchemaVersion = 1;
// How long an answer of the server may take.
constexpr int kAnswerTimeoutMs = 30000;
// The connect_timeout when the connection string gives none.
constexpr int kDefaultConnectTimeoutS = 5;

struct ServerSetting {
  std::string conninfo;  // "" : no server set
  std::string origin;    // where it was set ("ZENTRO_HISTORY_SERVER", "/etc/zentro/zentro.conf:3")
  std::vector<platform::Text> problems;  // settings files skipped, a string libpq cannot read
  bool Set() const { return !conninfo.empty(); }
};
// The setting in force now (the environment first, then the user's and
// the system's zentro.conf). A string libpq cannot read is no setting, with
// a problem (which never shows the string).
ServerSetting HistoryServerSetting();

// text with every appearance of the connection string's password taken
// out; line breaks and tabs become spaces, the ends trimmed.
std::string ScrubbedMessage(const std::string& conninfo, const std::string& text);

// One connection to the history server, used by one thread.
class ServerConnection {
 public:
  explicit ServerConnection(std::string conninfo);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // Every wait ends at once when fd becomes readable (-1: none).
  void SetStopFd(int fd) { stopFd_ = fd; }
  // Connects (at most its connect_timeout) and checks the server's tables,
  // making them when makeTables and there are none. False with *why.
  bool Open(bool makeTables, platform::Text* why);
  bool IsOpen() const { return conn_ != nullptr; }
  // The open connection still works and the tables are of a layout this
  // code writes; false with *why (closed when the connection was lost).
  bool Check(platform::Text* why) { return Tables(true, why); }
  void Close();

  // Writes the runs (each with its images) in one statement: new runs are
  // added, runs the server has in an older revision replaced, the others
  // left as they are. False with *why (the connection is closed when it
  // was lost or timed out).
  bool CopyRuns(const std::vector<RunRecord>& runs, platform::Text* why);

  // The runs of the filter on the server, newest first, as Store::Query
  // gives them (id: the server's number of the record). Each handed on as
  // it comes, so that a long history is not held at once.
  bool Query(const Filter& filter, const std::function<bool(const RunRecord&)>& fn, platform::Text* why);

  // For tests and tools: one statement with text parameters; the rows of
  // its answer as texts ("" for NULL). False with *why.
  bool Exec(const std::string& sql, const std::vector<std::string>& params,
            std::vector<std::vector<std::string>>* rows, platform::Text* why);

 private:
  struct Result;
  // Sends sql (with params when hasParams, else as a script of statements)
  // and takes the answer: the last result, or null with *why.
  std::unique_ptr<Result> Run(const std::string& sql, const std::vector<const char*>* params,
                              platform::Text* why);
  // Run in two halves: the statement goes out; its answer is taken (a
  // statement may go out while the answer of the one before is handled).
  bool Send(const std::string& sql, const std::vector<const char*>* params, platform::Text* why,
            bool binary = false);
  std::unique_ptr<Result> Receive(platform::Text* why);
  // The next result of the statement under way (null after the last);
  // false with *why when the connection was lost or timed out.
  bool NextResult(PGresult** next, platform::Text* why);
  // A run of a listing's row.
  static void ReadRun(const Result& row, int i, RunRecord* run);
  platform::Text TimedOut(const platform::Text& waitWhy);
  // Waits until the socket is ready (read, or write when forWrite) or the
  // deadline; false with *why (the time is up, or a stop).
  bool WaitSocket(bool forWrite, std::int64_t deadlineMs, platform::Text* why);
  bool Tables(bool makeTables, platform::Text* why);
  platform::Text Lost(const platform::Text& what);
  std::string Scrub(const std::string& text) const;

  std::string conninfo_;
  PGconn* conn_ = nullptr;
  int stopFd_ = -1;
  int connectTimeoutS_ = kDefaultConnectTimeoutS;
  std::int64_t deadlineMs_ = 0;  // of the answer under way
  std::string password_;         // to take out of messages
};

}  // namespace history
