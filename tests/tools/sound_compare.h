// Decoded speech against the original, for the encoder library's test and
// its benchmark: the samples of a wave file (read with libsndfile) and the
// signal-to-noise ratio of one against the other.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace voicetest {

// Every sample of a wave file (frames times channels), full scale 1.0;
// empty when it cannot be read. *rate, when given, gets its sample rate.
inline std::vector<double> ReadWave(const std::string& path, int* rate = nullptr) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<double> x(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  sf_readf_double(f, x.data(), info.frames);
  sf_close(f);
  if (rate) *rate = info.samplerate;
  return x;
}

// SNR in dB of got against ref over the samples both have; 99 when they
// are equal.
inline double SnrDb(const std::vector<double>& ref, const std::vector<double>& got) {
  double s = 0, e = 0;
  for (std::size_t i = 0; i < ref.size() && i < got.size(); ++i) {
    s += ref[i] * ref[i];
    e += (ref[i] - got[i]) * (ref[i] - got[i]);
  }
  return e > 0 ? 10 * std::log10(s / e) : 99;
}

}  // namespace voicetest
