// Unpacking a 256 MiB update package (three members) compared with a plain
// buffered copy (fread/fwrite, 64 KiB buffer) of the same file, in the same
// run. BM_Unpack and BM_Copy report bytes per second each; BM_UnpackVsCopy
// alternates the two in every iteration (so that both meet the same page
// cache and write-back state) and reports their ratio. Goal: ratio >= 0.5.
//
// The same package signed with minisign (a key made for the run): BM_Verified
// opens it once, checks its signature and unpacks the checked bytes, as the
// update run does with a package key installed; BM_VerifyAddsToUnpack
// alternates that with the plain unpacking and reports the seconds the
// check adds. Goal: added_seconds <= 0.5. For reference, blake2b_seconds is
// what the BLAKE2b-512 hash of the package alone takes here (OpenSSL, as the
// check takes it, one thread, reading the package from the page cache): the prehashed signature
// needs it, and the check runs it beside the reading, so added_seconds
// cannot be much below it.
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/minisign.h"
#include "update/package_signature.h"
#include "update/update_package.h"

namespace {

constexpr std::int64_t kPackageSize = 256ll * 1024 * 1024;
const std::uint8_t kKey[16] = {'b', 'e', 'n', 'c', 'h', '-', 'u', 'n', 'p', 'a', 'c', 'k', '-', 'k', 'y', 0};
const char* kNames[3] = {"edogvoice.hdr", "edogmap.hdr", "edogsoftware.hdr"};

struct Fixture {
  std::string dir, package, out, copy, keys;
  bool ok = false;
  bool signedOk = false;  // package.minisig and keys/bench.pub are there
};

char g_dir[4096];

void RemoveFixture() {
  const std::string d = g_dir;
  for (const char* n : kNames) ::unlink((d + "/out/" + n).c_str());
  ::rmdir((d + "/out").c_str());
  ::unlink((d + "/copy.bin").c_str());
  ::unlink((d + "/qdpk.dll").c_str());
  ::unlink((d + "/qdpk.dll.minisig").c_str());
  ::unlink((d + "/keys/bench.pub").c_str());
  ::unlink((d + "/keys/bench.key").c_str());
  ::rmdir((d + "/keys").c_str());
  ::rmdir(d.c_str());
}

bool WriteMember(const std::string& path, std::int64_t size, std::uint64_t seed) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::vector<std::uint64_t> buf(1 << 16);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::int64_t left = size; left > 0;) {
    for (auto& w : buf) {  // xorshift: cheap, incompressible enough
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, buf.size() * 8));
    if (std::fwrite(buf.data(), 1, n, f) != n) {
      std::fclose(f);
      return false;
    }
    left -= static_cast<std::int64_t>(n);
  }
  return std::fclose(f) == 0;
}

Fixture MakeFixture() {
  Fixture f;
  const char* base = std::getenv("TMPDIR");
  std::snprintf(g_dir, sizeof g_dir, "%s/zentro-unpack-bench-XXXXXX", base && *base ? base : "/tmp");
  if (!::mkdtemp(g_dir)) return f;
  std::atexit(RemoveFixture);
  f.dir = g_dir;
  f.package = f.dir + "/qdpk.dll";
  f.out = f.dir + "/out";
  f.copy = f.dir + "/copy.bin";
  // Member sizes that are not multiples of 16, adding up to the package size.
  const std::int64_t data = kPackageSize - update::kDirectorySize;
  const std::int64_t sizes[3] = {96ll * 1024 * 1024 + 5, 80ll * 1024 * 1024 + 3,
                                 data - (96ll * 1024 * 1024 + 5) - (80ll * 1024 * 1024 + 3)};
  std::vector<update::PackageMember> members;
  for (int i = 0; i < 3; ++i) {
    const std::string src = f.dir + "/src-" + kNames[i];
    if (!WriteMember(src, sizes[i], static_cast<std::uint64_t>(i + 1))) return f;
    members.push_back({kNames[i], src, {}});
  }
  std::string error;
  const bool packed = update::PackUpdatePackage(f.package, members, kKey, &error);
  for (const auto& m : members) ::unlink(m.sourcePath.c_str());
  if (!packed) {
    std::fprintf(stderr, "unpack_bench: %s\n", error.c_str());
    return f;
  }
  if (::mkdir(f.out.c_str(), 0700) != 0) return f;
  f.ok = true;
  f.keys = f.dir + "/keys";
  const testsupport::MinisignKey key = ::mkdir(f.keys.c_str(), 0700) == 0
                                           ? testsupport::MakeMinisignKey(f.keys, "bench", &error)
                                           : testsupport::MinisignKey{};
  f.signedOk = !key.pub.empty() && testsupport::MinisignSign(f.package, key, "unpack_bench", false, &error);
  if (!f.signedOk) std::fprintf(stderr, "unpack_bench: %s\n", error.c_str());
  return f;
}

const Fixture& GetFixture() {
  static const Fixture f = MakeFixture();
  return f;
}

void RemoveOutputs(const Fixture& f) {
  for (const char* n : kNames) ::unlink((f.out + "/" + n).c_str());
  ::unlink(f.copy.c_str());
}

bool Unpack(const Fixture& f) { return update::UnpackUpdatePackage(f.package, kKey, f.out) == 1; }

