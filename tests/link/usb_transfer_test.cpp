// The USB transfer on a real socket (a SEQPACKET pair, one message per write
// like the library's pipe): write sizes, bytes, progress, texts, cancel, a
// receiver that goes away, and loading images from real files.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

#include "link/usb_download.h"
#include "support/files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MakeImage(size_t payload, std::uint8_t flash = 2, std::uint32_t packets = 0) {
  Bytes image(1024 + payload, 0);
  image[0] = '$';
  image[1] = 1;
  image[2] = flash;
  for (int i = 0; i < 4; ++i) image[11 + i] = static_cast<std::uint8_t>(packets >> (8 * i));
  for (size_t i = 15; i < 20; ++i) image[i] = static_cast<std::uint8_t>(0xA0 + i);  // sent too
  for (size_t i = 0; i < payload; ++i) image[1024 + i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

struct Recorder : zlink::UsbDownloadReporter {
  std::mutex mu;
  std::vector<std::pair<int, std::string>> texts;
  std::vector<long> progress;
  std::function<void()> onProgress;
  void Status(int kind, const std::string& text, long value) override {
    std::lock_guard<std::mutex> lock(mu);
    if (kind == zlink::kDwnProgress) {
      progress.push_back(value);
      if (onProgress) onProgress();
    } else {
      texts.emplace_back(kind, text);
    }
  }
  std::vector<std::string> Of(int kind) {
    std::vector<std::string> out;
    for (auto& [k, t] : texts)
      if (k == kind) out.push_back(t);
    return out;
  }
};

// The device end: collects every message until the writer closes, with
// bounded waits; optionally stops reading (and closes) after n messages or
// pauses before the second message.
class Receiver {
 public:
  explicit Receiver(int fd, int closeAfter = -1, int pauseMs = 0)
      : fd_(fd), closeAfter_(closeAfter), pauseMs_(pauseMs) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Receiver() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Bytes> messages;
  bool sawEnd = false;

 private:
  void Run() {
    std::vector<std::uint8_t> buf(70000);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (closeAfter_ >= 0 && static_cast<int>(messages.size()) >= closeAfter_) break;
      if (pauseMs_ && messages.size() == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
        pauseMs_ = 0;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) {
        sawEnd = true;
        break;
      }
      messages.emplace_back(buf.begin(), buf.begin() + n);
    }
    ::close(fd_);
  }
  int fd_;
  int closeAfter_;
  int pauseMs_;
  std::thread thread_;
};

std::pair<int, int> SocketPair(int sndbuf = 0) {
  int sv[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
  if (sndbuf) ::setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  return {sv[0], sv[1]};
}

// A transfer's options with a cancel flag of the test's own and, where
// given, a no-progress bound other than the product's.
struct Options : zlink::UsbTransferOptions {
  std::atomic<std::int32_t> flag{0};
  explicit Options(DWORD limitMs = zlink::kUsbNoProgressMs) {
    noProgressLimitMs = limitMs;
    cancel = &flag;
  }
};

Bytes Concat(const std::vector<Bytes>& parts, size_t from) {
  Bytes out;
  for (size_t i = from; i < parts.size(); ++i) out.insert(out.end(), parts[i].begin(), parts[i].end());
  return out;
}

class UsbTransferTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::IgnoreSigpipe(); }
};

