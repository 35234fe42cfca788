// Fuzzes the wave reader: the chunk walks (sample rate, data chunk) on the
// bytes, the same file read through ordinary reads, and the channel test's
// three reads.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/wave_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t rate = 0;
  const WaveError e = WaveSampleRateOf(data, size, &rate);
  // A walk that fails must leave the rate at -1. An empty input is the special case below: no
  // error, yet still -1.
  if (e != WaveError::kNone && rate != -1) std::abort();
  if (size == 0 && (e != WaveError::kNone || rate != -1)) std::abort();

  WaveData samples;
  const WaveError d = WaveDataOf(data, size, &samples);
  // These two results belong to reading a file, so the walk over bytes in memory must not give
  // them.
  if (d == WaveError::kFileError || d == WaveError::kChanged) std::abort();
  // The 8 is the chunk's id and size fields, which stand before its data.
  if (samples.found && d == WaveError::kNone &&
      (samples.offset + 8 + samples.claimed > size || samples.claimed > samples.held))
    std::abort();
  if (d == WaveError::kCutShort && samples.claimed <= samples.held) std::abort();

  static int fd = ::memfd_create("wave", MFD_CLOEXEC);
  if (fd < 0) return 0;
  // The one descriptor serves every input, so it is emptied first; otherwise a short input would
  // keep the tail of a longer one before it.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  WaveError fileError = WaveError::kNone;
  const std::int32_t fileRate = GetWaveSampleRate(path, &fileError);
  if (fileError != e || fileRate != rate) std::abort();

  WaveData fileSamples;
  if (CheckWaveData(path, &fileSamples) != d || fileSamples.found != samples.found ||
      fileSamples.offset != samples.offset || fileSamples.claimed != samples.claimed ||
      fileSamples.held != samples.held || fileSamples.chunk != samples.chunk)
    std::abort();

  int channels = -1;
  if (ReadWaveChannels(path, &channels) != WaveError::kNone) std::abort();
  // The count is little-endian at bytes 22 and 23, and a missing byte counts as 0: 23 bytes ending
  // in 2 give 2.
  const int expected = (size > 22 ? data[22] : 0) | (size > 23 ? data[23] << 8 : 0);
  if (channels != expected) std::abort();
  return 0;
}
