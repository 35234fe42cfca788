// CComm on a real pseudo-terminal: the test holds the master side, the port
// opens the slave through a comN link in a per-test links folder, and a
// window on a plain message loop receives WM_COMM_TEXT.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/comm.h"
#include "link/set_com_dlg.h"
#include "platform/message_loop.h"
#include "support/files.h"
#include "support/pty.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr BYTE kPort = 201;  // far above any port the machine's rule can name

// Ends the process with a message if a step that must not block does.
class Watchdog {
 public:
  Watchdog(int seconds, const char* what)
      : thread_([this, seconds, what] {
          std::unique_lock<std::mutex> lock(mu_);
          if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: %s did not finish within %d s\n", what, seconds);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// The device end of the line.
class Pty : public testsupport::PseudoTerminal {
 public:
  void Send(const std::string& bytes) {
    size_t done = 0;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (done < bytes.size() && Clock::now() < deadline) {
      pollfd p{master(), POLLOUT, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      ssize_t n = write(master(), bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
    }
    ASSERT_EQ(done, bytes.size());
  }

  // Reads until count bytes came or timeoutMs passed.
  std::string Receive(size_t count, int timeoutMs) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count && Clock::now() < deadline) {
      pollfd p{master(), POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master(), buf, std::min(sizeof buf, count - got.size()));
      if (n > 0)
        got.append(buf, static_cast<size_t>(n));
      else if (n < 0 && errno != EAGAIN && errno != EINTR)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
  }
};

// Collects the text of every WM_COMM_TEXT as the main window does.
class TextWindow : public platform::MessageWindow {
 public:
  explicit TextWindow(platform::MessageLoop* loop) : MessageWindow(loop) {}
  ~TextWindow() override { Detach(); }
  LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override {
    if (msg != WM_COMM_TEXT || !comm) return 0;
    int length = comm->m_nTextLength;
    lengths.push_back(length);
    if (length < 1 || length > kCommTextSize || comm->m_szText[length - 1] != 0) {
      ++badTexts;
    } else {
      text.append(comm->m_szText, static_cast<size_t>(length - 1));
    }
    if (onText) onText();
    return 0;
  }
  CComm* comm = nullptr;
  std::string text;
  std::vector<int> lengths;
  int badTexts = 0;
  std::function<void()> onText;
};

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    ASSERT_FALSE(home_.path().empty());
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1), 0);
    fs::create_directories(home_ / "zentro/ports");
    fs::create_symlink(pty_.slave(), home_ / ("zentro/ports/com" + std::to_string(kPort)));
    window_.comm = &comm_;
  }
  void TearDown() override { comm_.Close(); }

  // The calling order of Connect.
  int Connect(CComm& comm, DWORD baud = 115200) {
    comm.SetParams(kPort, baud, 8, ONESTOPBIT, NOPARITY);
    if (!comm.InitOverlapped()) return 0;
    int ok = comm.Open();
    if (ok) comm.SetNotifyWindow(&window_);
    return ok;
  }

  bool WaitText(const std::string& wanted, DWORD ms = 10000) {
    return loop_.RunUntil([&] { return window_.text.size() >= wanted.size(); }, ms) && window_.text == wanted;
  }