TEST_F(UsbTransferTest, WritesHeaderThenPayloadPiecesAndReportsProgress) {
  // The byte counter starts at firstBytes and ends at lastBytes; between
  // them it is reported at most every 33 ms, and never twice the same.
  struct Case {
    size_t payload;
    std::vector<size_t> sizes;
    std::vector<long> progress;
    std::string firstBytes, lastBytes;
  };
  const Case cases[] = {
      {5000, {20, 2048, 2048, 904}, {40, 81, 100}, "0K/4K", "4K/4K"},
      // Below 100 bytes a hundredth rounds up to one byte; the end is 100.
      {150, {20, 150}, {100}, "0K/0K", "0K/0K"},
      // Unit 40 (rounded down): 4096 / 40 would be 102; the end is 100.
      {4096, {20, 2048, 2048}, {51, 100}, "0K/4K", "4K/4K"},
      {0, {20}, {}, "0K/0K", "0K/0K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("payload " + std::to_string(c.payload));
    Bytes image = MakeImage(c.payload, 3, 79);
    auto [host, dev] = SocketPair();
    Receiver rx(dev);
    Recorder rec;
    auto result = zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), &rec);
    rx.Join();

    std::vector<size_t> sizes;
    for (auto& m : rx.messages) sizes.push_back(m.size());
    EXPECT_EQ(sizes, c.sizes);
    ASSERT_FALSE(rx.messages.empty());
    EXPECT_EQ(rx.messages[0], Bytes(image.begin(), image.begin() + 20));
    EXPECT_EQ(Concat(rx.messages, 1), Bytes(image.begin() + 1024, image.end()));
    EXPECT_TRUE(rx.sawEnd) << "the transfer closes the pipe";

    EXPECT_EQ(rec.progress, c.progress);
    const auto bytes = rec.Of(zlink::kDwnBytes);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.front(), c.firstBytes);
    EXPECT_EQ(bytes.back(), c.lastBytes);
    EXPECT_EQ(std::adjacent_find(bytes.begin(), bytes.end()), bytes.end()) << "a report that changes nothing";
    EXPECT_TRUE(result.Complete());
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.sent, c.payload);
    EXPECT_EQ(result.lastPercent, c.progress.empty() ? 0ul : static_cast<unsigned long>(c.progress.back()));

    // Info: the flash line first, the time and rate last.
    auto info = rec.Of(zlink::kDwnInfo);
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0], "NAND Flash, Packet num: 79, Tx size: 2048");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info[1], m, std::regex(R"((\d+)ms, (\d+)KB/s)"))) << info[1];
    if (m[1] == "0") {
      // Measured at 0 ms: the rate is that of 1 ms.
      EXPECT_EQ(std::stoul(m[2]), (c.payload * 1000) >> 10);
    }
    // The final rate is the last speed shown, also under a second.
    const auto speeds = rec.Of(zlink::kDwnSpeed);
    ASSERT_FALSE(speeds.empty());
    EXPECT_EQ(speeds.back(), m[2].str() + "KB");
    EXPECT_TRUE(result.takenExact);
    EXPECT_EQ(result.taken, c.payload);
  }
}

// The bar's position counts hundredths of the payload rounded down, as it
// always did, but never passes 100, and shows 100 only for the last byte.
TEST(UsbProgressPercent, NeverAbove100And100OnlyAtTheEnd) {
  struct Case {
    std::uint64_t sent, payload;
    int percent;
  } const cases[] = {
      {150, 150, 100},
      {1024, 1024, 100},
      {5056, 5056, 100},
      {2048, 4096, 51},
      {4096, 4096, 100},
      {4000, 5000, 80},
      {0, 5000, 0},
      {99, 150, 99},
      {0, 0, 0},
      {2048, 1024, 100},
      // Unit 102: 10240 bytes would read 100 with 50 still to go.
      {10240, 10290, 99},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zlink::UsbProgressPercent(c.sent, c.payload), c.percent) << c.sent << " of " << c.payload;
}

TEST_F(UsbTransferTest, FlashLineFollowsTheHeadersFlashMemoryByte) {
  struct Case {
    std::uint8_t flash;
    std::uint32_t packets;
    std::string line;
  };
  const Case cases[] = {
      {1, 5, ""},
      {2, 80, "Serial Flash, Packet num: 80, Tx size: 2048"},
      {3, 0x01020304, "NAND Flash, Packet num: 16909060, Tx size: 2048"},
      {0, 5, ""},
      {4, 5, ""},
  };
  for (const auto& c : cases) {
    Bytes image = MakeImage(0, c.flash, c.packets);
    EXPECT_EQ(zlink::FlashLine(image.data()), c.line) << int(c.flash);
  }
}

