#include "tools/wave_info.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/input_file.h"
#include "tools/path_helpers.h"
#include "update/le32.h"

namespace {

// Opens a regular file for reading without blocking on a FIFO or device;
// -1 with *sysError set otherwise.
int OpenRegular(const std::string& path, struct stat* st, int* sysError) {
  const int fd = platform::OpenRegularFile(path, st);
  if (fd < 0) *sysError = errno;
  return fd;
}

}  // namespace

WaveError WaveSampleRateOf(const std::uint8_t* data, std::size_t size, std::int32_t* rate) {
  *rate = -1;
  if (size < 1) return WaveError::kNone;
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return WaveError::kFormatError;
  // 64-bit offsets: a stored size near 4 GiB can neither wrap nor loop.
  const std::uint64_t end = size;
  std::uint64_t o = 12;
  for (;;) {
    if (o + 8 > end) return WaveError::kFormatError;
    if (std::memcmp(data + o, "fmt ", 4) == 0) break;
    o += 8 + static_cast<std::uint64_t>(update::GetLe32(data + o + 4));
  }
  if (o + 16 > end) return WaveError::kFormatError;
  *rate = static_cast<std::int32_t>(update::GetLe32(data + o + 12));
  return WaveError::kNone;
}

std::int32_t GetWaveSampleRate(const std::string& path, WaveError* error, int* sysError) {
  WaveError e = WaveError::kNone;
  int sys = 0;
  std::int32_t rate = -1;
  struct stat st;
  const int fd = OpenRegular(path, &st, &sys);
  if (fd < 0) {
    e = WaveError::kFileError;
  } else if (st.st_size > 0) {
    const auto length = static_cast<std::size_t>(st.st_size);
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
      sys = errno;
      e = WaveError::kFileError;
    } else {
      e = WaveSampleRateOf(static_cast<const std::uint8_t*>(view), length, &rate);
      ::munmap(view, length);
    }
  }
  if (fd >= 0) ::close(fd);
  if (e != WaveError::kNone) rate = -1;
  if (error) *error = e;
  if (sysError) *sysError = sys;
  return rate;
}

WaveError ReadWaveChannels(const std::string& path, int* channels, int* sysError) {
  *channels = 0;
  int sys = 0;
  struct stat st;
  const int fd = OpenRegular(path, &st, &sys);
  if (fd < 0) {
    if (sysError) *sysError = sys;
    return WaveError::kFileError;
  }
  std::uint8_t header[44] = {};
  std::size_t have = 0;
  for (std::size_t piece : {12, 24, 8}) {
    std::size_t got = 0;
    while (got < piece) {
      const ssize_t n = ::read(fd, header + have + got, piece - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (sysError) *sysError = errno;
        ::close(fd);
        return WaveError::kFileError;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    have += got;
    if (got < piece) break;  // the file ends here
  }
  ::close(fd);
  *channels = header[22] | (header[23] << 8);
  return WaveError::kNone;
}

std::string WaveErrorText(const std::string& path, WaveError error, int sysError) {
  if (error == WaveError::kFormatError)
    return path + "\nUnexpected file format: not a RIFF/WAVE file with a \"fmt \" chunk.";
  std::string text = path + "\nThe file could not be opened or read";
  if (sysError != 0) text += std::string(" (") + std::strerror(sysError) + ")";
  return text + ".";
}

std::string StereoRefusalText(const std::string& path) {
  return GetPathFileName(path) + " : Stereo File is not supported.\nUse mono wave file.";
}

CWaveInfo::CWaveInfo(const std::string& path) : m_strPath(path), m_strName(GetPathFileName(path)) {}

CWaveInfo::~CWaveInfo() = default;

bool CWaveInfo::Load(const std::string& path, WaveError* error, int* sysError) {
  m_strPath = path;
  m_strName = GetPathFileName(path);
  if (error) *error = WaveError::kNone;
  if (!PathExists(path)) return false;
  WaveError e = WaveError::kNone;
  const std::int32_t rate = GetWaveSampleRate(path, &e, sysError);
  if (error) *error = e;
  if (e != WaveError::kNone) return false;
  m_nFs = rate;
  return true;
}

WaveAdd CheckWaveForList(CWaveInfo& info, const std::string& path, WaveRow* row, std::string* message) {
  WaveError e = WaveError::kNone;
  int sys = 0;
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
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *message = WaveErrorText(path, WaveError::kFileError, errno);
    return WaveAdd::kError;
  }
  row->name = info.m_strName;
  row->rate = info.m_nFs;
  row->nbit = info.m_nNbit;
  row->size = static_cast<std::uint64_t>(st.st_size);
  row->path = path;
  return WaveAdd::kAdded;
}
