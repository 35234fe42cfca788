// The record of update runs in the history, as they happen. A front end
// (the window, zentro-tool update, a station) owns one Recorder and hands
// it to the update run, which calls it at the run's start, around each
// image's transfer and at its end. Each call writes the run's whole state
// at once, so that the record is there before the first byte goes to the
// device, and a run that is killed or loses power stays "interrupted".
//
// The writes themselves do not wait for the disk. The start and the end of
// a run are flushed to it at once on a thread of the recorder's own (a
// flush takes milliseconds when the disk is busy), so that they survive a
// power loss without the run waiting; the start is on the disk long before
// the first byte goes to the device, which follows the unpacking and the
// run's fixed waits.
//
// Recording never stops or fails a run: when the history cannot be written
// (damaged, locked beyond the busy time-out, read-only, disk full) the
// recorder keeps going without it for the rest of that run, and says why
// through TakeNotices, which the run turns into a note. A damaged file is
// set aside and a new one started (also a notice); the run is recorded in
// the new one. Damage that writes do not run into (pages the appends never
// touch) is found by a check of the whole file (SQLite's quick_check) on
// the recorder's thread when the file is opened; the first write after
// the check found it sets the file aside.
//
// The package's SHA-256 is computed on a thread of the recorder's own from
// the run's start on, while the run unpacks and waits, and goes into the
// record with the first write after it is known; a recorder that sees the
// same package file again (a station's next device) reuses it. A run that
// ends before the hash is known (it ended within the first moments, before
// any image) keeps no hash. A hash that cannot be computed (libcrypto not
// loadable, the package unreadable) is a notice, once in each run.
//
// With a history server set, the recorder hands each run to a sender
// (server_sender.h; UseSender): at the start of a run the runs that wait
// from before (and a first contact with the server), at its end the run
// itself. When the copies do not get through, the run says so once, with
// why (TakeNotices); the run never waits for them.
//
// All calls on one thread (the run's).
#pragma once

#include <sys/types.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/history_store.h"
#include "history/server_sender.h"

namespace history {

// The SHA-256 of a file as lower-case hex; "" and *why when it cannot be
// read, or when *stop became true meanwhile.
std::string Sha256OfFile(const std::string& path, const std::atomic<bool>* stop = nullptr,
                         platform::Text* why = nullptr);

// How long the check of a history file's structure may take on the
// recorder's thread (a history of 100,000 runs takes about 0.2 s); a
// longer one is given up, the file taken as sound.
constexpr int kCheckBudgetMs = 10000;

// A copy that has not been answered for this long is said to wait.
constexpr int kSlowCopyNoteMs = 3000;

// The program version that runs are recorded with ("1.0").
const char* ProgramVersion();

class Recorder {
 public:
  // source: "window", "update" or "station"; path: the history file ("":
  // DefaultPath(), looked up now).
  explicit Recorder(std::string source, std::string path = "");
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // A run begins: its record is written at once, result "interrupted".
  // device: a station's device number, 0 otherwise; variant "A".."H".
  void Begin(int device, const std::string& packagePath, const std::string& variant);
  // The package's signature as the unpacking found it; it holds for this
  // run and the following ones of this recorder (a station unpacks once).
  void SetSignature(const Signature& signature);
  // The package's release number as its verified signature gives it (-1
  // unknown); like the signature, it holds for the following runs too.
  void SetPackageRelease(std::int64_t release);
  // An image begins to go to the device over link ("usb", "serial", as in the JSON events); total:
  // its bytes to send (-1 unknown).
  void ImageStarted(const std::string& image, const std::string& link, std::int64_t total);
  // Its transfer has ended: the bytes the device took (-1 unknown), and
  // why it failed.
  void ImageEnded(const std::string& image, bool passed, std::int64_t total, std::int64_t sent,
                  const platform::Text& reason);
  // How each selected image ended, in the run's order (also those that
  // never reached a link).
  struct Verdict {
    std::string image;
    std::string result;  // kPassed or kFailed
    platform::Text reason;
  };
  // The run has ended: its outcome (docs/json-events.md) and whether it
  // passed.
  void End(const std::string& outcome, bool passed, const std::vector<Verdict>& images);