// A front end that waits for every report (the download status dialog)
// must not slow the transfer: 4,096 pieces give at most one progress report
// per percentage and a byte counter at most about 30 times a second (and
// once at the end), each a change of what is shown.
TEST_F(UsbTransferTest, ReportsOnlyWhatChangesTheDisplay) {
  Bytes image = MakeImage(2048 * 4096);
  auto [host, dev] = SocketPair();
  Receiver rx(dev);
  Recorder rec;
  const auto t0 = std::chrono::steady_clock::now();
  auto result = zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), &rec);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  rx.Join();
  ASSERT_TRUE(result.Complete());
  ASSERT_FALSE(rec.progress.empty());
  EXPECT_EQ(rec.progress.back(), 100);
  EXPECT_LE(rec.progress.size(), 101u);  // 0 to 100
  EXPECT_TRUE(std::is_sorted(rec.progress.begin(), rec.progress.end()));
  EXPECT_EQ(std::adjacent_find(rec.progress.begin(), rec.progress.end()), rec.progress.end());
  const auto bytes = rec.Of(zlink::kDwnBytes);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.front(), "0K/8192K");
  EXPECT_EQ(bytes.back(), "8192K/8192K");
  EXPECT_LE(bytes.size(), static_cast<size_t>(ms / zlink::kUsbBytesReportMs + 2)) << ms << " ms";
  EXPECT_EQ(std::adjacent_find(bytes.begin(), bytes.end()), bytes.end());
}

TEST_F(UsbTransferTest, SpeedIsShownOncePerSecondOfTransferAndZeroWhileNothingMoves) {
  // A small socket buffer and a receiver that pauses 2.2 s after the header:
  // the writes wait, and the speed shows that nothing moves meanwhile.
  Bytes image = MakeImage(2048 * 64);
  auto [host, dev] = SocketPair(4096);
  Receiver rx(dev, -1, 2200);
  Recorder rec;
  auto result = zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), &rec);
  rx.Join();
  EXPECT_TRUE(result.Complete());
  auto speeds = rec.Of(zlink::kDwnSpeed);
  ASSERT_GE(speeds.size(), 2u);
  // Once a second at most, and the final rate.
  EXPECT_LE(speeds.size(), result.elapsedMs / 1000 + 2);
  for (auto& s : speeds) EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d+KB)"))) << s;
  EXPECT_EQ(speeds.front(), "0KB");
  const auto info = rec.Of(zlink::kDwnInfo);
  ASSERT_FALSE(info.empty());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(info.back(), m, std::regex(R"(\d+ms, (\d+)KB/s)"))) << info.back();
  EXPECT_EQ(speeds.back(), m[1].str() + "KB");
}

TEST_F(UsbTransferTest, CancelStopsAfterTheCurrentWrite) {
  Bytes image = MakeImage(2048 * 10, 1);
  auto [host, dev] = SocketPair();
  Receiver rx(dev);
  Recorder rec;
  Options options;
  rec.onProgress = [&] {
    if (rec.progress.size() == 2) options.flag.store(1);
  };
  auto result = zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), &rec, options);
  rx.Join();
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.sent, 4096u);
  EXPECT_EQ(rx.messages.size(), 3u);
  EXPECT_EQ(rec.Of(zlink::kDwnInfo).size(), 1u) << "final time and rate still reported";
  EXPECT_TRUE(rx.sawEnd);
}

TEST_F(UsbTransferTest, CancelBeforeTheTransferStartsIsNotLost) {
  // The dialog may be closed before its thread has run: the transfer must
  // still stop instead of sending the whole image.
  Bytes image = MakeImage(2048 * 10, 1);
  auto [host, dev] = SocketPair();
  Receiver rx(dev);
  Recorder rec;
  Options options;
  options.flag.store(1);
  auto result = zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), &rec, options);
  rx.Join();
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.Complete());
  EXPECT_LE(result.sent, 2048u);
}

