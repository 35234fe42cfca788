/*
 * Runs a private PostgreSQL server as a child process, from making its cluster to shutting it
 * down. Start finds the program folder, prepares the data folder once per object (a copy of a
 * shared template, else a fresh initdb), spawns postgres and polls it until it answers. Programs
 * that must own the data go through Spawn, whose child gives up root before exec. The socket
 * folder and port set by Start are what Sql and Conninfo use to reach the server, so Start has to
 * succeed first. A positive pid_ marks a started server, which makes a second Start or Stop return
 * at once.
 */
#include "support/pg_server.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "support/run_program.h"

namespace testsupport {

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// In the child, before exec: the unprivileged user when root; the child
// ends when the test does (SIGQUIT: the server's immediate shutdown).
void BecomeOwner(pid_t parent, const std::string& log) {
  // postgres and initdb refuse to run as root, so the folders they use are given to the same two
  // ids with chown.
  if (::geteuid() == 0) {
    // Groups go first: after setuid the child would no longer have the right to change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
  }
  ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
  // The death signal is requested after the change of user, which would clear it. A parent that
  // died before the request sends nothing, so a changed parent id ends the child here.
  if (::getppid() != parent) ::_exit(126);
  // Opened after the change of user, so the log belongs to the server's user; appending keeps
  // initdb's output when postgres writes to the same file.
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
  }
  if (null >= 0) ::dup2(null, 0);
  ::setsid();
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
  // The pointers refer to the strings in args and are built before the fork. args[0] must be a
  // full path, because execve does not search PATH. A failed exec shows up as exit status 127 of
  // the child, not as a failed Spawn.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  BecomeOwner(parent, log);
  // A clean environment: nothing of the test's PG* settings.
  char lang[] = "LC_ALL=C";
  char path[] = "PATH=/usr/bin:/bin";
  char* env[] = {lang, path, nullptr};
  ::execve(argv[0], argv.data(), env);
  ::_exit(127);
}

}  // namespace

PgServer::~PgServer() { Stop(); }

std::string PgServer::BinFolder() {
  if (const char* folder = std::getenv("ZENTRO_TEST_PG_BINDIR"); folder && *folder) return folder;
  std::string best;
  int bestVersion = -1;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string name = e.path().filename().string();
    // Compared as numbers, so 16 beats 9, which text order would get wrong. A name that is not a
    // number counts as 0.
    const int version = std::atoi(name.c_str());
    if (version > bestVersion && std::filesystem::exists(e.path() / "bin/postgres")) {
      bestVersion = version;
      best = (e.path() / "bin").string();
    }
  }
  return best;
}

bool PgServer::Available(std::string* why) {
  const std::string folder = BinFolder();
  for (const char* program : {"initdb", "postgres", "pg_isready", "psql"}) {
    if (folder.empty() || ::access((folder + "/" + program).c_str(), X_OK) != 0) {
      if (why)
        *why = std::string("no PostgreSQL server programs (") + program + ") in /usr/lib/postgresql/*/bin";
      return false;
    }
  }
  return true;
}

bool PgServer::RunAsOwner(const std::vector<std::string>& args, int timeoutMs, std::string* error) {
  const pid_t pid = Spawn(args, log_);
  int status = 0;
  // status is looked at only once the fork and the wait have succeeded; a death by signal counts
  // as failure too.
  if (pid < 0 || !WaitForChild(pid, timeoutMs, &status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) *error = args[0] + " failed: " + Log();
    return false;
  }
  return true;
}

bool PgServer::MakeCluster(const std::string& bin, const std::string& data, std::string* error) {
  if (!RunAsOwner({bin + "/initdb", "-D", data, "-U", "zentro_admin", "-A", "trust", "-E", "UTF8",
                   "--locale=C", "--no-sync", "--no-instructions"},
                  120000, error))
    return false;
  // Replaces the rules initdb wrote. The first matching line wins, so the administrator's line
  // must stay above the one for all users.
  if (!WriteText(data + "/pg_hba.conf",
                 "local all zentro_admin trust\n"
                 "local all all scram-sha-256\n")) {
    if (error) *error = "cannot write pg_hba.conf";
    return false;
  }
  return true;
}

