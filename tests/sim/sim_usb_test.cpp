// The simulated device's USB side, driven from the host side through the real
// libZorvexUSB.so with hand-made bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "link/handshake_codec.h"
#include "link/variants.h"
#include "sim/sim_process.h"
#include "sim_test_util.h"
#include "support/handshake_vectors.h"
#include "support/run_program.h"
#include "support/simulator.h"

namespace {

using simtest::Bytes;
using simtest::ReadWithin;
using simtest::UsbLib;

const char* kKeys = ZENTRO_PROGRAM_DIR "/variants.ini";

// Plays the host: opens the pipes through the USB library, does the handshake by hand and compares
// what the simulator logged and stored with what was sent. The keys are loaded in SetUp(); each
// test then starts the simulator with its own options, before it opens a pipe.
class UsbSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writing to a device that is gone must return an error the tests can check, not end the test
    // program with a signal.
    platform::IgnoreSigpipe();
    ASSERT_TRUE(lib_.Loaded()) << "libZorvexUSB.so not loadable from " ZENTRO_PROGRAM_DIR;
    std::string error;
    ASSERT_TRUE(zlink::LoadVariantKeys(kKeys, &keys_, &error)) << error;
    zlink::InstallVariantKeys(keys_);
  }
  void TearDown() override {
    // Closes what a test left open, also after a failed ASSERT. Close() takes its handle off the
    // list, so no descriptor is closed twice; its number could by then belong to another file.
    for (int fd : fds_) ::close(fd);
  }

  void StartSim(const std::vector<std::string>& args) {
    ASSERT_TRUE(testsupport::StartSimulator(sim_, args));
  }
  // Failed opens give -1 and are not put on the list, so tests can check the result directly.
  int Open(const char* pipe) {
    auto h = lib_.OpenFile(pipe);
    if (h >= 0) fds_.push_back(static_cast<int>(h));
    return static_cast<int>(h);
  }
  void Close(int fd) {
    fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
    ::close(fd);
  }
  // The device is present if it can be opened; the handle serves no other purpose and is closed at
  // once.
  bool DevicePresent() {
    auto h = lib_.OpenDev();
    if (h < 0) return false;
    ::close(static_cast<int>(h));
    return true;
  }

  // The host side of the handshake: request on PIPE00, reply from PIPE01
  // decoded against the reference identity of hostVariant, answer when it
  // matches. Returns whether the reply matched; *reply gets the raw reply.
  bool Handshake(int pipe00, int pipe01, int hostVariant, Bytes* reply = nullptr, bool answer = true) {
    // Picks the identities that the host compares with and answers with. They are global, so each
    // handshake selects its own first.
    SelectVariantIdentity(static_cast<unsigned>(hostVariant));
    std::array<std::uint8_t, 64> request{};
    // Fills the request with random bytes, then writes the fixed start over the first four. The
    // byte at kSeedOffset stays random, so a handshake has to work for whatever seed comes up.
    for (auto& b : request) b = static_cast<std::uint8_t>(rng_());
    request[0] = 'A';
    request[1] = 'C';
    request[2] = 'Q';
    request[3] = 0;
    // The same seed decodes the reply and encodes the answer, so it is kept from the request that
    // was sent.
    const std::uint8_t s = request[zlink::kSeedOffset];
    EXPECT_TRUE(platform::WriteAll(pipe00, request.data(), request.size(), simtest::kFullWaitMs));
    std::uint8_t buf[256];
    ssize_t n = ReadWithin(pipe01, buf, sizeof buf, 5000);
    // Covers both the time-out (-1) and a closed pipe (0); *reply is left as it was.
    if (n <= 0) return false;
    // Copied before decoding, so the caller gets the bytes as they came over the pipe.
    if (reply) reply->assign(buf, buf + n);
    EXPECT_EQ(n, 64) << "one read = one 64-byte reply packet";
    std::uint8_t block[16];
    std::memcpy(block, buf, 16);
    zlink::DecodeReply(block, keys_.table, s);
    // Compares all 16 bytes, the terminator included. Comparing 15 would let the "--bad-reply"
    // device pass.
    const bool matched = std::memcmp(block, g_abRefIdentity, 16) == 0;
    if (matched && answer) {
      // The answer is the request again with its first 16 bytes replaced by the encoded identity.
      std::memcpy(request.data(), g_abAnswerIdentity, 16);
      zlink::EncodeAnswer(request.data(), keys_.table, s);
      EXPECT_TRUE(platform::WriteAll(pipe00, request.data(), request.size(), simtest::kFullWaitMs));
    }
    return matched;
  }

  // Builds the 20-byte download header: '$', port, flash, then start address, size and packet
  // count as 32-bit values, least significant byte first.
  static Bytes Header(std::uint32_t size, std::uint8_t flash = 2) {
    Bytes h(20, 0);
    h[0] = '$';
    h[1] = 1;  // USB
    h[2] = flash;
    auto put = [&](int at, std::uint32_t v) {
      // Byte i holds bits 8 * i and up, so the start address 0x00010000 becomes 00 00 01 00.
      for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(3, 0x00010000);
    put(7, size);
    // Packets of 64 bytes, rounded up: 8560 bytes give 8623 / 64 = 134.
    put(11, (size + 63) / 64);
    h[15] = 0xA5;  // bytes 15..19 of the header block go along too
    return h;
  }

  UsbLib lib_;
  zlink::VariantKeys keys_;
  sim::SimProcess sim_{ZENTRO_PROGRAM_DIR};
  std::vector<int> fds_;
  std::mt19937 rng_{std::random_device{}()};
};

