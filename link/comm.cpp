#include "link/comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <string>

#include "platform/serial_ports.h"
#include "platform/unique.h"

using platform::Text;

// What the receive threads of one CComm share with it. `sending` is the run
// whose thread waits for the window to answer WM_COMM_TEXT (at most one: a
// thread claims it before it writes m_szText).
struct CComm::Core {
  std::mutex mu;
  std::condition_variable cv;
  Run* sending = nullptr;
};

// One Open ... Close of the port.
struct CComm::Run {
  std::shared_ptr<Core> core;
  int portFd = -1;          // closed by Close once no thread of this run can use it
  platform::UniqueFd wake;  // eventfd, readable once the run is stopped
  std::atomic<bool> stop{false};
  std::mutex mu;  // held around every read of the receive thread
  std::condition_variable cv;
  DWORD suspendCount = 0;  // guarded by mu
};

struct CommThreadParam {
  CComm* comm = nullptr;
  std::shared_ptr<CComm::Run> run;
};

namespace {

// The receive thread that g_pCommThread acts on.
std::mutex g_currentMu;
std::weak_ptr<CComm::Run> g_currentRun;

std::shared_ptr<CComm::Run> CurrentRun() {
  std::lock_guard<std::mutex> lock(g_currentMu);
  return g_currentRun.lock();
}

CCommThread g_commThread;

bool SpeedFor(DWORD baud, speed_t* speed) {
  static const struct {
    DWORD baud;
    speed_t speed;
  } kSpeeds[] = {
      {50, B50},           {75, B75},         {110, B110},       {134, B134},     {150, B150},
      {200, B200},         {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
      {2400, B2400},       {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
      {57600, B57600},     {115200, B115200}, {230400, B230400},
#ifdef B460800
      {460800, B460800},
#endif
#ifdef B500000
      {500000, B500000},
#endif
#ifdef B576000
      {576000, B576000},
#endif
#ifdef B921600
      {921600, B921600},
#endif
#ifdef B1000000
      {1000000, B1000000},
#endif
#ifdef B1152000
      {1152000, B1152000},
#endif
#ifdef B1500000
      {1500000, B1500000},
#endif
#ifdef B2000000
      {2000000, B2000000},
#endif
#ifdef B2500000
      {2500000, B2500000},
#endif
#ifdef B3000000
      {3000000, B3000000},
#endif
#ifdef B3500000
      {3500000, B3500000},
#endif
#ifdef B4000000
      {4000000, B4000000},
#endif
  };
  for (const auto& s : kSpeeds) {
    if (s.baud == baud) {
      *speed = s.speed;
      return true;
    }
  }
  return false;
}

void Signal(int eventFd) {
  std::uint64_t one = 1;
  ssize_t n;
  do {
    n = ::write(eventFd, &one, sizeof one);
  } while (n < 0 && errno == EINTR);
}

// Waits up to ms for the run to be stopped.
void Nap(const CComm::Run& run, int ms) {
  pollfd w{run.wake.get(), POLLIN, 0};
  ::poll(&w, 1, ms);
}

}  // namespace

CCommThread* const g_pCommThread = &g_commThread;

DWORD CCommThread::SuspendThread() {
  auto run = CurrentRun();
  if (!run) return 0;
  // Taking the lock waits for a read in progress; the thread checks the
  // count under the same lock before each read.
  std::lock_guard<std::mutex> lock(run->mu);
  DWORD previous = run->suspendCount;
  if (run->suspendCount < 0x7F) ++run->suspendCount;
  return previous;
}

DWORD CCommThread::ResumeThread() {
  auto run = CurrentRun();
  if (!run) return 0;
  DWORD previous;
  {
    std::lock_guard<std::mutex> lock(run->mu);
    previous = run->suspendCount;
    if (run->suspendCount > 0) --run->suspendCount;
  }
  run->cv.notify_all();
  return previous;
}

DWORD CCommThread::SuspendCount() const {
  auto run = CurrentRun();
  if (!run) return 0;
  std::lock_guard<std::mutex> lock(run->mu);
  return run->suspendCount;
}

UINT CommThreadProc(void* param) {
  std::unique_ptr<CommThreadParam> p(static_cast<CommThreadParam*>(param));
  if (!p || !p->comm || !p->run) return 0xFFFFFFFF;
  CComm* comm = p->comm;
  std::shared_ptr<CComm::Run> run = std::move(p->run);
  BYTE chunk[kCommChunkSize];
  while (!run->stop) {
    {
      std::unique_lock<std::mutex> lock(run->mu);
      run->cv.wait(lock, [&] { return run->stop.load() || run->suspendCount == 0; });
    }
    if (run->stop) break;
    pollfd fds[2] = {{run->portFd, POLLIN, 0}, {run->wake.get(), POLLIN, 0}};
    int ready = ::poll(fds, 2, 1000);
    if (run->stop) break;
    if (ready < 0) {
      if (errno != EINTR) Nap(*run, 100);
      continue;
    }
    if (!(fds[0].revents & POLLIN)) {
      // Hang-up or error (adapter gone, other end closed): nothing will
      // come, so look again only now and then instead of spinning.
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) Nap(*run, 250);
      continue;
    }
    bool gotAny = false;
    for (;;) {
      int n;
      {
        std::lock_guard<std::mutex> lock(run->mu);
        if (run->stop || run->suspendCount > 0) break;
        std::memset(chunk, 0, sizeof chunk);
        n = comm->Read(chunk, kCommChunkSize);
      }
      if (n <= 0) break;
      gotAny = true;
      if (!comm->Deliver(chunk, n, run.get())) return 1;  // closed meanwhile
    }
    if (!gotAny && !run->stop) {
      bool suspended;
      {
        std::lock_guard<std::mutex> lock(run->mu);
        suspended = run->suspendCount > 0;
      }
      if (!suspended) Nap(*run, 50);  // readable but nothing to read
    }
  }
  return 1;
}

CComm::CComm() : m_core(std::make_shared<Core>()) {}

CComm::~CComm() {
  Close();
  ReapThreads(true);
}

void CComm::SetNotifyWindow(HWND wnd) { m_hNotifyWnd.store(wnd); }

void CComm::SetParams(BYTE port, DWORD baud, BYTE byteSize, BYTE stopBits, BYTE parity) {
  m_bPort = port;
  m_dwBaudRate = baud;
  m_bByteSize = byteSize;
  m_bStopBits = stopBits;
  m_bParity = parity;
}

int CComm::InitOverlapped() { return 1; }

bool CComm::IsOpen() const {
  std::shared_lock<std::shared_mutex> io(m_ioMu);
  return m_hComm != INVALID_HANDLE_VALUE;
}

namespace {

// "COM3 (/dev/ttyS2)": how a reason names the port.
std::string PortName(BYTE port, const std::string& device) {
  std::string name = "COM" + std::to_string(port);
  if (!device.empty()) name += " (" + device + ")";
  return name;
}

void SetWhy(Text* why, const Text& text) {
  if (why) *why = text;
}

Text ParityName(BYTE parity) {
  switch (parity) {
    case NOPARITY: return Text::translate("SerialPort", "no parity");
    case ODDPARITY: return Text::translate("SerialPort", "odd parity");
    case EVENPARITY: return Text::translate("SerialPort", "even parity");
    case MARKPARITY: return Text::translate("SerialPort", "mark parity");
    case SPACEPARITY: return Text::translate("SerialPort", "space parity");
    default: return Text::translate("SerialPort", "an unknown parity");
  }
}

Text StopBitsName(BYTE stopBits) {
  switch (stopBits) {
    case ONESTOPBIT: return Text::translate("SerialPort", "1 stop bit");
    case ONE5STOPBITS: return Text::translate("SerialPort", "1.5 stop bits");
    case TWOSTOPBITS: return Text::translate("SerialPort", "2 stop bits");
    default: return Text::translate("SerialPort", "an unknown number of stop bits");
  }
}

}  // namespace

int CComm::Open(Text* why) {
  if (IsOpen()) {
    // The port is ours already; a second open is refused.
    SetWhy(why, Text::translate("SerialPort", "%1 is already open").Arg({PortName(m_bPort, m_strDevice)}));
    return 0;
  }
  std::string device;
  if (!platform::ResolveComPort(m_bPort, &device)) {
    SetWhy(why,
           Text::translate("SerialPort", "no serial port is named COM%1").Arg({std::to_string(m_bPort)}));
    return 0;
  }
  const std::string name = PortName(m_bPort, device);
  platform::UniqueFd port(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!port) {
    SetWhy(why, Text::translate("SerialPort", "cannot open %1: %2").Arg({name, std::strerror(errno)}));
    return 0;
  }
  const int fd = port.get();
  // Exclusive use: the lock keeps out every other opener that plays by the
  // rules (also root, whom TIOCEXCL does not stop); TIOCEXCL keeps out other
  // programs that open the device plainly.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    SetWhy(why, Text::translate("SerialPort", "%1 is in use by another program").Arg({name}));
    return 0;
  }
  ::ioctl(fd, TIOCEXCL);
  ::tcflush(fd, TCIOFLUSH);
  {
    std::unique_lock<std::shared_mutex> io(m_ioMu);
    m_hComm = fd;
  }
  m_strDevice = device;
  // Until the receive thread runs, every way out gives the port up again.
  platform::ScopeExit giveUpPort([&] {
    std::unique_lock<std::shared_mutex> io(m_ioMu);
    ::ioctl(fd, TIOCNXCL);
    port.reset();
    m_hComm = INVALID_HANDLE_VALUE;
  });
  Text configureWhy;
  int configured = Configure(&configureWhy);
  if (!configured) {
    m_bRunning = 0;
    SetWhy(why, configureWhy);
    return 0;
  }

