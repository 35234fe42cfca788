// The update package qdpk.dll: exactly three members (the download images
// "edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"), each scrambled with
// a 16-byte key, behind a 96-byte directory of three 32-byte slots
// (28 name bytes, then the little-endian 32-bit size). Also the temporary
// folder of an update run and its clean-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/unique.h"

namespace update {

constexpr int kPackageMembers = 3;
constexpr int kSlotSize = 32;
constexpr int kSlotNameSize = 28;
constexpr int kDirectorySize = kPackageMembers * kSlotSize;  // 96
constexpr int kUnpackBlockSize = 16;

constexpr const char* kPackageFileName = "qdpk.dll";
constexpr const char* kVoiceImageName = "edogvoice.hdr";
constexpr const char* kMapImageName = "edogmap.hdr";
constexpr const char* kSoftwareImageName = "edogsoftware.hdr";

// True when an entry of that name exists.
bool FileExists(const std::string& name);

// Makes a new, empty, private folder (mode 0700, name chosen by mkdtemp)
// under the folder that $TMP names when it exists, else $TMPDIR when it
// exists, else /tmp. Returns its path, or "" when it cannot be made (then
// *error, when given, says where and why).
//
// The folder made last is also recorded for the signal clean-up below,
// until a TempFolder that holds it is removed.
std::string MakeTempFolder(platform::Text* error = nullptr);

// The temporary folder of an update run, owned: Remove, and the
// destructor, delete the files handed to Own and then the folder (only
// when it is empty by then; failures are ignored). Until then the signal
// clean-up below removes it with everything in it.
//
// Its name is kRunFolderPrefix and six letters or digits, and the run holds a lock on it
// (flock) from before it has that name until Remove, so that a run that
// was killed (SIGKILL, a power cut) leaves a folder no process holds:
// Make first removes those (RemoveStaleTempFolders).
class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder() { Remove(); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Removes the folders of runs that are gone, then makes a new folder
  // where MakeTempFolder does (removing the one held before). False with
  // *error set when it cannot be made.
  bool Make(platform::Text* error = nullptr);
  // Its path; "" while none is held.
  const std::string& Path() const { return path_; }
  // Files (full paths) that Remove deletes.
  void Own(const std::vector<std::string>& files);
  // Deletes the files, then the folder; afterwards none is held.
  void Remove();

 private:
  std::string path_;
  std::vector<std::string> files_;
  platform::UniqueFd lock_;  // the folder, locked while this run lives
};

// The start of the name of an update run's temporary folder, which six
// letters or digits end.
constexpr const char* kRunFolderPrefix = "zentro-update-";

// Removes, in base, the temporary folders of update runs that are gone:
// folders (not links) named kRunFolderPrefix and six letters or digits, of
// this user, that no process holds locked, with the files in them. A
// folder of a live run, another user's, and anything else stay.
void RemoveStaleTempFolders(const std::string& base);

// From now on SIGINT, SIGTERM and SIGHUP first remove the recorded
// temporary folder with everything in it (and whatever else is registered
// for removal, see update/signal_cleanup.h) and then end the program as the
// signal would have (a signal the program ignores stays ignored). The same
// as RemoveOnEndingSignals.
void RemoveTempFolderOnSignals();

// A slot name is a plain file name: not empty, not "." or "..", without
// '/', '\\' or a control character (below 0x20, or 0x7F).
bool IsPlainMemberName(std::string_view name);

// What the unpacking does with a member name that already exists in the
// folder. It never writes through an existing entry (a hard link, a
// symbolic link, a FIFO or a device planted there keeps its target):
//   kReplace  the whole member is renamed over the entry (what the update
//             run needs: a package may name a member twice, and the later
//             one wins);
//   kRefuse   fails instead.
enum class ExistingMember { kReplace, kRefuse };

struct UnpackDetail {
  ExistingMember existing = ExistingMember::kReplace;  // in
  platform::Text why;                                  // out: a one-line reason on failure
  bool folderFault = false;  // out: the folder could not be written (not the package's fault)
  // out: the full path of every member file put in place, in writing
  // order (those put in place before a failure too).
  std::vector<std::string> files;
};

// Writes the three members of the package into folder, each under the name
// its slot holds, decoded with key (data byte j XOR key[j mod 16]). The
// member data is taken in 16-byte blocks, so a member file holds its size
// rounded up to 16 bytes (16 for size 0), the extra bytes decoded from the
// bytes that follow it; only at the end of the package may it be shorter.
// Returns 1 when all three were written, 0 otherwise: a package that cannot
// be opened, a short directory, a name that is not a plain file name, a
// member file that cannot be created (see ExistingMember; the first form
// replaces), a package that ends before a member's size is reached, a
// failed read or write, an empty folder path. Each member is written under
// a temporary name in the folder and renamed to its own name only when
// whole; the temporary file of a member that fails is removed (so is one
// an ending signal finds, see update/signal_cleanup.h). Members put in
// place before a failure stay (and are in detail->files); an ending signal
// removes them too, until all three are in place. A member that would
// replace the package or its signature file (kReplace) is refused before
// anything is written. When why is given, it gets a one-line reason on
// failure.
int UnpackUpdatePackage(const std::string& packagePath, const std::uint8_t* key, const std::string& folder,
                        platform::Text* why = nullptr);
int UnpackUpdatePackage(const std::string& packagePath, const std::uint8_t* key, const std::string& folder,
                        UnpackDetail* detail);
// The same from a package that is already open (read with pread from
// offset 0; the descriptor stays open): the bytes whose signature was
// checked (update::CheckedPackage). packagePath names it in the reasons.
int UnpackUpdatePackage(int packageFd, const std::string& packagePath, const std::uint8_t* key,
                        const std::string& folder, UnpackDetail* detail);

// A member name as error texts show it: bytes below 0x20, 0x7F and bytes
// from 0x80 up as \xNN.
std::string EscapedName(std::string_view name);

// One member to pack: the name stored in its slot, and its bytes, taken
// from sourcePath when that is not empty, else from data.
struct PackageMember {
  std::string name;
  std::string sourcePath;
  std::vector<std::uint8_t> data;
};

// The inverse of UnpackUpdatePackage: writes a package of exactly three
// members, in the order given, scrambled with key. Each name must be a
// plain member name of at most 28 bytes, the names distinct, each size
// below 4 GiB. The package appears under outPath only when complete, and
// never replaces a member's file or a file of alsoRead (other files the
// caller read, such as its variant keys). Returns false with *error set on
// failure (in the user's language).
bool PackUpdatePackage(const std::string& outPath, const std::vector<PackageMember>& members,
                       const std::uint8_t* key, std::string* error,
                       const std::vector<std::string>& alsoRead = {});

}  // namespace update