  // Copies the runs to the history server through sender (null: none;
  // it outlives the recorder's use of it). problems: what was wrong with
  // the setting, said with the next run.
  void UseSender(Sender* sender, std::vector<platform::Text> problems = {});
  // Waits up to ms for the copy of the runs recorded so far (for a program
  // that ends after its run); false when it did not end in time.
  bool WaitForCopies(int ms);

  // What went wrong with the history since the last call, each a line that
  // names the file and the cause.
  std::vector<platform::Text> TakeNotices();

  // The run as recorded (or as it would have been).
  const RunRecord& Current() const { return run_; }
  bool Active() const { return active_; }
  const std::string& Path() const { return path_; }
  // For tests: waits up to ms for the check of the file opened last to
  // end; true when it has.
  bool WaitForCheck(int ms);

 private:
  // Writes the run's state; durable: it is to reach the disk as well.
  void Save(bool durable);
  void SaveNow();
  // Wakes the recorder's thread (started on first use) to flush the
  // history's log to the disk, or to check the file.
  void SyncInBackground();
  void CheckInBackground();
  void Wake();
  void CheckFile();
  // The file the check found damaged is set aside (or, when another
  // program did so meanwhile, the new file opened); false when it was not.
  bool SetDamagedFileAside();
  void Problem(const platform::Text& why);
  // Once a run: the copies wait (the last one failed, or the server has
  // not answered for a while).
  void NoteCopies();
  void StartHash(const std::string& packagePath);
  void StopHash();
  ImageRecord* FindImage(const std::string& image);

  std::string source_;
  std::string path_;
  platform::Text pathWhy_;  // why there is no path
  std::string host_;
  std::string user_;
  Store store_;
  RunRecord run_;
  Signature signature_;
  std::int64_t packageRelease_ = -1;
  bool active_ = false;
  bool runFailed_ = false;  // this run is no longer written
  std::vector<platform::Text> notices_;
  std::vector<std::chrono::steady_clock::time_point> imageStart_;  // by index in run_.images
  Sender* sender_ = nullptr;
  std::vector<platform::Text> serverProblems_;
  bool copyNoted_ = false;  // this run said that the copies wait

  // The package hash: the file it is for (path, size, change time,
  // inode) and, once known, the hash.
  struct FileKey {
    std::string path;
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0;
    ino_t inode = 0;
    bool operator==(const FileKey&) const = default;
  };
  FileKey hashKey_;
  std::thread hasher_;
  std::atomic<bool> hashStop_{false};
  std::mutex hashMutex_;
  bool hashDone_ = false;      // guarded by hashMutex_
  std::string hash_;           // guarded by hashMutex_
  platform::Text hashFailed_;  // why there is none; guarded by hashMutex_
  bool hashNoted_ = false;     // this run said so

  // The recorder's thread: flushes the history's log to the disk, and
  // checks the file, when asked.
  std::thread syncer_;
  std::mutex syncMutex_;
  std::condition_variable syncWake_;
  bool syncWanted_ = false;   // guarded by syncMutex_
  bool checkWanted_ = false;  // guarded by syncMutex_
  bool checking_ = false;     // guarded by syncMutex_
  bool syncQuit_ = false;     // guarded by syncMutex_
  std::atomic<bool> checkStop_{false};
  std::condition_variable checkEnded_;
  // What the check found: the file (its inode) and why.
  bool damageFound_ = false;  // guarded by syncMutex_
  ino_t damagedInode_ = 0;    // guarded by syncMutex_
  platform::Text damage_;     // guarded by syncMutex_
};

}  // namespace history