  auto run = std::make_shared<Run>();
  run->core = m_core;
  run->portFd = fd;
  run->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!run->wake) {
    SetWhy(why, Text::translate("SerialPort", "cannot start the receive thread of %1: %2")
                    .Arg({Text::Same(name), Text::Same("Failed to create event for thread!")}));
    return 0;
  }
  {
    // A thread of an earlier run may still wait for the window with its
    // text in the buffer; that text is left for the window to read.
    std::lock_guard<std::mutex> lock(m_core->mu);
    if (!m_core->sending) m_nTextLength = 0;
  }
  m_bRunning = 1;
  auto* param = new CommThreadParam{this, run};
  try {
    m_thread = std::thread(CommThreadProc, param);
  } catch (const std::exception& e) {
    delete param;
    m_bRunning = 0;
    SetWhy(why,
           Text::translate("SerialPort", "cannot start the receive thread of %1: %2").Arg({name, e.what()}));
    return 0;
  }
  // The port is the run's now: Close gives it up.
  giveUpPort.Dismiss();
  port.release();
  m_run = run;
  {
    std::lock_guard<std::mutex> lock(m_writeMu);
    m_writeRun = run;
  }
  {
    std::lock_guard<std::mutex> lock(g_currentMu);
    g_currentRun = run;
  }
  return configured;
}

