/* libVoxa100.so: the voice encoder library, on Linux.
 *
 *   int Encoder(int argc, const char* const* argv, int* status, void*, void*, void*);
 *   int Decoder(int argc, const char* const* argv, int* status, void*, void*, void*);
 *
 * Encoder: argv = { "Encode", "-4" | "-3", wave path, encoded path }, argc 4.
 * Decoder: argv = { "Decode", "-4" | "-3", encoded path, wave path [, rate] },
 * argc 4 or 5; the rate in Hz (decimal) defaults to 8000.
 *
 * The wave file is read with libsndfile (any PCM width, float, A-law, u-law
 * ...), taken as 16-bit samples and coded with G.726 at 32 kbit/s (4 bits a
 * sample) or 24 kbit/s (3 bits a sample). The encoded file holds the
 * codewords only, packed least significant bit first; the last byte is
 * completed with zero bits. Decoding writes a 16-bit mono WAV file.
 *
 * Results: 0 success, 1 bad arguments, 2 input unreadable or unsupported,
 * 3 more than one channel, 4 output not writable, 5 out of memory. *status
 * (when not null) gets the number of samples coded on success and the
 * system error number (or 0) on failure. See README.md.
 *
 * The library prints nothing and keeps no state between calls. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <sndfile.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// g726.h needs the declarations of telephony.h before it.
#include <spandsp/telephony.h>

#include <spandsp/g726.h>

#define VOXA_EXPORT __attribute__((visibility("default")))

enum {
  VOXA_OK = 0,
  VOXA_BAD_ARGUMENTS = 1,
  VOXA_BAD_INPUT = 2,
  VOXA_NOT_MONO = 3,
  VOXA_OUTPUT_FAILED = 4,
  VOXA_NO_MEMORY = 5,
};

#define BLOCK 4096

/* "-4" gives 4, "-3" gives 3, anything else 0. */
static int BitsOf(const char* text) {
  if (!text) return 0;
  if (strcmp(text, "-4") == 0) return 4;
  if (strcmp(text, "-3") == 0) return 3;
  return 0;
}

static int BitRate(int bits) { return bits == 4 ? 32000 : 24000; }

static int Finish(int* status, int result, long long samples, int sysError) {
  if (status) {
    if (result == VOXA_OK)
      *status = samples > INT_MAX ? INT_MAX : (int)samples;
    else
      *status = sysError;
  }
  return result;
}

/* True when both paths name one existing file. */
static int SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

VOXA_EXPORT int Encoder(int argc, const char* const* argv, int* status, void* reserved1, void* reserved2,
                        void* reserved3) {
  (void)reserved1;
  (void)reserved2;
  (void)reserved3;
  if (argc != 4 || !argv || !argv[0] || strcmp(argv[0], "Encode") != 0 || !argv[2] || !argv[3] ||
      !argv[2][0] || !argv[3][0])
    return Finish(status, VOXA_BAD_ARGUMENTS, 0, 0);
  const int bits = BitsOf(argv[1]);
  if (bits == 0) return Finish(status, VOXA_BAD_ARGUMENTS, 0, 0);
  if (SameFile(argv[2], argv[3])) return Finish(status, VOXA_BAD_ARGUMENTS, 0, 0);

  SF_INFO info;
  memset(&info, 0, sizeof info);
  SNDFILE* in = sf_open(argv[2], SFM_READ, &info);
  if (!in) return Finish(status, VOXA_BAD_INPUT, 0, errno);
  if (info.channels != 1) {
    sf_close(in);
    return Finish(status, VOXA_NOT_MONO, 0, 0);
  }

  g726_state_t* coder = g726_init(NULL, BitRate(bits), G726_ENCODING_LINEAR, G726_PACKING_NONE);
  float* samples = malloc(BLOCK * sizeof *samples);
  int16_t* pcm = malloc(BLOCK * sizeof *pcm);
  uint8_t* codes = malloc(BLOCK);
  uint8_t* packed = malloc(BLOCK);
  if (!coder || !samples || !pcm || !codes || !packed) {
    if (coder) g726_free(coder);
    free(samples);
    free(pcm);
    free(codes);
    free(packed);
    sf_close(in);
    return Finish(status, VOXA_NO_MEMORY, 0, ENOMEM);
  }

  int result = VOXA_OK;
  int sysError = 0;
  long long count = 0;
  FILE* out = fopen(argv[3], "wb");
  if (!out) {
    result = VOXA_OUTPUT_FAILED;
    sysError = errno;
  }
  uint32_t acc = 0; /* pending bits, least significant first */
  int accBits = 0;
  while (result == VOXA_OK) {
    /* Every format is read as floats of full scale 1.0 (exact for 16-bit
     * samples) and made 16-bit; beyond full scale it is clipped. */
    const sf_count_t n = sf_read_float(in, samples, BLOCK);
    if (n <= 0) break;
    for (sf_count_t i = 0; i < n; ++i) {
      const float v = samples[i] * 32768.0f;
      pcm[i] = v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : (int16_t)lrintf(v);
    }
    const int m = g726_encode(coder, codes, pcm, (int)n);
    size_t p = 0;
    for (int i = 0; i < m; ++i) {
      acc |= (uint32_t)(codes[i] & ((1u << bits) - 1)) << accBits;
      accBits += bits;
      while (accBits >= 8) {
        packed[p++] = (uint8_t)acc;
        acc >>= 8;
        accBits -= 8;
      }
    }
    count += n;
    if (p > 0 && fwrite(packed, 1, p, out) != p) {
      result = VOXA_OUTPUT_FAILED;
      sysError = errno;
    }
  }
  if (result == VOXA_OK && sf_error(in) != SF_ERR_NO_ERROR) result = VOXA_BAD_INPUT;
  if (result == VOXA_OK && accBits > 0) {
    const uint8_t last = (uint8_t)acc; /* the last codewords, then zero bits */
    if (fwrite(&last, 1, 1, out) != 1) {
      result = VOXA_OUTPUT_FAILED;
      sysError = errno;
    }
  }
  if (out && fclose(out) != 0 && result == VOXA_OK) {
    result = VOXA_OUTPUT_FAILED;
    sysError = errno;
  }
  if (out && result != VOXA_OK) remove(argv[3]); /* no partial encoded file */
  g726_free(coder);
  free(samples);
  free(pcm);
  free(codes);
  free(packed);
  sf_close(in);
  return Finish(status, result, count, sysError);
}