  // Reads through comm.Read until count bytes came (bounded).
  std::string ReadFromTestThread(CComm& comm, size_t count, int timeoutMs = 10000) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    BYTE buf[256];
    while (got.size() < count && Clock::now() < deadline) {
      int n = comm.Read(buf, static_cast<int>(std::min(sizeof buf, count - got.size())));
      if (n > 0)
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

  Pty pty_;
  testsupport::TempDir home_{"zentro-comm"};
  platform::PlainMessageLoop loop_;
  TextWindow window_{&loop_};
  CComm comm_;
};

TEST_F(CommTest, OpenCloseReopenStartsANewReceiveThread) {
  EXPECT_FALSE(comm_.IsOpen());
  EXPECT_EQ(comm_.m_bRunning, 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    window_.text.clear();
    ASSERT_EQ(Connect(comm_), 1);
    EXPECT_TRUE(comm_.IsOpen());
    EXPECT_EQ(comm_.m_bRunning, 1);
    EXPECT_EQ(comm_.DevicePath(), pty_.slave());
    EXPECT_NE(comm_.ReceiveThreadId(), std::thread::id());
    // The device talks to the window, the port talks to the device.
    pty_.Send("ping" + std::to_string(round));
    EXPECT_TRUE(WaitText("ping" + std::to_string(round)));
    const std::string out = "pong" + std::to_string(round);
    EXPECT_EQ(comm_.Write(reinterpret_cast<const BYTE*>(out.data()), static_cast<int>(out.size())), 1);
    EXPECT_EQ(pty_.Receive(out.size(), 10000), out);
    Watchdog wd(30, "Close");
    EXPECT_EQ(comm_.Close(), 1);
    EXPECT_FALSE(comm_.IsOpen());
    EXPECT_EQ(comm_.m_bRunning, 0);
    EXPECT_EQ(comm_.ReceiveThreadId(), std::thread::id());
  }
  EXPECT_EQ(comm_.Close(), 1);  // closing a closed port is harmless
}

TEST_F(CommTest, LineIsRawAndEightBitClean) {
  ASSERT_EQ(Connect(comm_), 1);
  ASSERT_EQ(g_pCommThread->SuspendThread(), 0u);
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  pty_.Send(all);  // no echo, no CR/LF mapping, no flow control characters
  EXPECT_EQ(ReadFromTestThread(comm_, all.size()), all);
  comm_.Write(reinterpret_cast<const BYTE*>(all.data()), static_cast<int>(all.size()));
  EXPECT_EQ(pty_.Receive(all.size(), 10000), all);
  EXPECT_EQ(pty_.Receive(1, 200), "");  // nothing echoed back
  g_pCommThread->ResumeThread();
}

TEST_F(CommTest, SecondOpenOfTheSamePortFailsUntilTheFirstCloses) {
  ASSERT_EQ(Connect(comm_), 1);
  CComm other;
  EXPECT_EQ(Connect(other), 0);
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(other.m_bRunning, 0);
  EXPECT_EQ(comm_.Open(), 0);  // already open
  pty_.Send("still mine");
  EXPECT_TRUE(WaitText("still mine"));
  comm_.Close();
  EXPECT_EQ(Connect(other), 1);
  other.Close();
}

TEST_F(CommTest, OpenFailsForUnknownPortsAndRefusedSettings) {
  struct Case {
    BYTE port;
    DWORD baud;
    BYTE byteSize, stopBits, parity;
    int result;
  } cases[] = {
      {kPort, 115200, 8, ONESTOPBIT, NOPARITY, 1},  {kPort, 57600, 8, ONESTOPBIT, NOPARITY, 1},
      {kPort, 9600, 8, TWOSTOPBITS, EVENPARITY, 1}, {kPort, 9600, 8, ONE5STOPBITS, ODDPARITY, 1},
      {kPort, 9600, 7, ONESTOPBIT, MARKPARITY, 1},  {kPort, 9600, 8, ONESTOPBIT, SPACEPARITY, 1},
      {kPort, 12345, 8, ONESTOPBIT, NOPARITY, 0},   {kPort, 0, 8, ONESTOPBIT, NOPARITY, 0},
      {kPort, 115200, 9, ONESTOPBIT, NOPARITY, 0},  {kPort, 115200, 8, 3, NOPARITY, 0},
      {kPort, 115200, 8, ONESTOPBIT, 5, 0},         {kPort + 1, 115200, 8, ONESTOPBIT, NOPARITY, 0},
      {0, 115200, 8, ONESTOPBIT, NOPARITY, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "port " << int(c.port) << " baud " << c.baud << " bits "
                                    << int(c.byteSize) << " stop " << int(c.stopBits) << " parity "
                                    << int(c.parity));
    comm_.SetParams(c.port, c.baud, c.byteSize, c.stopBits, c.parity);
    ASSERT_EQ(comm_.InitOverlapped(), 1);
    EXPECT_EQ(comm_.Open(), c.result);
    EXPECT_EQ(comm_.IsOpen(), c.result == 1);
    EXPECT_EQ(comm_.m_bRunning, c.result);
    comm_.Close();
  }
  // A failed open released the port: it opens normally afterwards.
  EXPECT_EQ(Connect(comm_), 1);
  EXPECT_EQ(comm_.Configure(), 1);
  comm_.Close();
  EXPECT_EQ(comm_.Configure(), 0);  // nothing open
}

// A failed open says which cause it was, naming the port.
TEST_F(CommTest, OpenSaysWhichCauseFailed) {
  const std::string pty = "COM" + std::to_string(kPort) + " (" + pty_.slave() + ")";
  // More ports: a regular file and a folder under COM names.
  const std::string file = home_ / "not-a-line", folder = home_ / "a-folder";
  ASSERT_TRUE(testsupport::WriteBytes(file, {1, 2, 3}));
  fs::create_directories(folder);
  fs::create_symlink(file, home_ / "zentro/ports/com210");
  fs::create_symlink(folder, home_ / "zentro/ports/com211");
  CComm holder;  // holds the pty for the "in use" case
  struct Case {
    const char* what;
    BYTE port;
    DWORD baud;
    bool heldElsewhere, openAlready;
    std::string why;
  } const cases[] = {
      {"no such port", kPort + 1, 115200, false, false,
       "no serial port is named COM" + std::to_string(kPort + 1)},
      {"already open", kPort, 115200, false, true, pty + " is already open"},
      {"in use", kPort, 115200, true, false, pty + " is in use by another program"},
      {"not a line", 210, 115200, false, false,
       "COM210 (" + file + ") is not a serial line: Inappropriate ioctl for device"},
      {"a folder", 211, 115200, false, false, "cannot open COM211 (" + folder + "): Is a directory"},
      {"speed", kPort, 12345, false, false,
       pty + " cannot be set to 12345 bit/s, 8 data bits, no parity, 1 stop bit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.heldElsewhere) {
      ASSERT_EQ(Connect(holder), 1);
    }
    if (c.openAlready) {
      ASSERT_EQ(Connect(comm_), 1);
    }
    CComm fresh;
    CComm& comm = c.openAlready ? comm_ : fresh;
    comm.SetParams(c.port, c.baud, 8, ONESTOPBIT, NOPARITY);
    platform::Text why = platform::Text::Same("(nothing)");
    EXPECT_EQ(comm.Open(&why), 0);
    EXPECT_EQ(why.source, c.why);
    EXPECT_EQ(comm.IsOpen(), c.openAlready);
    comm_.Close();
    holder.Close();
  }
}

// A raw line: no flow control, no input or output processing, no line
// discipline, and reads that return at once with what is there.
void ExpectRawLine(const termios& t) {
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR));
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST(CommLine, SettingsFollowTheCodes) {
  const tcflag_t kLine = CSIZE | PARENB | PARODD | CSTOPB | CMSPAR;
  struct Case {
    DWORD baud;
    BYTE byteSize, stopBits, parity;
    bool ok;
    tcflag_t line;
    speed_t speed;
  } cases[] = {
      {115200, 8, ONESTOPBIT, NOPARITY, true, CS8, B115200},
      {57600, 8, ONESTOPBIT, NOPARITY, true, CS8, B57600},
      {9600, 7, ONESTOPBIT, ODDPARITY, true, CS7 | PARENB | PARODD, B9600},
      {9600, 8, TWOSTOPBITS, EVENPARITY, true, CS8 | PARENB | CSTOPB, B9600},
      {9600, 8, ONE5STOPBITS, MARKPARITY, true, CS8 | PARENB | PARODD | CMSPAR | CSTOPB, B9600},
      {9600, 5, ONESTOPBIT, SPACEPARITY, true, CS5 | PARENB | CMSPAR, B9600},
      {921600, 6, ONESTOPBIT, NOPARITY, true, CS6, B921600},
      {12345, 8, ONESTOPBIT, NOPARITY, false, 0, 0},
      {115200, 9, ONESTOPBIT, NOPARITY, false, 0, 0},
      {115200, 4, ONESTOPBIT, NOPARITY, false, 0, 0},
      {115200, 8, 3, NOPARITY, false, 0, 0},
      {115200, 8, ONESTOPBIT, 5, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "baud " << c.baud << " bits " << int(c.byteSize) << " stop "
                                    << int(c.stopBits) << " parity " << int(c.parity));
    termios t;
    std::memset(&t, 0, sizeof t);
    // Start from a cooked line with flow control, as a fresh device may be.
    t.c_iflag = ICRNL | IXON | IXOFF;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_cflag = CRTSCTS | CS7 | PARENB | CSTOPB;
    ASSERT_EQ(zlink::FillLineSettings(&t, c.baud, c.byteSize, c.stopBits, c.parity), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(t.c_cflag & kLine, c.line);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity != NOPARITY);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    ExpectRawLine(t);
  }
}