// Opens the package once, checks its signature and unpacks the checked
// bytes, as the update run does with a package key installed.
bool VerifiedUnpack(const Fixture& f) {
  update::CheckedPackage package;
  platform::Text error;
  if (!package.Open(f.package, update::LoadPackageKeys(f.keys, update::KeysFolder::kPubFiles), &error) ||
      package.Report().state != update::SignatureState::kVerified)
    return false;
  update::UnpackDetail detail;
  return update::UnpackUpdatePackage(package.Descriptor(), f.package, kKey, f.out, &detail) == 1;
}

// The BLAKE2b-512 hash of the package, read in 1 MiB pieces.
bool HashOnly(const Fixture& f) {
  const int fd = ::open(f.package.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  static std::vector<std::uint8_t> piece(1 << 20);
  EVP_MD_CTX* state = EVP_MD_CTX_new();
  bool ok = state != nullptr && EVP_DigestInit_ex(state, EVP_blake2b512(), nullptr) == 1;
  ssize_t n;
  while (ok && (n = ::read(fd, piece.data(), piece.size())) > 0)
    ok = EVP_DigestUpdate(state, piece.data(), static_cast<std::size_t>(n)) == 1;
  ::close(fd);
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ok = ok && n == 0 && EVP_DigestFinal_ex(state, digest, &length) == 1;
  EVP_MD_CTX_free(state);
  return ok;
}

bool Copy(const Fixture& f) {
  std::FILE* in = std::fopen(f.package.c_str(), "rb");
  std::FILE* out = std::fopen(f.copy.c_str(), "wb");
  bool ok = in && out;
  static std::vector<char> buffer(64 * 1024);
  while (ok) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n == 0) break;
    ok = std::fwrite(buffer.data(), 1, n, out) == n;
  }
  if (in) std::fclose(in);
  if (out && std::fclose(out) != 0) ok = false;
  return ok;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Removes the outputs of the last step without timing it.
void FreshOutputs(benchmark::State& state, const Fixture& f) {
  state.PauseTiming();
  RemoveOutputs(f);
  state.ResumeTiming();
}

// Times one step (unpacking or copying the package) into fresh outputs.
void TimeStep(benchmark::State& state, bool (*step)(const Fixture&), const char* failure) {
  const Fixture& f = GetFixture();
  if (!f.ok) return state.SkipWithError("cannot make the 256 MiB package");
  for (auto _ : state) {
    FreshOutputs(state, f);
    if (!step(f)) return state.SkipWithError(failure);
  }
  state.SetBytesProcessed(state.iterations() * kPackageSize);
}

void BM_Unpack(benchmark::State& state) { TimeStep(state, Unpack, "unpacking failed"); }

void BM_Copy(benchmark::State& state) { TimeStep(state, Copy, "copying failed"); }

void BM_UnpackVsCopy(benchmark::State& state) {
  const Fixture& f = GetFixture();
  if (!f.ok) return state.SkipWithError("cannot make the 256 MiB package");
  double unpackSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    FreshOutputs(state, f);
    auto t = std::chrono::steady_clock::now();
    if (!Copy(f)) return state.SkipWithError("copying failed");
    copySeconds += Seconds(t);
    FreshOutputs(state, f);
    t = std::chrono::steady_clock::now();
    if (!Unpack(f)) return state.SkipWithError("unpacking failed");
    unpackSeconds += Seconds(t);
  }
  const double bytes = static_cast<double>(state.iterations()) * kPackageSize;
  state.counters["unpack_bytes_per_second"] = bytes / unpackSeconds;
  state.counters["copy_bytes_per_second"] = bytes / copySeconds;
  state.counters["ratio"] = copySeconds / unpackSeconds;  // unpack rate / copy rate
  state.SetBytesProcessed(state.iterations() * 2 * kPackageSize);
}

void BM_Verified(benchmark::State& state) {
  if (!GetFixture().signedOk) return state.SkipWithError("cannot sign the package with minisign");
  TimeStep(state, VerifiedUnpack, "the checked unpacking failed");
}

void BM_VerifyAddsToUnpack(benchmark::State& state) {
  const Fixture& f = GetFixture();
  if (!f.signedOk) return state.SkipWithError("cannot sign the package with minisign");
  double plainSeconds = 0, verifiedSeconds = 0, hashSeconds = 0;
  for (auto _ : state) {
    FreshOutputs(state, f);
    auto t = std::chrono::steady_clock::now();
    if (!Unpack(f)) return state.SkipWithError("unpacking failed");
    plainSeconds += Seconds(t);
    FreshOutputs(state, f);
    t = std::chrono::steady_clock::now();
    if (!VerifiedUnpack(f)) return state.SkipWithError("the checked unpacking failed");
    verifiedSeconds += Seconds(t);
    state.PauseTiming();
    t = std::chrono::steady_clock::now();
    if (!HashOnly(f)) return state.SkipWithError("hashing failed");
    hashSeconds += Seconds(t);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["unpack_seconds"] = plainSeconds / n;
  state.counters["verified_unpack_seconds"] = verifiedSeconds / n;
  state.counters["added_seconds"] = (verifiedSeconds - plainSeconds) / n;
  state.counters["blake2b_seconds"] = hashSeconds / n;
}

BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackVsCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Verified)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerifyAddsToUnpack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
