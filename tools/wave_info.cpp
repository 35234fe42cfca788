/*
 * Finds the sample rate and the sample data of wave files by walking their RIFF chunks, and
 * decides whether a file may join the voice list. RateWalk and DataWalk read through a Source, so
 * the same walk serves bytes in memory and an open file. The public functions open the file, run a
 * walk and pass on its WaveError with the errno the Source kept. CheckWaveForList runs these
 * checks in a fixed order for one file, and WaveErrorText words a failure. WaveRateWarnings needs
 * no file, only the rates already read.
 */
#include "tools/wave_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/input_file.h"
#include "platform/text.h"
#include "platform/unique.h"
#include "tools/path_helpers.h"
#include "update/le32.h"

namespace {

// A marked message in the user's language with %1, %2 ... filled in.
std::string Say(const char* text, std::initializer_list<std::string_view> args) {
  return platform::Arg(platform::translate("WaveInfo", text), args);
}

// Opens a regular file for reading without blocking on a FIFO or device;
// -1 with *sysError set otherwise.
int OpenRegular(const std::string& path, struct stat* st, int* sysError) {
  const int fd = platform::OpenRegularFile(path, st);
  // errno is copied at once, before another call can change it.
  if (fd < 0) *sysError = errno;
  return fd;
}

// The bytes a walk reads: size is the length the file had when it was
// opened; Read fails when fewer bytes come (the file shrank) or on a read
// error (then sysError is set).
class Source {
 public:
  explicit Source(std::uint64_t length) : size(length) {}
  virtual ~Source() = default;
  virtual bool Read(std::uint64_t at, std::uint8_t* out, std::size_t n) = 0;
  const std::uint64_t size;
  // Stays 0 when a read merely meets the end of the data, which is how Lost tells a shrunken file
  // from a read error.
  int sysError = 0;
  // What a failed read means.
  WaveError Lost() const { return sysError != 0 ? WaveError::kFileError : WaveError::kChanged; }
};

class MemorySource : public Source {
 public:
  MemorySource(const std::uint8_t* data, std::size_t length) : Source(length), data_(data) {}
  bool Read(std::uint64_t at, std::uint8_t* out, std::size_t n) override {
    // Comparing n with what is left, instead of adding at + n, cannot overflow.
    if (at > size || n > size - at) return false;
    std::memcpy(out, data_ + at, n);
    return true;
  }

 private:
  const std::uint8_t* data_;
};

class FileSource : public Source {
 public:
  // The descriptor is only borrowed; the UniqueFd of the caller closes it and must outlive this
  // object.
  FileSource(int fd, std::uint64_t length) : Source(length), fd_(fd) {}
  bool Read(std::uint64_t at, std::uint8_t* out, std::size_t n) override {
    std::size_t got = 0;
    // pread may deliver less than asked, so the pieces are gathered until n bytes are there. An
    // interrupted call is repeated. A result of 0 means that the file now ends earlier than its
    // length at opening, and sysError is left alone for that case.
    while (got < n) {
      const ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) sysError = errno;
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  }