TEST_F(UsbSimTest, PresenceFollowsPlugAndUnplug) {
  StartSim({"--unplugged"});
  EXPECT_FALSE(DevicePresent());
  EXPECT_EQ(Open("PIPE00"), -1) << "an unplugged device opens no pipe";
  ASSERT_TRUE(sim_.Plug());
  EXPECT_TRUE(DevicePresent());
  int pipe00 = Open("PIPE00");
  int pipe01 = Open("PIPE01");
  ASSERT_GE(pipe00, 0);
  ASSERT_GE(pipe01, 0);

  ASSERT_TRUE(sim_.Unplug());
  EXPECT_FALSE(DevicePresent());
  // Open handles die with the device: writes fail with an error (the process
  // survives: SIGPIPE is ignored), reads see the end.
  std::uint8_t byte = '@';
  errno = 0;
  EXPECT_EQ(::write(pipe00, &byte, 1), -1);
  // Either error may come from a socket whose other end is gone, so both are accepted.
  EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << std::strerror(errno);
  std::uint8_t buf[64];
  // 0 is the end of the stream; a time-out would give -1 and fail, so this proves that the handle
  // was really closed from the other side.
  EXPECT_EQ(ReadWithin(pipe01, buf, sizeof buf, 5000), 0);

  ASSERT_TRUE(sim_.Plug());
  EXPECT_TRUE(DevicePresent());
  auto events = sim_.EventsNamed("unplug");
  // Starting with "--unplugged" logs no unplug event; the one here comes from Unplug(). The two
  // plug events match the two Plug() calls.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Str("reason"), "control");
  EXPECT_EQ(sim_.EventsNamed("plug").size(), 2u);
}

TEST_F(UsbSimTest, AGoneDeviceNeverEndsAProgramThatKeptSigpipeDefault) {
  StartSim({});
  // A child with SIGPIPE at its default action (which ends a process) writes
  // to a pipe of an unplugged device: the write fails, the child lives on.
  const pid_t child = ::fork();
  // The child works with the simulator the parent started, through its copy of sim_. It leaves by
  // _exit, so the destructor of that copy does not run and the parent's simulator is not stopped.
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const auto h = lib_.OpenFile("PIPE00");
    // Exit code 3 means that the preparation failed, 4 that the write did not fail in the expected
    // way, and 0 that it did.
    if (h < 0 || !sim_.Unplug()) ::_exit(3);
    const std::uint8_t byte = 0;
    const ssize_t n = ::write(static_cast<int>(h), &byte, 1);
    ::_exit(n == -1 && (errno == EPIPE || errno == ECONNRESET) ? 0 : 4);
  }
  int status = 0;
  ASSERT_TRUE(testsupport::WaitForChild(child, 20000, &status)) << "the child did not end";
  // Checked before the exit code, which has a meaning only if the child ended by itself. Death by
  // SIGPIPE would show up here.
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(UsbSimTest, OpensFailWithoutADeviceOrForUnknownPipes) {
  StartSim({});
  const std::string longName(100, 'P');
  // The names must match exactly: another number, lower case, a trailing space or a long name are
  // all refused.
  for (const char* name : {"PIPE02", "pipe00", "", "DEV", "PIPE00 ", longName.c_str()}) {
    EXPECT_EQ(lib_.OpenFile(name), -1) << "pipe name \"" << name << "\"";
  }
  EXPECT_EQ(lib_.OpenFile(nullptr), -1);
  // The refused opens must leave the device usable.
  EXPECT_TRUE(DevicePresent());

  // No simulator behind the path: like absent hardware.
  const std::string missing = sim_.TempDir() + "/nothing-here.sock";
  ::setenv("ZORVEX_USB_SOCKET", missing.c_str(), 1);
  EXPECT_EQ(lib_.OpenDev(), -1);
  EXPECT_EQ(lib_.OpenFile("PIPE00"), -1);
  // Points the library back at the running simulator. That the device is found again shows that
  // the library follows the variable at each open.
  sim_.ApplyEnvironment();
  EXPECT_TRUE(DevicePresent());
}