TEST_F(UsbTransferTest, ReceiverGoneEndsTheTransferAfterRetries) {
  // The device takes the header and two pieces, then goes away: every later
  // write fails, and after its retries the transfer ends (no hang).
  Bytes image = MakeImage(2048 * 64, 1);
  auto [host, dev] = SocketPair(4096);
  Receiver rx(dev, 3);
  Recorder rec;
  auto t0 = std::chrono::steady_clock::now();
  auto result = zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), &rec);
  auto took = std::chrono::steady_clock::now() - t0;
  rx.Join();
  EXPECT_TRUE(result.headerWritten);
  EXPECT_FALSE(result.Complete());
  EXPECT_FALSE(result.cancelled);
  EXPECT_LT(result.sent, image.size() - 1024);
  EXPECT_LT(result.lastPercent, 100ul);
  EXPECT_EQ(rec.Of(zlink::kDwnInfo).size(), 1u);
  EXPECT_LT(took, std::chrono::seconds(60));
}

TEST_F(UsbTransferTest, CancelEndsTheRetriesOfADeviceThatStopsTakingData) {
  // The device takes nothing (and stays connected): once its buffer is full
  // every write times out, like the library's writes do. Leaving the dialog
  // must not wait for thousands of retries.
  Bytes image = MakeImage(2048 * 512, 1);
  auto [host, dev] = SocketPair(4096);
  timeval tv{0, 100 * 1000};
  ASSERT_EQ(::setsockopt(host, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv), 0);
  // Cancelled when the speed is first shown: a second into the transfer,
  // while a write waits on the full handle (the product's bound of 10 s
  // ends it otherwise).
  Options options;
  struct Canceller : zlink::UsbDownloadReporter {
    std::atomic<std::int32_t>* flag;
    void Status(int kind, const std::string&, long) override {
      if (kind == zlink::kDwnSpeed) flag->store(1);
    }
  } canceller;
  canceller.flag = &options.flag;
  auto t0 = std::chrono::steady_clock::now();
  auto result = zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), &canceller, options);
  auto took = std::chrono::steady_clock::now() - t0;
  ::close(dev);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.Complete());
  EXPECT_LT(took, std::chrono::seconds(20));
}

// Written is not taken: a device that goes away with pieces still queued
// for it (a large socket buffer took every write) has not received the
// image, whatever the writes returned.
TEST_F(UsbTransferTest, AnImageCountsOnlyWhenTheDeviceTookEveryByte) {
  Bytes image = MakeImage(2048 * 8, 1);
  auto [host, dev] = SocketPair(1 << 20);
  // Every piece fits the buffer before the device reads anything.
  Recorder rec;
  std::atomic<bool> allWritten{false};
  rec.onProgress = [&] {
    if (rec.progress.size() == 8) allWritten = true;
  };
  std::thread device([&, dev = dev] {
    // Reads the header and three pieces once everything is queued, then goes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!allWritten && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::vector<std::uint8_t> buf(4096);
    for (int i = 0; i < 4; ++i) ::recv(dev, buf.data(), buf.size(), 0);
    ::close(dev);
  });
  auto result = zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), &rec);
  device.join();
  EXPECT_EQ(result.sent, 2048u * 8) << "every write went through";
  EXPECT_FALSE(result.delivered);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.stop, zlink::UsbStop::kDeviceGone);
  // It took 6144 bytes; the queue it dropped may be gone before the
  // transfer looks, so the figure is a bound.
  EXPECT_FALSE(result.takenExact);
  EXPECT_GE(result.taken, 6144u);
  EXPECT_LE(result.taken, 16384u);
  EXPECT_EQ(zlink::UsbTransferFailureText(result).source,
            "Download failed: the device went away after taking at most " + std::to_string(result.taken) +
                " of 16384 bytes.");
}