namespace zlink {

bool IsLineSpeed(DWORD baud) {
  speed_t speed;
  return SpeedFor(baud, &speed);
}

}  // namespace zlink

namespace zlink {

bool FillLineSettings(struct termios* t, DWORD baud, BYTE byteSize, BYTE stopBits, BYTE parity) {
  speed_t speed;
  if (!t || !SpeedFor(baud, &speed)) return false;
  tcflag_t size;
  switch (byteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
  }
  tcflag_t bits;
  switch (parity) {
    case NOPARITY: bits = 0; break;
    case ODDPARITY: bits = PARENB | PARODD; break;
    case EVENPARITY: bits = PARENB; break;
#ifdef CMSPAR
    case MARKPARITY: bits = PARENB | PARODD | CMSPAR; break;
    case SPACEPARITY: bits = PARENB | CMSPAR; break;
#endif
    default: return false;
  }
  if (stopBits > TWOSTOPBITS) return false;
  ::cfmakeraw(t);
  // Binary, no software flow control, no translation; parity is checked
  // when the line has parity.
  t->c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | IGNBRK | BRKINT);
  if (bits) t->c_iflag |= INPCK;
  t->c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
#ifdef CMSPAR
  t->c_cflag &= ~CMSPAR;
#endif
  t->c_cflag |= size | bits | CLOCAL | CREAD;
  if (stopBits != ONESTOPBIT) t->c_cflag |= CSTOPB;  // 1.5 is sent as 2
  // Reads never wait: they take what is there.
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  t->c_cc[VSTART] = 0x11;
  t->c_cc[VSTOP] = 0x13;
  return ::cfsetispeed(t, speed) == 0 && ::cfsetospeed(t, speed) == 0;
}

}  // namespace zlink