struct HandshakeCase {
  const char* name;
  std::vector<std::string> simArgs;
  // Index of the variant, counted from A = 0: 1 is B, 3 is D and 5 is F.
  int hostVariant;
  bool passes;
};
void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.name; }

class UsbHandshakeTest : public UsbSimTest, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(UsbHandshakeTest, ReplyDecodesOnlyForTheRightVariant) {
  const HandshakeCase& c = GetParam();
  StartSim(c.simArgs);
  int pipe00 = Open("PIPE00");
  int pipe01 = Open("PIPE01");
  ASSERT_GE(pipe00, 0);
  ASSERT_GE(pipe01, 0);
  Bytes reply;
  EXPECT_EQ(Handshake(pipe00, pipe01, c.hostVariant, &reply), c.passes);
  // A full reply arrives in the failing cases too. The device cannot tell the host that the
  // variant is wrong; the host finds out by decoding.
  ASSERT_EQ(reply.size(), 64u);
  if (!c.passes) Close(pipe00);  // a host that fails the check sends no answer
  auto ev = sim_.WaitForEvent("handshake", 5000);
  ASSERT_TRUE(ev) << "no handshake event";
  EXPECT_EQ(ev->Str("result"), c.passes ? "passed" : "failed") << ev->line;
  // The log names variants, never key material.
  for (auto& e : sim_.ReadEvents())
    for (auto& id : keys_.identities)
      EXPECT_EQ(e.line.find(reinterpret_cast<const char*>(id.data())), std::string::npos);
}

