/*
 * Builds the record of one update run in memory and writes its new state to the history file at
 * each step. Begin opens a run, ImageStarted and ImageEnded follow its images, and End closes it;
 * their saves go through SaveNow, which opens the store when needed. Two helper threads do the
 * slow work: one hashes the package, the other syncs the log to disk and checks the file's
 * structure. They leave their results under hashMutex_ and syncMutex_ for a later save to pick up,
 * so run_, store_ and notices_ stay with the calling thread. A failed write becomes a notice and
 * stops recording until the next Begin.
 */
#include "history/run_recorder.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "history/station.h"
#include "platform/system_libraries.h"
#include "platform/unique.h"

namespace history {

using platform::Text;

namespace {

std::string HostName() {
  // Zeroed and one byte larger than gethostname may fill, so a cut-off name still ends in a null.
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return "";
  return buf;
}

// Falls back from the password database to USER and then to the bare uid, so the result is never
// empty.
std::string UserName() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[4096];
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
    return found->pw_name;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return std::to_string(::getuid());
}

}  // namespace

const char* ProgramVersion() { return ZENTRO_VERSION; }

// Reads the file in chunks and returns 64 lower-case hex digits, or "" with *why on failure or
// when *stop became true. An empty file is no failure: it yields the digest of zero bytes.
std::string Sha256OfFile(const std::string& path, const std::atomic<bool>* stop, platform::Text* why) {
  using platform::Text;
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (why) *why = Text::translate("History", "cannot open %1: %2").Arg({path, std::strerror(errno)});
    return "";
  }
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  Text loadWhy;
  const platform::CryptoLibrary* evp = platform::Crypto(&loadWhy);
  if (evp == nullptr) {
    if (why) *why = loadWhy;
    return "";
  }
  const Text noHash = Text::translate("History", "libcrypto computes no SHA-256");
  std::unique_ptr<EVP_MD_CTX, decltype(evp->MD_CTX_free)> ctx(evp->MD_CTX_new(), evp->MD_CTX_free);
  if (!ctx || evp->DigestInit_ex(ctx.get(), evp->sha256(), nullptr) != 1) {
    if (why) *why = noHash;
    return "";
  }
  constexpr std::size_t kChunk = 1 << 20;
  std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[kChunk]);
  for (;;) {
    // Tested once per chunk, so a stop waits for at most one read of 1 MiB and its hashing.
    if (stop && stop->load(std::memory_order_relaxed)) {
      if (why) *why = Text::Same("stopped");
      return "";
    }
    const ssize_t got = ::read(fd.get(), buf.get(), kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (why) *why = Text::translate("History", "cannot read %1: %2").Arg({path, std::strerror(errno)});
      return "";
    }
    if (got == 0) break;
    evp->DigestUpdate(ctx.get(), buf.get(), static_cast<std::size_t>(got));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (evp->DigestFinal_ex(ctx.get(), digest, &size) != 1) {
    if (why) *why = noHash;
    return "";
  }
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    const unsigned char b = digest[i];
    // High half first: a byte of 0x3f becomes "3f".
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

Recorder::Recorder(std::string source, std::string path)
    : source_(std::move(source)), path_(std::move(path)), host_(HostName()), user_(UserName()) {
  // A missing home is not reported here: pathWhy_ keeps the cause until the first save turns it
  // into a notice.
  if (path_.empty()) path_ = DefaultPath(&pathWhy_);
}

Recorder::~Recorder() {
  // Both threads use members of this object, so they are joined before any member is destroyed.
  StopHash();
  checkStop_ = true;  // a check under way ends at once
  {
    std::lock_guard<std::mutex> lock(syncMutex_);
    syncQuit_ = true;
  }
  syncWake_.notify_one();
  if (syncer_.joinable()) syncer_.join();  // the last sync asked for is done first
}

void Recorder::SyncInBackground() {
  {
    std::lock_guard<std::mutex> lock(syncMutex_);
    // A flag, not a count: requests made before the thread wakes merge into one sync, which covers
    // all their commits.
    syncWanted_ = true;
  }
  Wake();
}

void Recorder::CheckInBackground() {
  {
    std::lock_guard<std::mutex> lock(syncMutex_);
    checkWanted_ = true;
    // Drops a verdict not yet acted on, since it may concern a file that has been replaced.
    damageFound_ = false;
  }
  Wake();
}

// Starts the thread on first use; must be called without syncMutex_ held, and from the recording
// thread, as syncer_ itself has no lock.
void Recorder::Wake() {
  if (!syncer_.joinable()) {
    syncer_ = std::thread([this, wal = path_ + "-wal", folder = path_.substr(0, path_.rfind('/'))] {
      bool folderSynced = false;
      std::unique_lock<std::mutex> lock(syncMutex_);
      for (;;) {
        syncWake_.wait(lock, [this] { return syncWanted_ || checkWanted_ || syncQuit_; });
        if (syncWanted_) {
          // Cleared before the lock is released, so a request that arrives during the sync causes
          // another round instead of being lost.
          syncWanted_ = false;
          lock.unlock();
          // What the commits wrote to the log (and, once, the folder's entry
          // of a new file) reaches the disk.
          if (const platform::UniqueFd fd(::open(wal.c_str(), O_RDONLY | O_CLOEXEC)); fd)
            ::fdatasync(fd.get());
          if (!folderSynced) {
            if (const platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd)
              ::fsync(fd.get());
            folderSynced = true;
          }
          lock.lock();
          // Looks at the flags again before going on: a sync goes ahead of a waiting check, and is
          // still done when syncQuit_ is already set.
          continue;
        }
        if (syncQuit_) break;  // a check not yet begun is not needed any more
        checkWanted_ = false;
        checking_ = true;
        lock.unlock();
        CheckFile();
        lock.lock();
        checking_ = false;
        checkEnded_.notify_all();
      }
      // On quitting, a check that was never begun is withdrawn, so that WaitForCheck does not wait
      // for it.
      checkWanted_ = false;
      checkEnded_.notify_all();
    });
  }
  syncWake_.notify_one();
}

// Runs on the syncing thread with a Store of its own, because store_ belongs to the recording
// thread. A check that ends as kUnknown (out of time or stopped) counts as no damage.
void Recorder::CheckFile() {
  struct stat st {};
  // The inode is taken before the file is opened. If another process swaps the file in between,
  // the stored inode is the old one, and SetDamagedFileAside reopens the new file rather than
  // renaming it.
  if (::stat(path_.c_str(), &st) != 0) return;
  Store store;
  platform::Text why;
  bool damaged = false;
  if (!store.Open(path_, Store::Mode::kRead, &why)) {
    damaged = store.LastFailureWasDamage();
  } else {
    damaged = store.QuickCheck(kCheckBudgetMs, &checkStop_, &why) == Store::Check::kDamaged;
  }
  if (!damaged) return;
  std::lock_guard<std::mutex> lock(syncMutex_);
  damageFound_ = true;
  damagedInode_ = st.st_ino;
  damage_ = why;
}

// True when no check is waiting or running, even if none was ever asked for; false when ms ran
// out. It does not tell the verdict, which the next save acts on.
bool Recorder::WaitForCheck(int ms) {
  std::unique_lock<std::mutex> lock(syncMutex_);
  return checkEnded_.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return !checkWanted_ && !checking_; });
}

