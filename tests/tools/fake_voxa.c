/* A stand-in for libVoxa100.so that the tests steer through the input
 * file's bytes: anywhere in it,
 *   "LEN n"    writes an encoded file of n bytes, byte i = (i * 31 + seed * 17) & 0xFF
 *   "SEED s"   sets that seed (default 0)
 *   "FAIL n"   returns n without writing anything
 *   "SLEEP ms" waits that long first
 * With no LEN the encoded file is 16 bytes. Each call appends
 * "bits|input|output" as a line to $FAKE_VOXA_LOG when that is set, and
 * then, when $FAKE_VOXA_HOLD names a file, waits (at most 10 s) until that
 * file exists before it reads the input.
 * Built without Encoder when FAKE_VOXA_NO_ENCODER is defined. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

#ifndef FAKE_VOXA_NO_ENCODER
static long Number(const char* data, size_t size, const char* key, long fallback) {
  const size_t k = strlen(key);
  const char* p = memmem(data, size, key, k);
  if (!p) return fallback;
  char digits[24] = {0};
  size_t i = 0;
  p += k;
  while (i + 1 < sizeof digits && p + i < data + size && p[i] >= '0' && p[i] <= '9') {
    digits[i] = p[i];
    ++i;
  }
  return i ? strtol(digits, NULL, 10) : fallback;
}

EXPORT int Encoder(int argc, const char* const* argv, int* status, void* a, void* b, void* c) {
  (void)status;
  (void)a;
  (void)b;
  (void)c;
  if (argc != 4 || strcmp(argv[0], "Encode") != 0) return 1;
  const char* log = getenv("FAKE_VOXA_LOG");
  if (log && *log) {
    FILE* l = fopen(log, "a");
    if (l) {
      fprintf(l, "%s|%s|%s\n", argv[1], argv[2], argv[3]);
      fclose(l);
    }
  }
  const char* hold = getenv("FAKE_VOXA_HOLD");
  for (int i = 0; hold && *hold && access(hold, F_OK) != 0 && i < 10000; ++i) {
    struct timespec ms = {0, 1000000L};
    nanosleep(&ms, NULL);
  }
  FILE* in = fopen(argv[2], "rb");
  if (!in) return 2;
  static char data[1 << 16];
  const size_t size = fread(data, 1, sizeof data, in);
  fclose(in);
  const long sleepMs = Number(data, size, "SLEEP ", 0);
  if (sleepMs > 0) {
    struct timespec ts = {sleepMs / 1000, (sleepMs % 1000) * 1000000L};
    nanosleep(&ts, NULL);
  }
  const long fail = Number(data, size, "FAIL ", 0);
  if (fail) return (int)fail;
  const long length = Number(data, size, "LEN ", 16);
  const long seed = Number(data, size, "SEED ", 0);
  FILE* out = fopen(argv[3], "wb");
  if (!out) return 4;
  for (long i = 0; i < length; ++i) fputc((int)((i * 31 + seed * 17) & 0xFF), out);
  return fclose(out) == 0 ? 0 : 4;
}
#else
EXPORT int Decoder(int argc, const char* const* argv, int* status, void* a, void* b, void* c) {
  (void)argc;
  (void)argv;
  (void)status;
  (void)a;
  (void)b;
  (void)c;
  return 1;
}
#endif