// With no options the simulator is variant D, so host variant 3 is the match in the first case and
// the baseline for the failing ones.
INSTANTIATE_TEST_SUITE_P(Variants, UsbHandshakeTest,
                         ::testing::Values(HandshakeCase{"DeviceDHostD", {}, 3, true},
                                           HandshakeCase{"DeviceBHostB", {"--variant", "B"}, 1, true},
                                           // F uses the identity strings of A.
                                           HandshakeCase{"DeviceAHostF", {"--variant", "A"}, 5, true},
                                           HandshakeCase{"DeviceBHostD", {"--variant", "B"}, 3, false},
                                           HandshakeCase{"WrongVariantC", {"--wrong-variant", "C"}, 3, false},
                                           // 15 characters right, terminator wrong: must fail.
                                           HandshakeCase{"BadReply", {"--bad-reply"}, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The device's side against the known answers: with the vectors' keys the
// simulator (variant D) replies with the worked-out bytes 0 to 15 and takes
// the worked-out answer; an answer one bit off is refused.
TEST_F(UsbSimTest, DeviceSideGivesAndTakesTheKnownAnswers) {
  testsupport::TempDir dir{"zentro-sim-vectors"};
  const std::string keys = dir / "variants.ini";
  ASSERT_TRUE(testsupport::WriteText(keys, testsupport::HandshakeVectorKeysText()));
  StartSim({"--keys", keys, "--variant", "D"});
  // Position in the log from which the next search starts. It moves past each round's events, or
  // the wait would find the handshake result of an earlier round.
  std::size_t seen = 0;
  for (const auto& v : testsupport::HandshakeVectors()) {
    for (bool rightAnswer : {true, false}) {
      SCOPED_TRACE("s = " + std::to_string(v.s) + (rightAnswer ? ", right answer" : ", wrong answer"));
      int pipe00 = Open("PIPE00");
      int pipe01 = Open("PIPE01");
      ASSERT_GE(pipe00, 0);
      ASSERT_GE(pipe01, 0);
      auto message = testsupport::HandshakeVectorRequest(v.s);
      ASSERT_TRUE(platform::WriteAll(pipe00, message.data(), message.size(), simtest::kFullWaitMs));
      std::uint8_t reply[64];
      ASSERT_EQ(ReadWithin(pipe01, reply, sizeof reply, 5000), 64);
      // Compares as many bytes as the vector has; the rest of the 64-byte reply is free and
      // differs between runs.
      EXPECT_TRUE(std::equal(v.reply.begin(), v.reply.end(), reply));
      std::copy(v.answer.begin(), v.answer.end(), message.begin());
      // Flips one bit inside the 16-byte answer, the smallest error the simulator has to notice.
      if (!rightAnswer) message[9] ^= 0x01;
      ASSERT_TRUE(platform::WriteAll(pipe00, message.data(), message.size(), simtest::kFullWaitMs));
      auto ev = sim_.WaitForEvent("handshake", 5000, seen);
      ASSERT_TRUE(ev);
      EXPECT_EQ(ev->Str("result"), rightAnswer ? "passed" : "failed") << ev->line;
      seen = sim_.ReadEvents().size();
      // Both handles are closed so that the next round begins with a new connection and a new
      // handshake.
      Close(pipe00);
      Close(pipe01);
    }
  }
}

TEST_F(UsbSimTest, BadReplyMatchesFifteenCharactersButNotTheTerminator) {
  StartSim({"--bad-reply"});
  int pipe00 = Open("PIPE00");
  int pipe01 = Open("PIPE01");
  SelectVariantIdentity(3);
  std::array<std::uint8_t, 64> request{'A', 'C', 'Q', 0};
  request[zlink::kSeedOffset] = 250;  // table positions wrap around
  ASSERT_TRUE(platform::WriteAll(pipe00, request.data(), 64, simtest::kFullWaitMs));
  std::uint8_t buf[64];
  ASSERT_EQ(ReadWithin(pipe01, buf, sizeof buf, 5000), 64);
  zlink::DecodeReply(buf, keys_.table, 250);
  // The first 15 bytes are right and the 16th is not 0. A host that compared just the visible
  // characters would accept this device.
  EXPECT_EQ(std::memcmp(buf, g_abRefIdentity, 15), 0);
  EXPECT_NE(buf[15], 0);
}

TEST_F(UsbSimTest, RepliesDifferInTheFreeBytesAndRequestsAreLogged) {
  StartSim({});
  Bytes first, second;
  // Each round uses new handles, since one handshake belongs to one connection.
  for (Bytes* reply : {&first, &second}) {
    int pipe00 = Open("PIPE00");
    int pipe01 = Open("PIPE01");
    ASSERT_TRUE(Handshake(pipe00, pipe01, 3, reply));
    Close(pipe00);
    Close(pipe01);
  }
  ASSERT_TRUE(sim_.WaitForEvent("handshake", 5000, 0,
                                [](const sim::SimEvent& e) { return e.Str("result") == "passed"; }));
  // Bytes 0 to 15 carry the encoded identity; the 48 after them must not repeat from one reply to
  // the next.
  EXPECT_NE(Bytes(first.begin() + 16, first.end()), Bytes(second.begin() + 16, second.end()));
  auto requests = sim_.EventsNamed("handshake_request");
  ASSERT_EQ(requests.size(), 2u);
  // The requests are random, so their digests must differ; equal ones would mean that the digest
  // does not depend on the content.
  EXPECT_NE(requests[0].Str("digest"), requests[1].Str("digest"));
}

TEST_F(UsbSimTest, ReplyWaitsForAPipe01OpenedAfterTheRequest) {
  StartSim({});
  int pipe00 = Open("PIPE00");
  SelectVariantIdentity(3);
  std::array<std::uint8_t, 64> request{'A', 'C', 'Q', 0};
  request[zlink::kSeedOffset] = 7;
  ASSERT_TRUE(platform::WriteAll(pipe00, request.data(), 64, simtest::kFullWaitMs));
  // The order is the point of the test: once this event is logged the request has been taken in,
  // and PIPE01 is not open yet. The reply therefore has to be held until the pipe is opened.
  ASSERT_TRUE(sim_.WaitForEvent("handshake_request", 5000));
  int pipe01 = Open("PIPE01");
  ASSERT_GE(pipe01, 0);
  std::uint8_t buf[64];
  ASSERT_EQ(ReadWithin(pipe01, buf, sizeof buf, 5000), 64);
  zlink::DecodeReply(buf, keys_.table, 7);
  EXPECT_EQ(std::memcmp(buf, g_abRefIdentity, 16), 0);
}

TEST_F(UsbSimTest, DownloadIsStoredByteForByte) {
  StartSim({});
  const Bytes payload = simtest::Pattern(8560, 1);
  const Bytes header = Header(static_cast<std::uint32_t>(payload.size()));
  // The second round shows that the simulator is ready for another image after the first and
  // counts the files on: usb-0001, then usb-0002.
  for (int image = 1; image <= 2; ++image) {
    int pipe00 = Open("PIPE00");
    int pipe01 = Open("PIPE01");
    ASSERT_TRUE(Handshake(pipe00, pipe01, 3));
    // The download itself needs PIPE00 alone, so closing the reply pipe here must not disturb it.
    Close(pipe01);
    ASSERT_TRUE(platform::WriteAll(pipe00, header.data(), header.size(), simtest::kFullWaitMs));
    // 2048-byte writes, one 4 KiB write (a PIPE00 handle's send buffer
    // takes little more), an empty write and the remainder.
    std::size_t at = 0;
    for (std::size_t chunk : {2048u, 2048u, 4096u, 0u, 368u}) {
      // The result is compared with the whole chunk, so a partial write fails the test instead of
      // shifting the data after it. The five chunks add up to 8560.
      ASSERT_EQ(::write(pipe00, payload.data() + at, chunk), static_cast<ssize_t>(chunk));
      at += chunk;
    }
    ASSERT_EQ(at, payload.size());
    // Closing the pipe ends the image; the event awaited below follows from it.
    Close(pipe00);

    char base[16];
    std::snprintf(base, sizeof base, "usb-%04d", image);
    // Selected by file name, because in the second round the first image's event is still in the
    // log.
    auto stored = sim_.WaitForEvent("image_stored", 10000, 0, [&](const sim::SimEvent& e) {
      return e.Str("file") == std::string(base) + ".payload";
    });
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->Bool("complete")) << stored->line;
    EXPECT_EQ(stored->Int("bytes"), 8560);
    EXPECT_EQ(stored->Int("messages"), 4) << "the empty write carries nothing";
    EXPECT_EQ(sim_.StoredFile(std::string(base) + ".header"), header);
    EXPECT_EQ(sim_.StoredFile(std::string(base) + ".payload"), payload);
  }
  auto headers = sim_.EventsNamed("header");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_TRUE(headers[0].Bool("marker"));
  EXPECT_EQ(headers[0].Int("port"), 1);
  EXPECT_EQ(headers[0].Int("flash"), 2);
  EXPECT_EQ(headers[0].Int("start"), 0x10000);
  EXPECT_EQ(headers[0].Int("size"), 8560);
  EXPECT_EQ(headers[0].Int("packets"), (8560 + 63) / 64);
  auto status = sim_.StatusEvent();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Int("usb_images"), 2);
}

TEST_F(UsbSimTest, LargeImageIsStoredWhole) {
  StartSim({});
  const Bytes payload = simtest::Pattern((20u << 20) + 3, 5);  // several of the store's write blocks
  const Bytes header = Header(static_cast<std::uint32_t>(payload.size()));
  int pipe00 = Open("PIPE00");
  int pipe01 = Open("PIPE01");
  ASSERT_TRUE(Handshake(pipe00, pipe01, 3));
  ASSERT_TRUE(platform::WriteAll(pipe00, header.data(), header.size(), simtest::kFullWaitMs));
  for (std::size_t at = 0; at < payload.size(); at += 4096) {
    // The size is 3 bytes over a multiple of 4096, so 5120 full writes are followed by one of 3
    // bytes.
    const std::size_t n = std::min<std::size_t>(4096, payload.size() - at);
    ASSERT_TRUE(platform::WriteAll(pipe00, payload.data() + at, n, simtest::kFullWaitMs));
  }
  Close(pipe00);
  auto stored = sim_.WaitForEvent("image_stored", 30000);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->Bool("complete")) << stored->line;
  EXPECT_TRUE(sim_.StoredFile(stored->Str("file")) == payload);
}