int CComm::Configure(Text* why) {
  std::shared_lock<std::shared_mutex> io(m_ioMu);
  const Text name = Text::Same(PortName(m_bPort, m_strDevice));
  int fd = static_cast<int>(m_hComm);
  if (fd < 0) {
    SetWhy(why, Text::translate("SerialPort", "%1 is not open").Arg({name}));
    return 0;
  }
  termios t;
  if (::tcgetattr(fd, &t) != 0) {
    SetWhy(why, Text::translate("SerialPort", "%1 is not a serial line: %2")
                    .Arg({name, Text::Same(std::strerror(errno))}));
    return 0;
  }
  if (!zlink::FillLineSettings(&t, m_dwBaudRate, m_bByteSize, m_bStopBits, m_bParity)) {
    SetWhy(why,
           Text::translate("SerialPort", "%1 cannot be set to %2 bit/s, %3 data bits, %4, %5")
               .Arg({name, Text::Same(std::to_string(m_dwBaudRate)), Text::Same(std::to_string(m_bByteSize)),
                     ParityName(m_bParity), StopBitsName(m_bStopBits)}));
    return 0;
  }
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    SetWhy(why, Text::translate("SerialPort", "%1 refused its line settings: %2")
                    .Arg({name, Text::Same(std::strerror(errno))}));
    return 0;
  }
  // tcsetattr succeeds when any part was taken: the speed must be the one
  // asked for. (Character size and parity are not checked: a
  // pseudo-terminal always reports 8 bits without parity.)
  termios got;
  if (::tcgetattr(fd, &got) != 0 || ::cfgetospeed(&got) != ::cfgetospeed(&t)) {
    SetWhy(why, Text::translate("SerialPort", "%1 did not take the speed %2 bit/s")
                    .Arg({name, Text::Same(std::to_string(m_dwBaudRate))}));
    return 0;
  }
  // DTR and RTS on (a pseudo-terminal has no modem lines; that is fine).
  int bits = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &bits);
  return 1;
}

int CComm::Read(BYTE* buffer, int max) {
  std::shared_lock<std::shared_mutex> io(m_ioMu);
  int fd = static_cast<int>(m_hComm);
  if (fd < 0 || !buffer || max <= 0) return 0;
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0) waiting = 0;
  int count = waiting < max ? waiting : max;
  if (count <= 0) return 0;
  ssize_t n;
  do {
    n = ::read(fd, buffer, static_cast<size_t>(count));
  } while (n < 0 && errno == EINTR);
  m_nLastRead = n > 0 ? static_cast<int>(n) : 0;
  return m_nLastRead;
}

int CComm::Write(const BYTE* data, int count) {
  if (!data || count <= 0) return 1;
  std::shared_lock<std::shared_mutex> io(m_ioMu);
  int fd = static_cast<int>(m_hComm);
  if (fd < 0) return 1;
  std::lock_guard<std::mutex> lock(m_writeMu);
  if (!m_writeRun || m_writeRun->stop) return 1;
  size_t done = 0;
  if (m_writeHead == m_writeQueue.size()) {
    // Nothing queued before us: hand the driver what it takes now.
    while (done < static_cast<size_t>(count)) {
      ssize_t n = ::write(fd, data + done, static_cast<size_t>(count) - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        return 1;  // the line is gone; write errors are not reported
      } else {
        break;
      }
    }
    if (done == static_cast<size_t>(count)) return 1;
    m_writeQueue.clear();
    m_writeHead = 0;
  }
  // The rest goes out from the writer thread, in order.
  m_writeQueue.insert(m_writeQueue.end(), data + done, data + count);
  if (!m_writer.joinable()) {
    try {
      m_writer = std::thread(&CComm::WriterLoop, this, m_writeRun);
    } catch (...) {
      m_writeQueue.clear();
      m_writeHead = 0;
      return 1;
    }
  }
  m_writeCv.notify_all();
  return 1;
}

void CComm::WriterLoop(std::shared_ptr<Run> run) {
  std::unique_lock<std::mutex> lock(m_writeMu);
  for (;;) {
    m_writeCv.wait(lock, [&] { return run->stop.load() || m_writeHead < m_writeQueue.size(); });
    if (run->stop) return;
    lock.unlock();
    pollfd fds[2] = {{run->portFd, POLLOUT, 0}, {run->wake.get(), POLLIN, 0}};
    int ready = ::poll(fds, 2, 1000);
    lock.lock();
    if (run->stop) return;
    if (ready <= 0 || !(fds[0].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) continue;
    ssize_t n = ::write(run->portFd, m_writeQueue.data() + m_writeHead, m_writeQueue.size() - m_writeHead);
    if (n > 0) {
      m_writeHead += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      m_writeHead = m_writeQueue.size();  // the line is gone: drop the rest
    } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      lock.unlock();
      Nap(*run, 100);
      lock.lock();
    }
    if (m_writeHead == m_writeQueue.size()) {
      m_writeQueue.clear();
      m_writeHead = 0;
      m_writeCv.notify_all();
    }
  }
}

void CComm::StopWriter() {
  std::thread writer;
  {
    std::lock_guard<std::mutex> lock(m_writeMu);
    writer = std::move(m_writer);
    m_writeRun.reset();
    m_writeQueue.clear();
    m_writeHead = 0;
  }
  m_writeCv.notify_all();
  if (writer.joinable()) writer.join();
}

