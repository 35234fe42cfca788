// Wave files made by hand for the voice tool's tests: a RIFF/WAVE file with
// a canonical "fmt " chunk and 16-bit samples, optionally with a LIST chunk
// (before "fmt " or after the data) whose text steers the test encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

namespace voicetest {

inline void Le16(testsupport::Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Le32(testsupport::Bytes& b, std::uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
inline void Tag(testsupport::Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

struct WaveParams {
  std::uint32_t rate = 8000;
  int channels = 1;
  int frames = 0;
  std::string note;                   // text of a LIST chunk ("" for none)
  bool noteFirst = false;             // the LIST chunk before "fmt "
  std::vector<std::int16_t> samples;  // mono samples; zeros when empty
};

inline testsupport::Bytes WaveBytes(const WaveParams& s) {
  testsupport::Bytes list;
  if (!s.note.empty()) {
    Tag(list, "LIST");
    Le32(list, static_cast<std::uint32_t>(s.note.size()));
    list.insert(list.end(), s.note.begin(), s.note.end());
  }
  const int frames = s.samples.empty() ? s.frames : static_cast<int>(s.samples.size());
  testsupport::Bytes b;
  Tag(b, "RIFF");
  Le32(b, 0);  // patched below
  Tag(b, "WAVE");
  if (s.noteFirst) b.insert(b.end(), list.begin(), list.end());
  Tag(b, "fmt ");
  Le32(b, 16);
  Le16(b, 1);
  Le16(b, static_cast<std::uint32_t>(s.channels));
  Le32(b, s.rate);
  Le32(b, s.rate * 2 * static_cast<std::uint32_t>(s.channels));
  Le16(b, 2 * static_cast<std::uint32_t>(s.channels));
  Le16(b, 16);
  Tag(b, "data");
  const std::uint32_t dataBytes =
      static_cast<std::uint32_t>(frames) * 2 * static_cast<std::uint32_t>(s.channels);
  Le32(b, dataBytes);
  for (int i = 0; i < frames * s.channels; ++i)
    Le16(b, s.samples.empty() ? 0 : static_cast<std::uint16_t>(s.samples[static_cast<size_t>(i)]));
  if (!s.noteFirst) b.insert(b.end(), list.begin(), list.end());
  const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
  b[4] = static_cast<std::uint8_t>(riff);
  b[5] = static_cast<std::uint8_t>(riff >> 8);
  b[6] = static_cast<std::uint8_t>(riff >> 16);
  b[7] = static_cast<std::uint8_t>(riff >> 24);
  return b;
}

// The bytes the test encoder writes for "LEN n SEED s".
inline testsupport::Bytes FakeEncoded(long length, long seed) {
  testsupport::Bytes b(static_cast<size_t>(length));
  for (long i = 0; i < length; ++i)
    b[static_cast<size_t>(i)] = static_cast<std::uint8_t>((i * 31 + seed * 17) & 0xFF);
  return b;
}

}  // namespace voicetest