TEST_F(UsbSimTest, DataWithoutAPassedHandshakeIsNotStored) {
  StartSim({});
  // Header and payload would be accepted after a good handshake, so the missing or failed
  // handshake is the one reason to refuse them.
  const Bytes header = Header(4096);
  const Bytes payload = simtest::Pattern(4096, 2);
  // 1: no handshake at all.
  int pipe00 = Open("PIPE00");
  ASSERT_TRUE(platform::WriteAll(pipe00, header.data(), header.size(), simtest::kFullWaitMs));
  ASSERT_TRUE(platform::WriteAll(pipe00, payload.data(), payload.size(), simtest::kFullWaitMs));
  Close(pipe00);
  // 2: the host answers with the wrong identity.
  pipe00 = Open("PIPE00");
  int pipe01 = Open("PIPE01");
  SelectVariantIdentity(3);
  std::array<std::uint8_t, 64> msg{'A', 'C', 'Q', 0};
  ASSERT_TRUE(platform::WriteAll(pipe00, msg.data(), 64, simtest::kFullWaitMs));
  std::uint8_t reply[64];
  ASSERT_EQ(ReadWithin(pipe01, reply, sizeof reply, 5000), 64);
  std::memcpy(msg.data(), g_abRefIdentity, 16);  // not the answer identity
  // Encoded in the correct way with the right seed, so the identity itself is the only thing wrong
  // with this answer.
  zlink::EncodeAnswer(msg.data(), keys_.table, msg[zlink::kSeedOffset]);
  ASSERT_TRUE(platform::WriteAll(pipe00, msg.data(), 64, simtest::kFullWaitMs));
  ASSERT_TRUE(platform::WriteAll(pipe00, header.data(), header.size(), simtest::kFullWaitMs));
  ASSERT_TRUE(platform::WriteAll(pipe00, payload.data(), payload.size(), simtest::kFullWaitMs));
  Close(pipe00);

  auto hs = sim_.WaitForEvent("handshake", 5000);
  ASSERT_TRUE(hs);
  EXPECT_EQ(hs->Str("result"), "failed");
  // 20 header bytes and 4096 payload bytes make 4116 ignored bytes. The count must include the
  // header, which is not parsed either.
  ASSERT_TRUE(sim_.WaitForEvent("usb_close", 5000, 0, [](const sim::SimEvent& e) {
    return e.Str("pipe") == "PIPE00" && e.Int("ignored_bytes", 0) == 20 + 4096;
  }));
  EXPECT_TRUE(sim_.EventsNamed("usb_ignored").size() == 1u);
  EXPECT_TRUE(sim_.EventsNamed("header").empty());
  EXPECT_FALSE(sim_.HasStoredFile("usb-0001.payload"));
}

