// What the voice tool knows about wave files: the sample rate found by
// walking the RIFF chunks, the channel count at its place in the canonical
// 44-byte header (the test that keeps stereo files out of the list), where
// the samples lie (the "data" chunk, which must fit in the file), and
// CWaveInfo, which carries one file's path, display name, bits and rate
// while it is added to the list.
//
// The encoder library reads the samples itself; this reader only makes
// sure that they are all there. Files are read with ordinary reads and
// every read is checked, so a file that shrinks meanwhile is refused.
//
// The chunk walks take each chunk size as stored; after a chunk of odd size
// a zero byte (the pad byte RIFF writers add) is skipped, since a chunk id
// never begins with one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class WaveError {
  kNone,
  kFileError,    // the file cannot be opened, is not a regular file, or cannot be read
  kFormatError,  // not "RIFF"...."WAVE", or no "fmt " chunk inside the file
  kCutShort,     // the data chunk (or a chunk before it) claims more than the file holds
  kChanged,      // the file became shorter while it was read
};

// Where a wave file's samples lie, as its chunk walk finds them.
struct WaveData {
  std::uint64_t fileSize = 0;
  bool found = false;         // a "data" chunk was met
  std::uint64_t offset = 0;   // of the chunk met last (the data chunk when found)
  std::uint64_t claimed = 0;  // its size as stored (8 for a chunk header cut short)
  std::uint64_t held = 0;     // the bytes the file holds of it
  std::string chunk;          // its id (printable characters only)
  // The file as it was checked (files only): a file that is replaced or
  // written to afterwards differs in one of these.
  std::uint64_t device = 0, inode = 0;
  std::int64_t modifiedNs = 0;
  bool SameFileAs(const WaveData& o) const {
    return fileSize == o.fileSize && device == o.device && inode == o.inode && modifiedNs == o.modifiedNs;
  }
};

// The sample rate of a whole wave file held in memory: "RIFF" at 0, "WAVE"
// at 8, then the chunks from offset 12, each an id, a 32-bit little-endian
// size and size bytes (sizes as stored, no rounding to even), up to the
// "fmt " chunk, whose rate is the 32-bit value 12 bytes after its start.
// A chunk header, or the fmt chunk's rate, that would reach past the end is
// a format error. An empty file gives -1 and no error.
WaveError WaveSampleRateOf(const std::uint8_t* data, std::size_t size, std::int32_t* rate);

// The same for a file, read with ordinary reads. Returns the rate, -1 for an
// empty file, and -1 with *error set (and errno in *sysError) on failure.
std::int32_t GetWaveSampleRate(const std::string& path, WaveError* error = nullptr, int* sysError = nullptr);

// The samples of a whole wave file held in memory: the chunks are walked
// from offset 12 up to the "data" chunk. kCutShort when the data chunk
// claims more bytes than follow its header, or when a chunk before it, or
// a chunk header, runs past the end; kFormatError when the file is not
// "RIFF"...."WAVE". A file with no data chunk (the walk ends at the end of
// the file) and an empty file give kNone with found false: the encoder
// judges them.
WaveError WaveDataOf(const std::uint8_t* data, std::size_t size, WaveData* info);

// The same for a file (kFileError, kChanged as above; errno in *sysError).
WaveError CheckWaveData(const std::string& path, WaveData* info, int* sysError = nullptr);

// The channel count at offset 22, read as the canonical layout is read: the
// first 44 bytes in reads of 12, 24 and 8 bytes. Bytes a short file does not
// have count as zero (an empty file has 0 channels). kFileError when the
// file cannot be opened or read.
WaveError ReadWaveChannels(const std::string& path, int* channels, int* sysError = nullptr);

// The channel test of the list: only a count of exactly 2 is refused.
inline bool IsRefusedChannelCount(int channels) { return channels == 2; }

// The message box text for an error, naming the file (and, for a file cut
// short, the lengths from *data).
std::string WaveErrorText(const std::string& path, WaveError error, int sysError,
                          const WaveData* data = nullptr);
// "<name> : Stereo File is not supported.\nUse mono wave file."
std::string StereoRefusalText(const std::string& path);

class CWaveInfo {
 public:
  explicit CWaveInfo(const std::string& path = std::string());
  virtual ~CWaveInfo();

  // Stores the path and its display name; when a file of that full path
  // exists, reads its rate into m_nFs and returns true. A file that does
  // not exist gives false and leaves m_nFs as it was. A file that exists
  // but is not a readable wave file gives false with *error set.
  bool Load(const std::string& path, WaveError* error = nullptr, int* sysError = nullptr);

  std::string GetPath() const { return m_strPath; }
  std::string GetName() const { return m_strName; }

  std::string m_strPath;  // full path
  std::string m_strName;  // GetPathFileName of the path, e.g. hello.wav
  int m_nNbit = 4;        // compression bits offered for the file
  int m_nFs = 8000;       // sample rate; 8000 until a rate has been read
};

// One row of the voice tool's list, as adding a file makes it.
struct WaveRow {
  std::string name;        // column 0
  std::int32_t rate = 0;   // column 1
  int nbit = 4;            // column 2
  std::uint64_t size = 0;  // column 3, the file's length in bytes
  std::string path;        // column 4
};

enum class WaveAdd {
  kAdded,   // *row is filled
  kStereo,  // refused: *message is the stereo text; the next file may follow
  kError,   // file or format error: *message names the file; adding stops here
};

// What adding a file to the list does: Load (path), the channel test, the
// rate read again, the data chunk against the file's length, and the file's
// length. info is reused for every file of one add operation, as the list
// does.
WaveAdd CheckWaveForList(CWaveInfo& info, const std::string& path, WaveRow* row, std::string* message);

// The rate the device plays (the sample voice packages are 8 kHz).
constexpr std::int32_t kDeviceWaveRate = 8000;

// What the voice tool says, without refusing, about the rates of a list
// (paths and their rates, in list order), a line each: a file whose rate
// is not the rate most of the list has ("...while most of the list is at
// 8000 Hz"), and the list's own rate when it is not kDeviceWaveRate. None
// when every file is at kDeviceWaveRate.
std::vector<std::string> WaveRateWarnings(const std::vector<std::string>& paths,
                                          const std::vector<std::int32_t>& rates);