VOXA_EXPORT int Decoder(int argc, const char* const* argv, int* status, void* reserved1, void* reserved2,
                        void* reserved3) {
  (void)reserved1;
  (void)reserved2;
  (void)reserved3;
  if ((argc != 4 && argc != 5) || !argv || !argv[0] || strcmp(argv[0], "Decode") != 0 || !argv[2] ||
      !argv[3] || !argv[2][0] || !argv[3][0])
    return Finish(status, VOXA_BAD_ARGUMENTS, 0, 0);
  const int bits = BitsOf(argv[1]);
  if (bits == 0) return Finish(status, VOXA_BAD_ARGUMENTS, 0, 0);
  long rate = 8000;
  if (argc == 5) {
    char* end = NULL;
    if (!argv[4]) return Finish(status, VOXA_BAD_ARGUMENTS, 0, 0);
    errno = 0;
    rate = strtol(argv[4], &end, 10);
    if (errno != 0 || end == argv[4] || *end != '\0' || rate < 1 || rate > 1000000)
      return Finish(status, VOXA_BAD_ARGUMENTS, 0, 0);
  }
  if (SameFile(argv[2], argv[3])) return Finish(status, VOXA_BAD_ARGUMENTS, 0, 0);

  FILE* in = fopen(argv[2], "rb");
  if (!in) return Finish(status, VOXA_BAD_INPUT, 0, errno);

  g726_state_t* coder = g726_init(NULL, BitRate(bits), G726_ENCODING_LINEAR, G726_PACKING_NONE);
  uint8_t* packed = malloc(BLOCK);
  uint8_t* codes = malloc(BLOCK * 8 / 3 + 8);
  int16_t* pcm = malloc((BLOCK * 8 / 3 + 8) * sizeof *pcm);
  if (!coder || !packed || !codes || !pcm) {
    if (coder) g726_free(coder);
    free(packed);
    free(codes);
    free(pcm);
    fclose(in);
    return Finish(status, VOXA_NO_MEMORY, 0, ENOMEM);
  }

  SF_INFO info;
  memset(&info, 0, sizeof info);
  info.samplerate = (int)rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  int result = VOXA_OK;
  int sysError = 0;
  long long samples = 0;
  SNDFILE* out = sf_open(argv[3], SFM_WRITE, &info);
  if (!out) {
    result = VOXA_OUTPUT_FAILED;
    sysError = errno;
  }
  uint32_t acc = 0;
  int accBits = 0;
  while (result == VOXA_OK) {
    const size_t n = fread(packed, 1, BLOCK, in);
    if (n == 0) {
      if (ferror(in)) {
        result = VOXA_BAD_INPUT;
        sysError = errno;
      }
      break;
    }
    int m = 0;
    for (size_t i = 0; i < n; ++i) {
      acc |= (uint32_t)packed[i] << accBits;
      accBits += 8;
      while (accBits >= bits) {
        codes[m++] = (uint8_t)(acc & ((1u << bits) - 1));
        acc >>= bits;
        accBits -= bits;
      }
    }
    const int k = g726_decode(coder, pcm, codes, m);
    if (k > 0 && sf_write_short(out, pcm, k) != k) {
      result = VOXA_OUTPUT_FAILED;
      sysError = errno;
    }
    samples += k;
  }
  if (out && sf_close(out) != 0 && result == VOXA_OK) result = VOXA_OUTPUT_FAILED;
  if (out && result != VOXA_OK) remove(argv[3]);
  g726_free(coder);
  free(packed);
  free(codes);
  free(pcm);
  fclose(in);
  return Finish(status, result, samples, sysError);
}