 private:
  int fd_;
};

// "RIFF" at 0 and "WAVE" at 8.
WaveError CheckRiff(Source& s) {
  // Files of 1 to 11 bytes end here as format errors; both walks deal with an empty file before
  // they call this.
  if (s.size < 12) return WaveError::kFormatError;
  std::uint8_t head[12];
  if (!s.Read(0, head, sizeof head)) return s.Lost();
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return WaveError::kFormatError;
  return WaveError::kNone;
}

// The offset after the chunk at o of the given size: its size as stored,
// then a zero pad byte after an odd size. False when that byte cannot be
// read. 64-bit offsets: a stored size near 4 GiB can neither wrap nor loop.
bool NextChunk(Source& s, std::uint64_t o, std::uint32_t chunkSize, std::uint64_t* next) {
  *next = o + 8 + chunkSize;
  // A chunk at 12 with size 5 ends at 25. If byte 25 is zero the next chunk starts at 26,
  // otherwise at 25. When the file ends exactly there, no pad byte is looked for.
  if ((chunkSize & 1) != 0 && *next < s.size) {
    std::uint8_t pad;
    if (!s.Read(*next, &pad, 1)) return false;
    if (pad == 0) ++*next;
  }
  return true;
}

WaveError RateWalk(Source& s, std::int32_t* rate) {
  *rate = -1;
  if (s.size < 1) return WaveError::kNone;
  if (const WaveError e = CheckRiff(s); e != WaveError::kNone) return e;
  std::uint64_t o = 12;
  std::uint8_t chunk[8];
  for (;;) {
    // NextChunk may return an offset far past the end, because this walk does not compare chunk
    // sizes with the file. This test catches that, and since each round moves on by at least 8
    // bytes, the loop must end.
    if (o + 8 > s.size) return WaveError::kFormatError;
    if (!s.Read(o, chunk, sizeof chunk)) return s.Lost();
    if (std::memcmp(chunk, "fmt ", 4) == 0) break;
    if (!NextChunk(s, o, update::GetLe32(chunk + 4), &o)) return s.Lost();
  }
  // The rate fills bytes 12 to 15 of the chunk, after the 8-byte chunk header, the format tag and
  // the channel count. With "fmt " at offset 12 it is read from offset 24.
  if (o + 16 > s.size) return WaveError::kFormatError;
  std::uint8_t value[4];
  if (!s.Read(o + 12, value, sizeof value)) return s.Lost();
  *rate = static_cast<std::int32_t>(update::GetLe32(value));
  return WaveError::kNone;
}

// *d is updated at each chunk, so after kCutShort it describes the chunk where the walk stopped,
// ready for WaveErrorText. A "fmt " chunk is not required here.
WaveError DataWalk(Source& s, WaveData* d) {
  d->fileSize = s.size;
  if (s.size < 1) return WaveError::kNone;
  if (const WaveError e = CheckRiff(s); e != WaveError::kNone) return e;
  std::uint64_t o = 12;
  std::uint8_t chunk[8];
  for (;;) {
    // o never exceeds the size: a chunk that claims too much has already ended the walk, and a pad
    // byte is skipped only when it lies inside the file.
    if (o == s.size) return WaveError::kNone;  // no data chunk
    d->offset = o;
    // In a file of 100 bytes with o = 96, held becomes 4 of the 8 header bytes. The empty chunk id
    // marks this case for WaveErrorText.
    if (o + 8 > s.size) {  // the file ends inside a chunk header
      d->chunk.clear();
      d->claimed = 8;
      d->held = s.size - o;
      return WaveError::kCutShort;
    }
    if (!s.Read(o, chunk, sizeof chunk)) return s.Lost();
    d->chunk.assign(reinterpret_cast<const char*>(chunk), 4);
    // The id is shown in a message, so unprintable bytes become question marks. The comparison
    // with "data" below uses the raw bytes.
    for (char& c : d->chunk)
      if (c < 0x20 || c > 0x7E) c = '?';
    d->claimed = update::GetLe32(chunk + 4);
    d->held = s.size - (o + 8);
    if (std::memcmp(chunk, "data", 4) == 0) {
      d->found = true;
      // Claiming exactly what is held is fine. With the data chunk at 36 in a file of 1044 bytes,
      // held is 1000: a claim of 1000 passes and 1001 is cut short. Chunks after the data are not
      // looked at.
      return d->claimed > d->held ? WaveError::kCutShort : WaveError::kNone;
    }
    // Needed before NextChunk, as it keeps o within the file and so keeps the subtraction for held
    // from wrapping. The cast below loses nothing, because claimed came from a 32-bit field.
    if (d->claimed > d->held) return WaveError::kCutShort;
    if (!NextChunk(s, o, static_cast<std::uint32_t>(d->claimed), &o)) return s.Lost();
  }
}

}  // namespace

WaveError WaveSampleRateOf(const std::uint8_t* data, std::size_t size, std::int32_t* rate) {
  MemorySource source(data, size);
  const WaveError e = RateWalk(source, rate);
  if (e != WaveError::kNone) *rate = -1;
  return e;
}

// Both output pointers may be null. An empty file returns -1 with kNone, so a caller must look at
// *error to tell it from a failure.
std::int32_t GetWaveSampleRate(const std::string& path, WaveError* error, int* sysError) {
  WaveError e = WaveError::kNone;
  int sys = 0;
  std::int32_t rate = -1;
  struct stat st;
  const platform::UniqueFd fd(OpenRegular(path, &st, &sys));
  if (!fd) {
    e = WaveError::kFileError;
  } else {
    FileSource source(fd.get(), static_cast<std::uint64_t>(st.st_size));
    e = RateWalk(source, &rate);
    sys = source.sysError;
  }
  if (e != WaveError::kNone) rate = -1;
  if (error) *error = e;
  if (sysError) *sysError = sys;
  return rate;
}

WaveError WaveDataOf(const std::uint8_t* data, std::size_t size, WaveData* info) {
  *info = WaveData{};
  MemorySource source(data, size);
  return DataWalk(source, info);
}