TEST_F(UsbSimTest, UnplugAfterBytesEndsTheTransferWithoutHangingTheHost) {
  StartSim({"--unplug-after-bytes", "8192"});
  int pipe00 = Open("PIPE00");
  int pipe01 = Open("PIPE01");
  ASSERT_TRUE(Handshake(pipe00, pipe01, 3));
  // 1 MiB is far above the limit of 8192 bytes, so the device goes away well before the loop could
  // finish.
  const Bytes payload = simtest::Pattern(1 << 20, 3);
  const Bytes header = Header(static_cast<std::uint32_t>(payload.size()));
  ASSERT_TRUE(platform::WriteAll(pipe00, header.data(), header.size(), simtest::kFullWaitMs));
  std::size_t sent = 0;
  int err = 0;
  while (sent < payload.size()) {
    ssize_t n = ::write(pipe00, payload.data() + sent, 2048);  // bounded by SO_SNDTIMEO
    if (n < 0) {
      err = errno;
      break;
    }
    // Counts what the socket accepted, which can be more than the device read before it went.
    sent += static_cast<std::size_t>(n);
  }
  EXPECT_LT(sent, payload.size()) << "writes must fail once the device is gone";
  EXPECT_TRUE(err == EPIPE || err == ECONNRESET) << std::strerror(err);
  std::uint8_t buf[64];
  EXPECT_EQ(ReadWithin(pipe01, buf, sizeof buf, 5000), 0);
  EXPECT_FALSE(DevicePresent());

  auto stored = sim_.WaitForEvent("image_stored", 5000);
  ASSERT_TRUE(stored);
  // The default is true, so an event without the field fails the check.
  EXPECT_FALSE(stored->Bool("complete", true));
  EXPECT_EQ(stored->Str("end"), "unplugged");
  auto got = sim_.StoredFile("usb-0001.payload");
  // The unplugging comes after at least 8192 payload bytes. Bytes still on their way are lost, so
  // the file may be shorter than what was sent, but it must be an exact beginning of the payload.
  EXPECT_GE(got.size(), 8192u);
  EXPECT_LE(got.size(), sent);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), payload.begin()));
  auto unplug = sim_.EventsNamed("unplug");
  ASSERT_EQ(unplug.size(), 1u);
  EXPECT_EQ(unplug[0].Str("reason"), "unplug-after-bytes");
}