TEST_F(CommTest, AppliesLineSettingsToTheDevice) {
  // Look at the line through a second descriptor of the terminal (only
  // possible where exclusive mode lets the test in, e.g. as root). A
  // pseudo-terminal keeps speed and stop bits; it always reports 8 bits
  // without parity.
  comm_.SetParams(kPort, 57600, 8, TWOSTOPBITS, NOPARITY);
  ASSERT_EQ(comm_.Open(), 1);
  int fd = open(pty_.slave().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "exclusive mode keeps the test out";
  termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&t), B57600);
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  ExpectRawLine(t);
}

TEST_F(CommTest, AppendReceivedExpandsLineFeedsAndCountsTheTerminator) {
  comm_.SetNotifyWindow(&window_);
  struct Case {
    std::string chunk;
    std::string text;
    std::vector<int> lengths;
  } cases[] = {
      {"AB\nC", "AB\r\nC", {6}},
      {"\r", "\r", {2}},
      {"\r\n", "\r\r\n", {4}},
      {"", "", {1}},
      {std::string(80, '\n'),
       [] {
         std::string s;
         for (int i = 0; i < 80; ++i) s += "\r\n";
         return s;
       }(),
       {161}},
      {std::string(200, 'x'), std::string(200, 'x'), {81, 81, 41}},  // longer than a chunk: in pieces
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.chunk));
    window_.text.clear();
    window_.lengths.clear();
    comm_.m_nLastRead = static_cast<int>(c.chunk.size());
    comm_.AppendReceived(reinterpret_cast<const BYTE*>(c.chunk.data()));
    EXPECT_EQ(window_.text, c.text);
    EXPECT_EQ(window_.lengths, c.lengths);
    EXPECT_EQ(window_.badTexts, 0);
    EXPECT_EQ(comm_.m_nTextLength, 0);
  }
}