bool PgServer::CopyTemplate(const std::string& bin) {
#ifdef ZENTRO_PG_TEMPLATE_DIR
  const std::string folder = ZENTRO_PG_TEMPLATE_DIR;
  const std::string ready = folder + "/ready";
  {
    // One process makes it; the others wait for it (bounded by initdb's
    // own bound) under the lock.
    const int lock = ::open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The lock file lies beside the template folder, not in it, because the folder is removed and
    // replaced while the lock is held.
    if (lock < 0) return false;
    bool locked = false;
    // 1500 tries 100 ms apart make about 150 s, longer than the 120 s allowed to initdb.
    for (int i = 0; i < 1500 && !locked; ++i) {
      locked = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
      if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    bool ok = locked;
    // Made by the server programs in use (another version's cannot start).
    if (ok && ReadText(ready) != bin) {
      // Built under a temporary name, renamed, and marked ready last: an interrupted attempt
      // leaves no matching mark, and the next process starts over.
      const std::string temp = folder + ".tmp";
      std::error_code ec;
      std::filesystem::remove_all(temp, ec);
      std::filesystem::remove_all(folder, ec);
      ok = ::mkdir(temp.c_str(), 0700) == 0 &&
           (::geteuid() != 0 || ::chown(temp.c_str(), kNobody, kNogroup) == 0);
      std::string unused;
      ok = ok && MakeCluster(bin, temp + "/data", &unused) && ::rename(temp.c_str(), folder.c_str()) == 0 &&
           WriteText(ready, bin);
    }
    ::close(lock);
    if (!ok) return false;
  }
  // cp -a keeps the owner (the unprivileged user) and the modes.
  return RunProgram("/bin/cp", {"-a", folder + "/data", data_}, {}, 60000).status == 0;
#else
  (void)bin;
  return false;
#endif
}

bool PgServer::Start(std::string* error) {
  if (pid_ > 0) return true;
  const std::string bin = BinFolder();
  if (!Available(error)) return false;
  if (!made_) {
    if (dir_.path().empty()) {
      if (error) *error = "no temporary folder";
      return false;
    }
    data_ = dir_ / "data";
    socket_ = dir_.path();
    log_ = dir_ / "server.log";
    if (::geteuid() == 0 && ::chown(dir_.path().c_str(), kNobody, kNogroup) != 0) {
      if (error) *error = "cannot give the folder to nobody";
      return false;
    }
    // A port of our own is not needed on a private socket folder, but each
    // server takes the one its process id gives, should two share one.
    port_ = 20000 + static_cast<int>(::getpid() % 20000);
    // The cluster: a copy of the one made once for every test process of
    // the build (initdb takes seconds), or made here when there is none.
    if (!CopyTemplate(bin) && !MakeCluster(bin, data_, error)) return false;
    // Set only once the cluster exists, so a failed attempt is repeated, while a Start after Stop
    // reuses the data.
    made_ = true;
  }
  // The port is part of the socket's file name, so clients need it even without TCP. Process id
  // 45123 gives 20000 + 5123 = 25123.
  pid_ = Spawn({bin + "/postgres",
                "-D",
                data_,
                "-k",
                socket_,
                "-p",
                std::to_string(port_),
                "-c",
                "listen_addresses=",
                "-c",
                "fsync=off",
                "-c",
                "synchronous_commit=off",
                "-c",
                "full_page_writes=off",
                "-c",
                "max_connections=40",
                "-c",
                "shared_buffers=32MB",
                "-c",
                "unix_socket_permissions=0777"},
               log_);
  if (pid_ < 0) {
    if (error) *error = "cannot start postgres";
    return false;
  }
  // Ready when pg_isready says so (bounded).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // This call reaps a server that died early, so pid_ is cleared to keep Stop from signalling an
    // id that may be reused.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (error) *error = "postgres ended at its start: " + Log();
      return false;
    }
    const ProgramRun ready =
        RunProgram(bin + "/pg_isready", {"-q", "-h", socket_, "-p", std::to_string(port_)}, {}, 5000);
    if (ready.status == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (error) *error = "postgres did not take connections within 30 s: " + Log();
  Stop();
  return false;
}

void PgServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGINT);  // fast shutdown
  int status = 0;
  WaitForChild(pid_, 10000, &status);
  pid_ = -1;
}

std::string PgServer::Conninfo(const std::string& db, const std::string& user,
                               const std::string& password) const {
  std::string s = "host=" + socket_ + " port=" + std::to_string(port_) + " dbname=" + db + " user=" + user;
  if (!password.empty()) s += " password=" + password;
  return s;
}

bool PgServer::Sql(const std::string& sql, std::string* out, const std::string& db) const {
  // psql sends the whole string as one request, run as a single transaction unless it has its own
  // BEGIN and COMMIT; CREATE DATABASE therefore needs a call to itself.
  const ProgramRun run = RunProgram(BinFolder() + "/psql",
                                    {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", socket_, "-p",
                                     std::to_string(port_), "-U", "zentro_admin", "-d", db, "-c", sql},
                                    {"PGPASSWORD", "PGSERVICE", "PGOPTIONS", "LC_ALL=C"}, 60000);
  if (out) *out = run.status == 0 ? run.out : run.err;
  return run.status == 0;
}

std::string PgServer::Log() const { return ReadText(log_); }

PgServer* SharedPgServer(const std::vector<std::string>& setup, std::string* why) {
  static std::unique_ptr<PgServer> server;  // stopped when the program ends
  // Later calls get the same server, and their setup is ignored.
  if (server) return server.get();
  if (!PgServer::Available(why)) return nullptr;
  auto started = std::make_unique<PgServer>();
  if (!started->Start(why)) return nullptr;
  for (const std::string& sql : setup) {
    std::string out;
    if (!started->Sql(sql, &out)) {
      if (why) *why = sql + ": " + out;
      return nullptr;
    }
  }
  // Kept only after every setup statement has worked; on an earlier return the local owner stops
  // the server, and the next call begins afresh.
  server = std::move(started);
  return server.get();
}

}  // namespace testsupport
