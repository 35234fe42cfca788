// A PostgreSQL server of a test's own (Debian's postgresql: initdb and
// postgres of /usr/lib/postgresql/N/bin, the newest, or of
// $ZENTRO_TEST_PG_BINDIR): a cluster in a private temporary folder, a Unix
// socket there and no TCP port, run by an unprivileged user when the test
// runs as root (nobody), as the test's child, which ends with the test even
// when the test is killed (the parent's death ends it too). One server per
// test binary is enough: start it once (SetUpTestSuite or on first use)
// and stop it at the end; the destructor stops it too. initdb runs once for
// the build (its cluster kept in build/tests/pg-template); each server
// starts from a copy of it.
//
// The cluster's superuser is zentro_admin, let in without a password over
// the socket; every other role logs in with its password (scram-sha-256).
// Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/files.h"

namespace testsupport {

class PgServer {
 public:
  PgServer() = default;
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // Whether a server can be had here (its programs are installed); the
  // reason when not.
  static bool Available(std::string* why);

  // Makes the cluster the first time, then starts the server and waits
  // (bounded) until it takes connections. False with *error.
  bool Start(std::string* error);
  // Ends it (fast shutdown; killed when it takes longer than 10 s).
  void Stop();
  bool Running() const { return pid_ > 0; }

  const std::string& SocketFolder() const { return socket_; }
  int Port() const { return port_; }
  // "host=<socket folder> port=<port> dbname=<db> user=<user>" and, when
  // given, "password=<password>".
  std::string Conninfo(const std::string& db, const std::string& user = "zentro_admin",
                       const std::string& password = "") const;
  // Runs sql with psql as zentro_admin on db (statements separated by ';',
  // stopping at the first error); *out: the rows, one a line, fields
  // separated by '|'. False with the error in *out.
  bool Sql(const std::string& sql, std::string* out = nullptr, const std::string& db = "postgres") const;
  // The server's log so far (for a failing test's message).
  std::string Log() const;

 private:
  static std::string BinFolder();
  // A new cluster in data by initdb; a copy of the build's template.
  bool MakeCluster(const std::string& bin, const std::string& data, std::string* error);
  bool CopyTemplate(const std::string& bin);
  // Runs program as the server's user, to its end (bounded).
  bool RunAsOwner(const std::vector<std::string>& args, int timeoutMs, std::string* error);

  TempDir dir_{"zentro-pg"};
  std::string data_, socket_, log_;
  int port_ = 5432;
  pid_t pid_ = -1;
  bool made_ = false;
};

// The server of a test binary, started by the first test that asks for it
// (setup: statements run then, one by one, as zentro_admin on the database
// postgres) and stopped when the binary ends. Null with *why when it cannot
// be had here (a test then skips) or did not start.
PgServer* SharedPgServer(const std::vector<std::string>& setup, std::string* why);

}  // namespace testsupport