WaveError CheckWaveData(const std::string& path, WaveData* info, int* sysError) {
  *info = WaveData{};
  int sys = 0;
  struct stat st;
  const platform::UniqueFd fd(OpenRegular(path, &st, &sys));
  WaveError e = WaveError::kFileError;
  if (fd) {
    FileSource source(fd.get(), static_cast<std::uint64_t>(st.st_size));
    e = DataWalk(source, info);
    sys = source.sysError;
    // These come from the stat data taken at opening, not after the walk, so a write during the
    // walk shows up as a difference in a later SameFileAs. They are filled even when the walk
    // failed, but stay zero when the file could not be opened.
    info->device = static_cast<std::uint64_t>(st.st_dev);
    info->inode = static_cast<std::uint64_t>(st.st_ino);
    info->modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  if (sysError) *sysError = sys;
  return e;
}

WaveError ReadWaveChannels(const std::string& path, int* channels, int* sysError) {
  *channels = 0;
  int sys = 0;
  struct stat st;
  const platform::UniqueFd fd(OpenRegular(path, &st, &sys));
  if (!fd) {
    if (sysError) *sysError = sys;
    return WaveError::kFileError;
  }
  // Zeroed so that bytes missing from a short file count as zero.
  std::uint8_t header[44] = {};
  std::size_t have = 0;
  // The three pieces add up to 44 bytes, and the count at 22 and 23 lies in the second. The place
  // is fixed; unlike the rate, it is not looked up through the chunks.
  for (std::size_t piece : {12, 24, 8}) {
    std::size_t got = 0;
    while (got < piece) {
      const ssize_t n = ::read(fd.get(), header + have + got, piece - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (sysError) *sysError = errno;
        return WaveError::kFileError;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    have += got;
    // A short piece means the end of the file, which is not an error here; the count is taken from
    // what has arrived.
    if (got < piece) break;  // the file ends here
  }
  *channels = header[22] | (header[23] << 8);
  return WaveError::kNone;
}

std::string WaveErrorText(const std::string& path, WaveError error, int sysError, const WaveData* data) {
  if (error == WaveError::kFormatError)
    return Say(QT_TRANSLATE_NOOP("WaveInfo",
                                 "%1\nUnexpected file format: not a RIFF/WAVE file with a \"fmt \" chunk."),
               {path});
  if (error == WaveError::kChanged)
    return Say(QT_TRANSLATE_NOOP("WaveInfo", "%1\nThe file became shorter while it was read."), {path});
  // The lengths can be named only when the caller passes the WaveData of the failed walk. Three
  // cases follow: the data chunk itself, a chunk header cut off (empty id), and an earlier chunk.
  if (error == WaveError::kCutShort && data) {
    const std::string claimed = std::to_string(data->claimed), held = std::to_string(data->held);
    if (data->found)
      return Say(QT_TRANSLATE_NOOP(
                     "WaveInfo",
                     "%1\nThe file is cut short: its data chunk claims %2 bytes of samples, but the file "
                     "holds only %3."),
                 {path, claimed, held});
    // For a file of 100 bytes whose last chunk header starts at 96, the text says that it ends 4
    // bytes into the header at byte 96.
    if (data->chunk.empty())
      return Say(
          QT_TRANSLATE_NOOP("WaveInfo",
                            "%1\nThe file is cut short: it ends %2 bytes into the chunk header at byte %3."),
          {path, held, std::to_string(data->offset)});
    return Say(QT_TRANSLATE_NOOP(
                   "WaveInfo",
                   "%1\nThe file is cut short: its \"%2\" chunk claims %3 bytes, but the file holds only "
                   "%4 of them."),
               {path, data->chunk, claimed, held});
  }
  if (error == WaveError::kCutShort)
    return Say(QT_TRANSLATE_NOOP("WaveInfo", "%1\nThe file is cut short."), {path});
  // The system's reason is added only when there is one.
  if (sysError != 0)
    return Say(QT_TRANSLATE_NOOP("WaveInfo", "%1\nThe file could not be opened or read (%2)."),
               {path, std::strerror(sysError)});
  return Say(QT_TRANSLATE_NOOP("WaveInfo", "%1\nThe file could not be opened or read."), {path});
}

std::string StereoRefusalText(const std::string& path) {
  return GetPathFileName(path) + " : Stereo File is not supported.\nUse mono wave file.";
}

CWaveInfo::CWaveInfo(const std::string& path) : m_strPath(path), m_strName(GetPathFileName(path)) {}

CWaveInfo::~CWaveInfo() = default;

// The path and name are replaced even when loading fails, while m_nFs changes only on success. An
// empty file counts as a success and sets m_nFs to -1.
bool CWaveInfo::Load(const std::string& path, WaveError* error, int* sysError) {
  m_strPath = path;
  m_strName = GetPathFileName(path);
  if (error) *error = WaveError::kNone;
  // A missing file returns false with *error at kNone and *sysError unchanged, so the return value
  // alone reveals it.
  if (!PathExists(path)) return false;
  WaveError e = WaveError::kNone;
  const std::int32_t rate = GetWaveSampleRate(path, &e, sysError);
  if (error) *error = e;
  if (e != WaveError::kNone) return false;
  m_nFs = rate;
  return true;
}

// *row is written only after every check has passed, and *message only when the file is refused.
WaveAdd CheckWaveForList(CWaveInfo& info, const std::string& path, WaveRow* row, std::string* message) {
  WaveError e = WaveError::kNone;
  int sys = 0;
  // The return value is not used: a missing file leaves e at kNone here and is reported by
  // ReadWaveChannels, whose open then fails with kFileError.
  info.Load(path, &e, &sys);
  if (e != WaveError::kNone) {
    *message = WaveErrorText(path, e, sys);
    return WaveAdd::kError;
  }
  int channels = 0;
  e = ReadWaveChannels(path, &channels, &sys);
  if (e != WaveError::kNone) {
    *message = WaveErrorText(path, e, sys);
    return WaveAdd::kError;
  }
  if (IsRefusedChannelCount(channels)) {
    *message = StereoRefusalText(path);
    return WaveAdd::kStereo;
  }
  // The rate again, as the list shows it: the file may have changed.
  const std::int32_t rate = GetWaveSampleRate(path, &e, &sys);
  if (e != WaveError::kNone) {
    *message = WaveErrorText(path, e, sys);
    return WaveAdd::kError;
  }
  info.m_nFs = rate;
  // Every sample the data chunk claims must be in the file.
  WaveData data;
  // The result goes to WaveErrorText too, so that a cut file is reported with its claimed and held
  // lengths.
  e = CheckWaveData(path, &data, &sys);
  if (e != WaveError::kNone) {
    *message = WaveErrorText(path, e, sys, &data);
    return WaveAdd::kError;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *message = WaveErrorText(path, WaveError::kFileError, errno);
    return WaveAdd::kError;
  }
  row->name = info.m_strName;
  row->rate = info.m_nFs;
  // Load does not touch the bits, so an info reused for several files gives each row the same
  // value.
  row->nbit = info.m_nNbit;
  row->size = static_cast<std::uint64_t>(st.st_size);
  row->path = path;
  return WaveAdd::kAdded;
}

std::vector<std::string> WaveRateWarnings(const std::vector<std::string>& paths,
                                          const std::vector<std::int32_t>& rates) {
  std::vector<std::string> warnings;
  // Surplus entries of the longer list are ignored, so each index below is valid in both.
  const std::size_t n = std::min(paths.size(), rates.size());
  if (n == 0) return warnings;
  // The rate most files have; of equally many, the one that comes first.
  std::map<std::int32_t, std::size_t> count;
  for (std::size_t i = 0; i < n; ++i) ++count[rates[i]];
  std::int32_t common = rates[0];
  // Only a strictly higher count replaces the choice, which keeps the earlier rate on a tie. For
  // 8000, 16000, 16000, 8000 the common rate stays 8000 and both 16000 Hz files get a warning.
  for (std::size_t i = 0; i < n; ++i)
    if (count[rates[i]] > count[common]) common = rates[i];
  for (std::size_t i = 0; i < n; ++i) {
    if (rates[i] == common) continue;
    warnings.push_back(platform::Arg(
        platform::translate("WaveInfo", "%1 is sampled at %2 Hz, while most of the list is at %3 Hz."),
        {paths[i], std::to_string(rates[i]), std::to_string(common)}));
  }
  // Separate from the warnings above: a list entirely at 16000 Hz has no odd file out but still
  // gets this one line.
  if (common != kDeviceWaveRate) {
    // A single file is named by its path, several are only counted. The search ends because common
    // was taken from rates.
    if (count[common] == 1) {
      std::size_t i = 0;
      while (rates[i] != common) ++i;
      warnings.push_back(
          platform::Arg(platform::translate("WaveInfo", "%1 is sampled at %2 Hz; the device plays %3 Hz."),
                        {paths[i], std::to_string(common), std::to_string(kDeviceWaveRate)}));
    } else {
      warnings.push_back(platform::Arg(
          platform::translate("WaveInfo", "%1 wave files are sampled at %2 Hz; the device plays %3 Hz."),
          {std::to_string(count[common]), std::to_string(common), std::to_string(kDeviceWaveRate)}));
    }
  }
  return warnings;
}