TEST_F(CommTest, ReceivedLineFeedsReachTheWindowExpanded) {
  ASSERT_EQ(Connect(comm_), 1);
  pty_.Send("AB\nC");
  EXPECT_TRUE(WaitText("AB\r\nC"));
  window_.text.clear();
  pty_.Send("\r");
  EXPECT_TRUE(WaitText("\r"));
  EXPECT_EQ(window_.badTexts, 0);
}

TEST_F(CommTest, BurstOfLineFeedsLongerThanAChunkArrivesWhole) {
  ASSERT_EQ(Connect(comm_), 1);
  pty_.Send(std::string(300, '\n') + "end");
  std::string wanted;
  for (int i = 0; i < 300; ++i) wanted += "\r\n";
  wanted += "end";
  EXPECT_TRUE(WaitText(wanted));
  EXPECT_EQ(window_.badTexts, 0);
  EXPECT_GE(window_.lengths.size(), 4u);  // chunks of at most 80 bytes
  for (int length : window_.lengths) EXPECT_LE(length, kCommTextSize);
}

TEST_F(CommTest, ReadWithNothingWaitingReturnsZeroAndKeepsTheLastCount) {
  BYTE buf[16];
  EXPECT_EQ(comm_.Read(buf, sizeof buf), 0);  // closed
  ASSERT_EQ(Connect(comm_), 1);
  g_pCommThread->SuspendThread();
  comm_.m_nLastRead = 7;
  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_EQ(comm_.Read(buf, sizeof buf), 0);
  EXPECT_EQ(comm_.m_nLastRead, 7);
  EXPECT_EQ(buf[0], 0xEE);
  pty_.Send("xyz");
  EXPECT_EQ(ReadFromTestThread(comm_, 3), "xyz");
  EXPECT_GE(comm_.m_nLastRead, 1);
  EXPECT_LE(comm_.m_nLastRead, 3);
  // At most max bytes per read.
  pty_.Send("0123456789");
  std::string got;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (got.size() < 10 && Clock::now() < deadline) {
    int n = comm_.Read(buf, 4);
    EXPECT_LE(n, 4);
    if (n > 0) {
      EXPECT_EQ(comm_.m_nLastRead, n);
      got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  EXPECT_EQ(got, "0123456789");
  g_pCommThread->ResumeThread();
}

TEST_F(CommTest, WritesOf64KiBArriveCompletelyAndInOrder) {
  ASSERT_EQ(Connect(comm_), 1);
  std::mt19937 rng(7);
  // Several writes, one far beyond what the line takes at once: each
  // returns at once, nothing is dropped or reordered.
  const size_t sizes[] = {1, 1000, 64 * 1024, 18};
  std::string data(1 + 1000 + 64 * 1024 + 18, '\0');
  for (auto& ch : data) ch = static_cast<char>(rng());
  size_t at = 0;
  for (size_t size : sizes) {
    EXPECT_EQ(comm_.Write(reinterpret_cast<const BYTE*>(data.data() + at), static_cast<int>(size)), 1);
    at += size;
  }
  ASSERT_EQ(at, data.size());
  std::string got = pty_.Receive(data.size(), 20000);
  ASSERT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
  EXPECT_TRUE(comm_.WaitWriteDone(10000));
}

TEST_F(CommTest, WriteFromAnotherThreadWhileClosingNeitherCrashesNorHangs) {
  ASSERT_EQ(Connect(comm_), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    std::string block(4096, 'w');
    while (!stop) {
      comm_.Write(reinterpret_cast<const BYTE*>(block.data()), static_cast<int>(block.size()));
      ++writes;
    }
  });
  // Closed once the writer is under way (bounded).
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (writes.load() == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GT(writes.load(), 0);
  {
    Watchdog wd(30, "Close with a busy writer");
    comm_.Close();
  }
  stop = true;
  writer.join();
  EXPECT_FALSE(comm_.IsOpen());
}

TEST_F(CommTest, SuspendedThreadTakesNoBytesUntilResumed) {
  EXPECT_EQ(g_pCommThread->SuspendThread(), 0u);  // no thread: harmless
  EXPECT_EQ(g_pCommThread->ResumeThread(), 0u);
  ASSERT_EQ(Connect(comm_), 1);
  // Suspend in the middle of a burst, as the update run does from the UI
  // thread: the receive thread waits for this handler, and more bytes are
  // waiting when it goes on.
  bool suspended = false;
  window_.onText = [&] {
    if (suspended) return;
    suspended = true;
    EXPECT_EQ(g_pCommThread->SuspendThread(), 0u);
    pty_.Send("hidden");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  pty_.Send("a");
  ASSERT_TRUE(WaitText("a"));
  window_.onText = nullptr;
  EXPECT_EQ(g_pCommThread->SuspendCount(), 1u);
  loop_.PumpFor(300);
  EXPECT_EQ(window_.text, "a");
  EXPECT_EQ(ReadFromTestThread(comm_, 6), "hidden");  // still waiting for us
  // Counted like a thread's suspend count.
  EXPECT_EQ(g_pCommThread->SuspendThread(), 1u);
  EXPECT_EQ(g_pCommThread->ResumeThread(), 2u);
  pty_.Send("x");
  loop_.PumpFor(200);
  EXPECT_EQ(window_.text, "a");
  EXPECT_EQ(g_pCommThread->ResumeThread(), 1u);
  EXPECT_TRUE(WaitText("ax"));
  EXPECT_EQ(g_pCommThread->ResumeThread(), 0u);  // not suspended: stays 0
  pty_.Send("b");
  EXPECT_TRUE(WaitText("axb"));
}

TEST_F(CommTest, SuspendInTheMiddleOfTrafficSplitsTheStreamCleanly) {
  // The port is suspended while a burst is being received, and the device
  // goes on sending. What the window got before, plus what the test reads
  // afterwards, is the stream in order, and the window gets nothing more.
  ASSERT_EQ(Connect(comm_), 1);
  std::string stream;
  for (int i = 0; i < 20000; ++i) stream.push_back(static_cast<char>('a' + i % 26));
  const size_t firstPart = 5000;
  pty_.Send(stream.substr(0, firstPart));
  ASSERT_TRUE(loop_.RunUntil([&] { return window_.text.size() >= 2000; }, 10000));
  g_pCommThread->SuspendThread();
  loop_.PumpFor(300);  // a chunk read before the suspension may still come
  const std::string before = window_.text;
  ASSERT_LE(before.size(), firstPart);
  std::thread device([&] {
    for (size_t at = firstPart; at < stream.size(); at += 500) {
      pty_.Send(stream.substr(at, 500));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::string after = ReadFromTestThread(comm_, stream.size() - before.size(), 20000);
  device.join();
  loop_.PumpFor(200);
  EXPECT_EQ(window_.text.size(), before.size());
  EXPECT_TRUE(before + after == stream) << before.size() << " + " << after.size();
  g_pCommThread->ResumeThread();
  pty_.Send("!");
  EXPECT_TRUE(WaitText(before + "!"));
}

TEST_F(CommTest, CloseWhileTheThreadWaitsForTheWindowDoesNotDeadlock) {
  ASSERT_EQ(Connect(comm_), 1);
  pty_.Send("first");
  // Do not pump: the receive thread blocks in the send to this thread.
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!comm_.IsDelivering() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(comm_.IsDelivering());
  {
    Watchdog wd(30, "Close from the window's thread");
    EXPECT_EQ(comm_.Close(), 1);
  }
  EXPECT_FALSE(comm_.IsOpen());
  // The port is free again at once, and the old thread's text comes before
  // anything of the new one.
  ASSERT_EQ(Connect(comm_), 1);
  pty_.Send("second");
  EXPECT_TRUE(WaitText("firstsecond")) << testing::PrintToString(window_.text);
  {
    Watchdog wd(30, "Close");
    comm_.Close();
  }
}

TEST_F(CommTest, DestroyingThePortWhileItsThreadWaitsForTheWindowDoesNotHang) {
  auto comm = std::make_unique<CComm>();
  window_.comm = nullptr;  // the window must not read a port that is gone
  ASSERT_EQ(Connect(*comm), 1);
  pty_.Send("late");
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!comm->IsDelivering() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(comm->IsDelivering());
  {
    Watchdog wd(30, "~CComm");
    comm.reset();
  }
  loop_.PumpFor(100);  // answers the old send; the thread ends on its own
  // The port is released.
  window_.comm = &comm_;
  ASSERT_EQ(Connect(comm_), 1);
  pty_.Send("next");
  EXPECT_TRUE(WaitText("next"));
}

TEST(CommThread, WithoutAPortEndsAtOnce) { EXPECT_EQ(CommThreadProc(nullptr), 0xFFFFFFFFu); }

TEST(SetComDlg, StartsAtZeroAndAcceptsPortsOneToTen) {
  CSetComDlg dlg;
  EXPECT_EQ(dlg.m_nPort, 0);
  EXPECT_EQ(dlg.m_nSpeed, 0);
  for (int port : {-1, 0, 11, 255}) EXPECT_FALSE(CSetComDlg::AcceptsPort(port)) << port;
  for (int port : {1, 4, 5, 10}) EXPECT_TRUE(CSetComDlg::AcceptsPort(port)) << port;
}

}  // namespace