// Checks one NMEA sentence: '$', text, '*', two hex digits, CR and LF. The shortest that fits is 6
// characters.
bool ValidNmea(const std::string& line) {
  if (line.size() < 6 || line[0] != '$' || line.compare(line.size() - 2, 2, "\r\n") != 0) return false;
  auto star = line.rfind('*');
  // From the star to the end there must be exactly 5 characters: the star, two digits, CR and LF.
  if (star == std::string::npos || star + 5 != line.size()) return false;
  int sum = 0;
  // The checksum is the XOR of the characters between '$' and '*', both left out.
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
  return std::stoi(line.substr(star + 1, 2), nullptr, 16) == sum;
}

TEST_F(UsbSimTest, ReadUsbStreamsNmeaLinesUntilUnplugged) {
  StartSim({});
  int pipe00 = Open("PIPE00");
  const std::uint8_t at = '@';
  // This single byte switches the device to streaming, with no handshake before it.
  ASSERT_EQ(::write(pipe00, &at, 1), 1);
  int pipe01 = Open("PIPE01");
  std::string text;
  int lines = 0;
  const auto deadline = simtest::Clock::now() + std::chrono::seconds(10);
  while (lines < 3 && simtest::Clock::now() < deadline) {
    std::uint8_t buf[256];
    ssize_t n = ReadWithin(pipe01, buf, sizeof buf, 5000);
    // Fails on a time-out as well as on an early end of the stream, as the device is still plugged
    // in here.
    ASSERT_GT(n, 0);
    ASSERT_LE(n, 64) << "one read = one packet of at most 64 bytes";
    text.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
    std::size_t nl;
    // A sentence can be split over several packets, and a packet can hold the end of one and the
    // start of the next. Complete lines are cut off the front and the rest waits for more data.
    while ((nl = text.find('\n')) != std::string::npos) {
      std::string line = text.substr(0, nl + 1);
      text.erase(0, nl + 1);
      EXPECT_TRUE(ValidNmea(line)) << line;
      EXPECT_EQ(line.rfind("$GP", 0), 0u) << line;
      ++lines;
    }
  }
  EXPECT_EQ(lines, 3);
  ASSERT_TRUE(sim_.Unplug());
  std::uint8_t buf[64];
  ssize_t n;
  // Packets sent before the unplugging may still be waiting, so they are read away first. The loop
  // also stops on a time-out, which the check after it tells apart from the end.
  do {
    n = ReadWithin(pipe01, buf, sizeof buf, 5000);
  } while (n > 0);
  EXPECT_EQ(n, 0) << "the stream ends with the device";
}

TEST_F(UsbSimTest, RawSinkCountsDataWithoutAHandshake) {
  StartSim({"--raw-sink"});
  const Bytes data = simtest::Pattern(1 << 20, 4);
  int pipe00 = Open("PIPE00");
  for (std::size_t at = 0; at < data.size(); at += 2048)
    ASSERT_EQ(::write(pipe00, data.data() + at, 2048), 2048);
  Close(pipe00);
  auto ev = sim_.WaitForEvent("raw_sink", 5000);
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->Int("bytes"), 1 << 20);
  // Each write counts as one message: 1048576 / 2048 = 512.
  EXPECT_EQ(ev->Int("messages"), 512);
  // Switched off at run time: a handshake works again.
  ASSERT_TRUE(sim_.SetRawSink(false));
  // Opened again after the switch, so the handshake runs on a new connection and not on the one
  // that served as a sink.
  pipe00 = Open("PIPE00");
  int pipe01 = Open("PIPE01");
  EXPECT_TRUE(Handshake(pipe00, pipe01, 3));
}

}  // namespace