// What the device took when a transfer ends short: the bytes written less
// what the handle still held then. A device that is still there (it
// stopped taking data, or the user cancelled) keeps what it holds, so the
// figure is exact; a handle that cannot tell gives the most it can be.
TEST_F(UsbTransferTest, TheFailureTextSaysWhatTheDeviceTook) {
  struct Case {
    const char* what;
    int type;             // of the local socket pair
    int sndbuf;           // 1 MiB: the whole payload fits in the queue
    int readFirst;        // messages the device reads (the header is the first)
    bool cancel;          // cancelled once every piece is written, else the bound ends it
    std::string text;     // with TAKEN for the figure
    std::uint64_t taken;  // 0: any figure of at least the bytes read
    bool exact;
  } cases[] = {
      {"stops taking data", SOCK_SEQPACKET, 4096, 4, false,
       "Download failed: the device took 6144 of 65536 bytes, then it took no data for 0.3 s.", 6144, true},
      {"stops with the rest queued", SOCK_SEQPACKET, 1 << 20, 2, false,
       "Download failed: the device took 2048 of 65536 bytes, then it took no data for 0.3 s.", 2048, true},
      {"cancelled with the rest queued", SOCK_SEQPACKET, 1 << 20, 9, true,
       "Download cancelled: the device had taken 16384 of 65536 bytes.", 16384, true},
      {"datagrams", SOCK_DGRAM, 1 << 20, 3, false,
       "Download failed: the device took 4096 of 65536 bytes, then it took no data for 0.3 s.", 4096, true},
      // A byte stream: its queue says nothing about whole writes.
      {"a handle that cannot tell", SOCK_STREAM, 1 << 20, 0, false,
       "Download failed: the device took at most 65536 of 65536 bytes, then it took no data for 0.3 s.",
       65536, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = MakeImage(2048 * 32, 1);
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, c.type | SOCK_CLOEXEC, 0, sv), 0);
    ::setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &c.sndbuf, sizeof c.sndbuf);
    const int dev = sv[1];
    std::atomic<bool> done{false}, read{false};
    std::thread device([&] {
      std::vector<std::uint8_t> buf(4096);
      for (int i = 0; i < c.readFirst; ++i) {
        pollfd p{dev, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ::recv(dev, buf.data(), buf.size(), 0);
      }
      read = true;
      while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // connected, silent
      ::close(dev);
    });
    Recorder rec;
    Options options(300);
    // Everything written into a queue that holds it all: the device reads
    // what it reads before the transfer goes on (its bound, or the cancel).
    rec.onProgress = [&] {
      if (rec.progress.back() < 100) return;
      for (int i = 0; i < 500 && !read; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (c.cancel) options.flag.store(1);
    };
    auto result = zlink::UsbTransfer(sv[0], zlink::ImageBytes(image.begin(), image.end()), &rec, options);
    done = true;
    device.join();
    EXPECT_FALSE(result.Complete());
    EXPECT_EQ(result.takenExact, c.exact);
    EXPECT_EQ(result.taken, c.taken);
    EXPECT_EQ(zlink::UsbTransferFailureText(result).source, c.text);
  }
}