// Acts on the background check's verdict, on the recording thread. True means store_ now has
// another file open, so the caller must write the run as a new record. False means either no
// damage was found or the replacement failed; runFailed_ tells the two apart.
bool Recorder::SetDamagedFileAside() {
  platform::Text damage;
  ino_t inode = 0;
  {
    std::lock_guard<std::mutex> lock(syncMutex_);
    if (!damageFound_) return false;
    damageFound_ = false;
    damage = damage_;
    inode = damagedInode_;
  }
  notices_.push_back(damage);
  platform::Text why, notice;
  struct stat st {};
  bool ok;
  // The same inode means the damaged file is still in place; otherwise renaming would move away
  // the good file that another process has begun.
  if (::stat(path_.c_str(), &st) == 0 && st.st_ino == inode) {
    ok = store_.SetAside(&notice, &why);
  } else {
    // Another program set it aside already: the file there now.
    store_.Close();
    ok = store_.Open(path_, Store::Mode::kWrite, &why, &notice);
    if (ok) CheckInBackground();
  }
  if (!notice.empty()) notices_.push_back(notice);
  if (!ok) Problem(why);
  return ok;
}

// Must not be called with hashMutex_ held: the hashing thread takes it to store its result, and
// the join would never return. The flag is reset so that the next hash can run.
void Recorder::StopHash() {
  hashStop_ = true;
  if (hasher_.joinable()) hasher_.join();
  hashStop_ = false;
}