bool CComm::WaitWriteDone(DWORD timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    bool queued;
    {
      std::lock_guard<std::mutex> lock(m_writeMu);
      queued = m_writeHead < m_writeQueue.size();
    }
    if (!queued) {
      std::shared_lock<std::shared_mutex> io(m_ioMu);
      int fd = static_cast<int>(m_hComm);
      if (fd < 0) return true;
      int pending = 0;
      if (::ioctl(fd, TIOCOUTQ, &pending) != 0 || pending == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool CComm::Deliver(const BYTE* chunk, int count, Run* run) {
  if (count < 0) count = 0;
  int done = 0;
  do {
    int piece = count - done < kCommChunkSize ? count - done : kCommChunkSize;
    HWND wnd;
    {
      std::unique_lock<std::mutex> lock;
      if (run) {
        // One sender at a time: a thread of an earlier run may still wait
        // for the window with its text in m_szText. The object is touched
        // only under the lock and while not stopped, so Close and the
        // destructor can tell whether the thread still needs it.
        lock = std::unique_lock<std::mutex>(run->core->mu);
        run->core->cv.wait(lock, [&] { return run->stop.load() || run->core->sending == nullptr; });
        if (run->stop) return false;
        run->core->sending = run;
      }
      int length = 0;
      for (int i = 0; i < piece; ++i) {
        BYTE b = chunk[done + i];
        if (b == 0x0A) m_szText[length++] = 0x0D;
        m_szText[length++] = static_cast<char>(b);
      }
      m_szText[length++] = 0;
      m_nTextLength = length;
      wnd = m_hNotifyWnd.load();
    }
    ::SendMessage(wnd, WM_COMM_TEXT, 0, 0);
    if (run) {
      std::lock_guard<std::mutex> lock(run->core->mu);
      bool stopped = run->stop;
      if (!stopped) m_nTextLength = 0;
      run->core->sending = nullptr;
      run->core->cv.notify_all();
      if (stopped) return false;  // Close came meanwhile: hands off the object
    } else {
      m_nTextLength = 0;
    }
    done += piece;
  } while (done < count);
  return true;
}

void CComm::AppendReceived(const BYTE* chunk) {
  if (!chunk) return;
  Deliver(chunk, m_nLastRead, nullptr);
}

std::thread::id CComm::ReceiveThreadId() const {
  return m_run && m_thread.joinable() ? m_thread.get_id() : std::thread::id();
}

bool CComm::IsDelivering() const {
  std::lock_guard<std::mutex> lock(m_core->mu);
  return m_core->sending != nullptr;
}

int CComm::Close() {
  m_bRunning = 0;
  std::shared_ptr<Run> run = std::move(m_run);
  if (run) {
    {
      std::lock_guard<std::mutex> lock(run->mu);
      run->stop = true;
    }
    run->cv.notify_all();
    bool sending;
    {
      std::lock_guard<std::mutex> lock(m_core->mu);
      sending = m_core->sending == run.get();
    }
    m_core->cv.notify_all();
    Signal(run->wake.get());
    if (m_thread.joinable()) {
      // Joining a thread that waits for the window would never end when the
      // caller is the window's thread; such a thread is joined later.
      if (sending || m_thread.get_id() == std::this_thread::get_id())
        m_leftovers.push_back(Leftover{std::move(m_thread), run});
      else
        m_thread.join();
    }
    {
      std::lock_guard<std::mutex> lock(g_currentMu);
      if (g_currentRun.lock() == run) g_currentRun.reset();
    }
  }
  StopWriter();
  {
    std::unique_lock<std::shared_mutex> io(m_ioMu);
    int fd = static_cast<int>(m_hComm);
    if (fd >= 0) {
      int bits = TIOCM_DTR;
      ::ioctl(fd, TIOCMBIC, &bits);
      ::tcflush(fd, TCIOFLUSH);
      ::ioctl(fd, TIOCNXCL);
      ::close(fd);
      m_hComm = INVALID_HANDLE_VALUE;
    }
  }
  ReapThreads(false);
  return 1;
}

void CComm::ReapThreads(bool final) {
  for (auto it = m_leftovers.begin(); it != m_leftovers.end();) {
    bool sending;
    {
      std::lock_guard<std::mutex> lock(m_core->mu);
      sending = m_core->sending == it->run.get();
    }
    if (it->thread.get_id() == std::this_thread::get_id()) {
      it->thread.detach();  // Close from inside the thread's own send
    } else if (!sending) {
      it->thread.join();  // stopped and past its send: ends at once
    } else if (final) {
      // Still waiting for a window; it touches nothing of ours when the
      // send returns, only the shared state it owns a share of.
      it->thread.detach();
    } else {
      ++it;
      continue;
    }
    it = m_leftovers.erase(it);
  }
}