// A device that stops taking data (and stays connected) ends the transfer
// once nothing was taken for the bound, in the payload or in the final wait
// for the queue to drain; a pause shorter than the bound does not.
TEST_F(UsbTransferTest, NoProgressForTheBoundEndsTheTransfer) {
  struct Case {
    const char* what;
    int sndbuf;     // 4096: about one piece in flight; 1 MiB: everything queued
    int readFirst;  // messages the device takes before it stops
  } cases[] = {
      {"stops during the payload", 4096, 3},
      {"stops with the rest queued", 1 << 20, 3},
      {"takes not even the header", 4096, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = MakeImage(2048 * 64, 1);
    auto [host, dev] = SocketPair(c.sndbuf);
    std::vector<std::uint8_t> buf(4096);
    std::atomic<bool> done{false};
    std::thread device([&, dev = dev] {
      for (int i = 0; i < c.readFirst; ++i) {
        pollfd p{dev, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ::recv(dev, buf.data(), buf.size(), 0);
      }
      while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // connected, silent
      ::close(dev);
    });
    Recorder rec;
    auto t0 = std::chrono::steady_clock::now();
    auto result = zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), &rec, Options(300));
    auto took = std::chrono::steady_clock::now() - t0;
    done = true;
    device.join();
    EXPECT_EQ(result.stop, zlink::UsbStop::kStalled);
    EXPECT_FALSE(result.Complete());
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_NE(zlink::UsbTransferFailureText(result).source.find("took no data for 0.3 s"), std::string::npos)
        << zlink::UsbTransferFailureText(result).source;
    EXPECT_EQ(rec.Of(zlink::kDwnInfo).size(), 1u) << "final time and rate still reported";
  }
  // A pause of 150 ms under a bound of 1 s: the image goes through.
  Bytes image = MakeImage(2048 * 16, 1);
  auto [host, dev] = SocketPair(4096);
  Receiver rx(dev, -1, 150);
  auto result =
      zlink::UsbTransfer(host, zlink::ImageBytes(image.begin(), image.end()), nullptr, Options(1000));
  rx.Join();
  EXPECT_TRUE(result.Complete()) << zlink::UsbTransferFailureText(result).source;
  EXPECT_EQ(Concat(rx.messages, 1), Bytes(image.begin() + 1024, image.end()));
  EXPECT_EQ(zlink::kUsbNoProgressMs, 10000u);
}

TEST(UsbImageLoad, LoadsWholeFilesAndRefusesWhatCannotBeSent) {
  testsupport::TempDir dir("zentro-usb-test");
  struct Case {
    std::string name;
    long size;  // -1: no file
    zlink::ImageLoad expect;
  };
  const Case cases[] = {
      {"empty", 0, zlink::ImageLoad::kTooShort},    {"short", 1023, zlink::ImageLoad::kTooShort},
      {"header-only", 1024, zlink::ImageLoad::kOk}, {"normal", 1024 + 5000, zlink::ImageLoad::kOk},
      {"missing", -1, zlink::ImageLoad::kCantOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / c.name;
    Bytes content;
    if (c.size >= 0) {
      content = c.size >= 1024 ? MakeImage(c.size - 1024) : Bytes(c.size, 0x24);
      path = testsupport::WriteFileIn(dir.path(), c.name, content);
    }
    zlink::ImageBytes image{1, 2, 3};
    platform::Text error;
    EXPECT_EQ(zlink::LoadUsbImage(path, &image, &error), c.expect);
    if (c.expect == zlink::ImageLoad::kOk) {
      EXPECT_EQ(Bytes(image.begin(), image.end()), content);
      EXPECT_TRUE(error.empty());
    } else {
      EXPECT_TRUE(image.empty());
      EXPECT_NE(error.source.find(path), std::string::npos) << error.source;
    }
  }
  // An image whose payload is shorter than its header declares (here 5000).
  Bytes cut = MakeImage(4000);
  for (int i = 0; i < 4; ++i) cut[7 + i] = static_cast<std::uint8_t>(5000u >> (8 * i));
  const std::string cutPath = testsupport::WriteFileIn(dir.path(), "cut", cut);
  platform::Text error;
  zlink::ImageBytes image;
  EXPECT_EQ(zlink::LoadUsbImage(cutPath, &image, &error), zlink::ImageLoad::kCutShort);
  EXPECT_EQ(error.source,
            "image cut short: its header declares 5000 payload bytes, the file holds 4000 (" + cutPath + ")");
  EXPECT_TRUE(image.empty());
  EXPECT_EQ(zlink::LoadUsbImage(dir.path(), &image, &error), zlink::ImageLoad::kCantOpen)
      << "a folder is not an image";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(zlink::LoadUsbImage(dir / "fifo", &image, &error), zlink::ImageLoad::kCantOpen)
      << "a FIFO is refused without waiting for a writer";
  EXPECT_EQ(zlink::MemoryFailText(123).source, "[ERROR:Memory Allocation Fail:(123)]\n");
}

}  // namespace