// Starts hashing the package unless path, size, modification time and inode equal those of the
// last one hashed, so that repeated runs with one package read it once.
void Recorder::StartHash(const std::string& packagePath) {
  FileKey key;
  struct stat st {};
  if (::stat(packagePath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    key.path = packagePath;
    key.size = st.st_size;
    // Whole nanoseconds: 5 s and 7 ns give 5000000007, so two writes within one second can still
    // differ.
    key.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    key.inode = st.st_ino;
  }
  run_.packageSize = key.size;
  if (key.path.empty()) return;  // no such file: nothing to hash
  if (key == hashKey_) return;   // known, or being computed
  StopHash();
  hashKey_ = key;
  {
    std::lock_guard<std::mutex> lock(hashMutex_);
    hashDone_ = false;
    hash_.clear();
    hashFailed_ = {};
  }
  hasher_ = std::thread([this, packagePath] {
    Text why;
    std::string hash = Sha256OfFile(packagePath, &hashStop_, &why);
    std::lock_guard<std::mutex> lock(hashMutex_);
    hash_ = hash;
    hashDone_ = !hash.empty();
    // A hash that was stopped is no failure to report.
    if (!hashDone_ && !hashStop_) hashFailed_ = why;
  });
}

// The pointer is good until run_.images next grows or is replaced.
ImageRecord* Recorder::FindImage(const std::string& image) {
  for (ImageRecord& r : run_.images)
    if (r.image == image) return &r;
  return nullptr;
}

// Gives up recording for this run: later saves return early until Begin clears runFailed_, and the
// closed store is then opened afresh.
void Recorder::Problem(const platform::Text& why) {
  notices_.push_back(why);
  runFailed_ = true;
  store_.Close();
}

void Recorder::Save(bool durable) {
  SaveNow();
  // The start and the end must survive a power loss: they reach the disk
  // on the syncing thread, so that the run does not wait for the disk.
  if (durable && !runFailed_) SyncInBackground();
}

// Writes run_ as it is now, first collecting what the helper threads have finished. Damage may
// show up in the background check or in the write itself; either way the file is set aside and the
// run is written to the new one.
void Recorder::SaveNow() {
  NoteCopies();
  if (runFailed_) return;
  if (path_.empty()) {
    Problem(pathWhy_);
    return;
  }
  // The hash is not waited for: a save takes it if it is done by then. The path comparison keeps
  // out the hash of another package.
  if (run_.packageSha256.empty() && !run_.package.empty()) {
    std::lock_guard<std::mutex> lock(hashMutex_);
    if (hashDone_ && hashKey_.path == run_.package) {
      run_.packageSha256 = hash_;
    } else if (!hashFailed_.empty() && hashKey_.path == run_.package && !hashNoted_) {
      notices_.push_back(
          Text::translate("History", "the package's SHA-256 is not recorded: %1").Arg({hashFailed_}));
      hashNoted_ = true;
    }
  }
  Text why, notice;
  if (!store_.IsOpen()) {
    const bool opened = store_.Open(path_, Store::Mode::kWrite, &why, &notice);
    if (!notice.empty()) notices_.push_back(notice);
    if (!opened) {
      Problem(why);
      return;
    }
    CheckInBackground();
  } else if (SetDamagedFileAside()) {
    run_.id = 0;  // written anew into the new file
  } else if (runFailed_) {
    return;
  }
  // Never asks for a durable commit here; Save leaves the disk sync to the other thread.
  if (store_.Save(&run_, false, &why)) return;
  if (store_.LastFailureWasDamage()) {
    // The file went bad under us: set it aside and write the run anew.
    notice = {};
    const bool aside = store_.SetAside(&notice, &why);
    if (!notice.empty()) notices_.push_back(notice);
    // The old id belongs to the file set aside; 0 makes the store insert a new record. There is
    // one retry, then the run's recording is given up.
    run_.id = 0;
    if (aside && store_.Save(&run_, false, &why)) return;
  }
  Problem(why);
}

void Recorder::Begin(int device, const std::string& packagePath, const std::string& variant) {
  // The fresh record has id 0, so the first save inserts it and later ones update it. signature_
  // and packageRelease_ live outside it and carry over from before Begin.
  run_ = RunRecord{};
  imageStart_.clear();
  runFailed_ = false;
  hashNoted_ = false;
  copyNoted_ = false;
  active_ = true;
  run_.started = UtcTextMs(std::chrono::system_clock::now());
  run_.runId = NewUuid();
  run_.host = host_;
  run_.user = user_;
  run_.programVersion = ProgramVersion();
  run_.source = source_;
  run_.device = device;
  run_.package = packagePath;
  run_.signature = signature_;
  run_.packageRelease = packageRelease_;
  run_.variant = variant;
  // Before the save, so that the first record already holds the package's size and, for an
  // unchanged package, its hash.
  StartHash(packagePath);
  for (const Text& problem : serverProblems_) notices_.push_back(problem);
  serverProblems_.clear();
  Save(true);
  // The runs that wait from before go now (not this one, under way).
  if (sender_) sender_->Copy(run_.id > 0 ? run_.id - 1 : 0);
}

// Kept for coming runs as well; during a run the record is also rewritten at once.
void Recorder::SetSignature(const Signature& signature) {
  signature_ = signature;
  if (!active_) return;
  run_.signature = signature;
  Save(false);
}

void Recorder::SetPackageRelease(std::int64_t release) {
  packageRelease_ = release;
  if (!active_) return;
  run_.packageRelease = release;
  Save(false);
}

// A second start of the same image reuses its record and clears the earlier attempt's figures. The
// result stays kInterrupted until ImageEnded, so a process killed in mid-transfer leaves that on
// file.
void Recorder::ImageStarted(const std::string& image, const std::string& link, std::int64_t total) {
  if (!active_) return;
  ImageRecord* r = FindImage(image);
  if (!r) {
    run_.images.push_back(ImageRecord{});
    r = &run_.images.back();
    r->image = image;
  }
  r->link = link;
  r->total = total;
  r->sent = -1;
  r->seconds = -1;
  r->result = kInterrupted;
  r->reason.clear();
  r->reasonRecipe.clear();
  imageStart_.resize(run_.images.size());
  // imageStart_ runs parallel to run_.images: the record's position in the vector is the index of
  // its start time.
  imageStart_[static_cast<std::size_t>(r - run_.images.data())] = std::chrono::steady_clock::now();
  Save(false);
}

void Recorder::ImageEnded(const std::string& image, bool passed, std::int64_t total, std::int64_t sent,
                          const Text& reason) {
  if (!active_) return;
  ImageRecord* r = FindImage(image);
  if (!r) return;
  const std::size_t index = static_cast<std::size_t>(r - run_.images.data());
  // A negative total means unknown and keeps the figure given at the start, whereas sent is
  // replaced even by -1.
  if (total >= 0) r->total = total;
  r->sent = sent;
  if (index < imageStart_.size()) {
    // Uses the steady clock, so a change of the system time during the transfer does not distort
    // the length.
    const auto elapsed = std::chrono::steady_clock::now() - imageStart_[index];
    r->seconds = std::chrono::duration<double>(elapsed).count();
  }
  r->result = passed ? kPassed : kFailed;
  r->reason = passed ? "" : reason.source;
  r->reasonRecipe = passed ? "" : reason.recipe;
  Save(false);
}

// Puts the images in the order of the verdicts and closes the run. If voice alone went to a link
// and the verdicts list map, then voice, the result is map with unknown figures, then voice with
// its own. Images without a verdict follow at the end. A second End is ignored.
void Recorder::End(const std::string& outcome, bool passed, const std::vector<Verdict>& images) {
  if (!active_) return;
  // The images in the run's order: those that went to a link keep their
  // figures, the others are added.
  std::vector<ImageRecord> ordered;
  for (const Verdict& v : images) {
    ImageRecord r;
    if (ImageRecord* known = FindImage(v.image)) r = *known;
    r.image = v.image;
    r.result = v.result;
    r.reason = v.reason.source;
    r.reasonRecipe = v.reason.recipe;
    ordered.push_back(std::move(r));
  }
  for (const ImageRecord& r : run_.images) {
    bool listed = false;
    for (const Verdict& v : images) listed = listed || v.image == r.image;
    if (!listed) ordered.push_back(r);
  }
  run_.images = std::move(ordered);
  run_.ended = UtcTextMs(std::chrono::system_clock::now());
  run_.outcome = outcome;
  run_.result = passed ? kPassed : kFailed;
  Save(true);
  // Cleared after the save, because NoteCopies reports nothing once the run is inactive.
  active_ = false;
  if (sender_) sender_->Copy(run_.id);
}

// The sender is not owned and must stay valid while runs are recorded; the problems become notices
// at the next Begin.
void Recorder::UseSender(Sender* sender, std::vector<Text> problems) {
  sender_ = sender;
  serverProblems_ = std::move(problems);
}

bool Recorder::WaitForCopies(int ms) { return !sender_ || sender_->WaitIdle(ms); }

// Adds at most one notice per run about a slow or failed copy. While a new attempt is under way,
// an earlier failure is not reported unless that attempt itself takes kSlowCopyNoteMs or longer.
void Recorder::NoteCopies() {
  if (!sender_ || copyNoted_ || !active_) return;
  const Sender::State state = sender_->Now();
  Text why;
  if (state.busy && state.busyForMs >= kSlowCopyNoteMs) {
    why = Text::translate("HistoryServer", "no answer from the history server for %1 s")
              .Arg({std::to_string(state.busyForMs / 1000)});
  } else if (state.failed && !state.busy) {
    why = state.why;
  } else {
    return;
  }
  notices_.push_back(Text::translate("HistoryServer", "the copy to the history server waits: %1").Arg({why}));
  copyNoted_ = true;
}

std::vector<platform::Text> Recorder::TakeNotices() {
  std::vector<platform::Text> out;
  // The swap empties notices_, so a notice is handed out once.
  out.swap(notices_);
  return out;
}

}  // namespace history
