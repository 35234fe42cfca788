/*
 * Plays the device's end of the USB link over a Unix socket, where each accepted connection stands
 * for one opened device or pipe. The first message names what is opened; PIPE00 then carries
 * handshake request, answer, header and payload in turn, while PIPE01 takes the handshake reply
 * and the NMEA lines. It is made for a poll loop: AddPollFds, poll, OnPoll, then Tick for the
 * deadlines. Listen must come first, because it sizes the receive buffer. The plugged, reply and
 * streaming states are shared by the connections, so an unplug caused by one ends them all.
 */
#include "sim/usb_side.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "link/variants.h"
#include "sim/async_writer.h"
#include "sim/unix_socket.h"
#include "sim/usb_wire.h"
#include "update/le32.h"

namespace sim {

namespace {

using Table = std::array<std::uint8_t, 256>;

// The handshake request: "ACQ\0" first, the seed at byte 19.
constexpr std::size_t kRequestSize = 64;
constexpr std::size_t kSeedOffset = 19;

constexpr std::size_t kMaxMessage = 4u << 20;  // larger than any host write can be (the
                                               // library's send buffer is smaller)
constexpr int kMessagesPerWake = 64;           // fairness between connections
constexpr auto kOpenTimeout = std::chrono::seconds(2);
constexpr auto kReplyWait = std::chrono::seconds(1);
constexpr auto kStreamInterval = std::chrono::milliseconds(400);
// Used twice: as the delay from '@' to the first line, and as the age a PIPE01 must reach before
// it gets lines.
constexpr auto kStreamMinAge = std::chrono::milliseconds(50);

std::string Hex64(std::uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::uint64_t Fnv1a(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// The device's side of the handshake, its own code (the host's is in
// link/). The reply proving identity r for seed s, table positions modulo
// 256: out[i] = r[i] ^ T[s+i], then out[8+i] = r[8+i] ^ T[s+8+i] ^ out[i].
void EncodeHandshakeReply(const std::uint8_t* r, const Table& t, std::uint8_t s, std::uint8_t* out) {
  // The mask wraps the table position: with s = 250, i = 6 reads t[0]. This loop must finish
  // first, because the second half is chained to the encoded bytes in out.
  for (int i = 0; i < 8; ++i) out[i] = r[i] ^ t[(s + i) & 0xFF];
  for (int i = 0; i < 8; ++i) out[8 + i] = r[8 + i] ^ t[(s + 8 + i) & 0xFF] ^ out[i];
}

// The host's answer block opened in place: the table first, then the chain.
void DecodeHandshakeAnswer(std::uint8_t* b, const Table& t, std::uint8_t s) {
  for (int i = 0; i < 16; ++i) b[i] ^= t[(s + i) & 0xFF];
  // By now b[0..7] is plain, so the answer is chained to plain bytes, unlike the reply, which is
  // chained to encoded ones. The two functions are therefore not inverses of each other.
  for (int i = 0; i < 8; ++i) b[8 + i] ^= b[i];
}

// XOR of the characters between '$' and '*', both excluded: "AB" gives 0x41 ^ 0x42 = 0x03.
int NmeaChecksum(const std::string& body) {
  int sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return sum;
}

}  // namespace

// One accepted connection. The states matter for PIPE00 only: kIdle, kAwaitAnswer after a request,
// kAuthed after a right answer, kData after the header. A wrong answer leads to kRejected, which
// lasts until the connection closes, and kRaw skips the handshake altogether.
struct UsbSide::Conn {
  enum class Kind { kOpening, kDev, kPipe00, kPipe01 };
  enum class State { kIdle, kAwaitAnswer, kAuthed, kData, kRejected, kRaw };
  platform::UniqueFd fd;
  // Rises with each accept, so the highest id marks the newest connection.
  std::uint64_t id = 0;
  Kind kind = Kind::kOpening;
  State state = State::kIdle;
  Time opened{};
  // Set by CloseConn; the object itself stays in conns_ until Tick removes it, so pointers held by
  // callers remain usable.
  bool closed = false;
  // handshake
  std::array<std::uint8_t, kRequestSize> request{};
  // image
  std::unique_ptr<AsyncWriter> payload;
  std::string headerFile, payloadFile;
  // expected stays -1 until a header long enough to hold the image size arrives.
  long long bytes = 0, messages = 0, expected = -1;
  bool unplugFired = false;
  bool stalled = false;  // --stall-after-bytes: nothing more is read
  // other data
  long long rawBytes = 0, rawMessages = 0, ignoredBytes = 0;
  // Keeps NMEA lines off a pipe that was chosen for a handshake reply.
  bool usedForReply = false;
};

UsbSide::UsbSide(UsbOptions options, const UsbIdentity& identity, EventLog* log, ImageStore* store)
    : opt_(std::move(options)), id_(identity), log_(log), store_(store) {
  plugged_ = !opt_.startUnplugged;
}

UsbSide::~UsbSide() { Close(); }

bool UsbSide::Listen(std::string* error) {
  rxBuf_.resize(kMaxMessage);
  listen_ = ListenAt(opt_.socketPath, SOCK_SEQPACKET, error);
  return bool(listen_);
}

// Images still being received are finished with the reason "stop". The socket file is removed only
// if this object was listening, so a failed Listen leaves another simulator's file alone and a
// second Close does nothing.
void UsbSide::Close() {
  for (auto& c : conns_) {
    if (c->kind == Conn::Kind::kPipe00 && c->state == Conn::State::kData) FinishImage(c.get(), "stop");
    c->fd.reset();
  }
  conns_.clear();
  polled_.clear();
  if (listen_) {
    listen_.reset();
    ::unlink(opt_.socketPath.c_str());
  }
}

int UsbSide::OpenPipes() const {
  int pipes = 0;
  for (auto& c : conns_)
    if (!c->closed && (c->kind == Conn::Kind::kPipe00 || c->kind == Conn::Kind::kPipe01)) ++pipes;
  return pipes;
}

// ---------------------------------------------------------------- the poll loop

void UsbSide::Tick(Time now) {
  // Expiring the reply first lets a stream line that is due go out in the same call, since
  // StreamTick holds back while a reply is pending.
  if (replyPending_ && now >= replyDeadline_) {
    replyPending_ = false;
    Emit("handshake_reply_lost", Json().Str("reason", "no PIPE01 opened"));
  }
  if (streaming_ && now >= nextStream_) StreamTick(now);
  for (auto& c : conns_)
    if (c->kind == Conn::Kind::kOpening && now - c->opened >= kOpenTimeout) CloseConn(c.get(), "");
  // Closing elsewhere only marks a connection, because it can happen inside loops over conns_ or
  // polled_. Since polled_ holds plain pointers, Tick must not run between AddPollFds and OnPoll.
  conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](const auto& c) { return c->closed; }),
               conns_.end());
}

// Returns Time::max() when nothing is timed.
UsbSide::Time UsbSide::NextDeadline() const {
  Time next = Time::max();
  if (replyPending_) next = std::min(next, replyDeadline_);
  if (streaming_) next = std::min(next, nextStream_);
  for (auto& c : conns_)
    if (c->kind == Conn::Kind::kOpening) next = std::min(next, c->opened + kOpenTimeout);
  return next;
}

void UsbSide::AddPollFds(std::vector<pollfd>* fds) {
  // The listener goes first and the connections follow in polled_ order. OnPoll relies on this
  // layout: its fds[0] is the listener and fds[1 + i] belongs to polled_[i].
  fds->push_back({listen_.get(), POLLIN, 0});
  polled_.clear();
  for (auto& c : conns_) {
    // A stalled pipe is only watched for the host's hang-up.
    fds->push_back({c->fd.get(), static_cast<short>(c->stalled ? 0 : POLLIN), 0});
    polled_.push_back(c.get());
  }
}

void UsbSide::OnPoll(const pollfd* fds) {
  // Reading one connection can unplug the device and close the others, hence the check of closed
  // for each entry.
  for (std::size_t i = 0; i < polled_.size(); ++i)
    if (fds[1 + i].revents && !polled_[i]->closed) Read(polled_[i]);
  if (fds[0].revents & POLLIN) Accept();
}

// ---------------------------------------------------------------- connections

void UsbSide::Accept() {
  // At most 64 connections are taken per wake; the rest stay queued and make the next poll return
  // at once.
  for (int i = 0; i < 64; ++i) {
    platform::UniqueFd fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) return;
    auto c = std::make_unique<Conn>();
    c->fd = std::move(fd);
    c->id = nextConnId_++;
    c->opened = Clock::now();
    conns_.push_back(std::move(c));
  }
}

// Ends a connection once; later calls return at once. An empty why means an ordinary close and
// selects the default reason texts. The events about an image or handshake come before usb_close,
// and connections still opening, like DEV, close without a usb_close event.
void UsbSide::CloseConn(Conn* c, const std::string& why) {
  if (c->closed) return;
  if (c->kind == Conn::Kind::kPipe00) {
    switch (c->state) {
      case Conn::State::kData: FinishImage(c, why.empty() ? "closed" : why); break;
      case Conn::State::kAwaitAnswer:
        Emit("handshake", Json()
                              .Str("result", "failed")
                              .Str("variant", zlink::VariantLetter(opt_.variant))
                              .Str("reason", why.empty() ? "no answer (host closed PIPE00)" : why));
        break;
      case Conn::State::kRaw:
        Emit("raw_sink", Json().Int("bytes", c->rawBytes).Int("messages", c->rawMessages));
        break;
      default: break;
    }
  }
  if (c->kind != Conn::Kind::kOpening) {
    Json j;
    j.Str("pipe", c->kind == Conn::Kind::kDev ? "DEV" : c->kind == Conn::Kind::kPipe00 ? "PIPE00" : "PIPE01");
    if (c->ignoredBytes) j.Int("ignored_bytes", c->ignoredBytes);
    if (!why.empty()) j.Str("reason", why);
    if (c->kind != Conn::Kind::kDev) Emit("usb_close", j);
  }
  c->fd.reset();
  c->closed = true;
}

// --unplug-after-bytes N: the device takes exactly N payload bytes. The
// message that would carry it past N is only looked at (its first bytes
// stored) and left unread when the device goes: the host's socket shows the
// hang-up before that message is dropped, as an unplugged USB device never
// acknowledges what it did not take. True when the reading of this wake
// ends (unplugged, or nothing waiting).
bool UsbSide::UnplugBeforeMessage(Conn* c) {
  if (opt_.unplugAfterBytes < 0 || c->unplugFired || c->kind != Conn::Kind::kPipe00 ||
      c->state != Conn::State::kData)
    return false;
  ssize_t n;
  do {
    // MSG_PEEK leaves the message in the queue, so Read can still take it normally when it fits
    // within the limit.
    n = ::recv(c->fd.get(), rxBuf_.data(), rxBuf_.size(), MSG_DONTWAIT | MSG_PEEK);
  } while (n < 0 && errno == EINTR);
  // Nothing waiting: this wake ends here (a message arriving now is looked
  // at on the next one, never read unseen).
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  // Errors and empty messages are left to Read. A message that ends exactly on the limit is also
  // read normally, and OnPayload then does the unplugging.
  if (n <= 0 || c->bytes + n <= opt_.unplugAfterBytes) return false;
  // With a limit of 1000, 900 bytes taken and 300 waiting, keep is 100. With a limit of 0 nothing
  // is stored and no message is counted.
  const auto keep = static_cast<std::size_t>(opt_.unplugAfterBytes - c->bytes);
  if (keep > 0) {
    if (c->payload) c->payload->Append(rxBuf_.data(), keep);
    c->bytes += static_cast<long long>(keep);
    ++c->messages;
  }
  c->unplugFired = true;
  Unplug("unplug-after-bytes");
  return true;
}

void UsbSide::Read(Conn* c) {
  if (c->stalled) {
    // Reads nothing more; the host closing its end ends the image.
    pollfd p{c->fd.get(), POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR))) CloseConn(c, "");
    return;
  }
  for (int i = 0; i < kMessagesPerWake && !c->closed && !c->stalled; ++i) {
    if (UnplugBeforeMessage(c)) return;
    // Payload goes straight into the image's write buffer.
    std::uint8_t* into = rxBuf_.data();
    // Without an open payload file, or when Reserve gives no room, the message lands in rxBuf_ and
    // goes through OnPipe00Message instead.
    const bool direct = c->kind == Conn::Kind::kPipe00 && c->state == Conn::State::kData && c->payload;
    if (direct) {
      if (std::uint8_t* room = c->payload->Reserve(rxBuf_.size())) into = room;
    }
    iovec iov{into, rxBuf_.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // recvmsg is used because msg_flags tells whether the message was cut to the buffer size.
    ssize_t n = ::recvmsg(c->fd.get(), &msg, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      CloseConn(c, "");
      return;
    }
    if (n == 0) {
      // An empty message, or the end of the connection: the end only when
      // nothing is queued behind it and the host has hung up.
      int queued = 0;
      if (::ioctl(c->fd.get(), FIONREAD, &queued) == 0 && queued > 0) continue;
      pollfd p{c->fd.get(), POLLRDHUP, 0};
      bool hup = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP));
      if (hup) {
        CloseConn(c, "");
        return;
      }
      continue;
    }
    if (msg.msg_flags & MSG_TRUNC) Emit("usb_truncated", Json().Int("kept", n));
    const std::uint8_t* data = into;
    const auto size = static_cast<std::size_t>(n);
    if (into != rxBuf_.data()) {
      // Commit must come before OnPayload, which may unplug the device and thereby close and
      // release the payload writer.
      c->payload->Commit(size);
      OnPayload(c, size);
      continue;
    }
    switch (c->kind) {
      case Conn::Kind::kOpening: OnOpenMessage(c, data, size); break;
      case Conn::Kind::kPipe00: OnPipe00Message(c, data, size); break;
      case Conn::Kind::kDev:
      case Conn::Kind::kPipe01: c->ignoredBytes += n; break;
    }
  }
}

void UsbSide::OnOpenMessage(Conn* c, const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string prefix = ZORVEX_OPEN_PREFIX;
  // A message without the prefix leaves what empty.
  std::string what = text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : std::string();
  bool ok = plugged_;
  if (what == ZORVEX_OPEN_DEV)
    c->kind = Conn::Kind::kDev;
  else if (what == "PIPE00")
    c->kind = Conn::Kind::kPipe00;
  else if (what == "PIPE01")
    c->kind = Conn::Kind::kPipe01;
  else
    ok = false;
  if (what != ZORVEX_OPEN_DEV) {
    std::string shown;
    // The name comes from the host, so it is shortened and unprintable characters become '?'
    // before it is logged.
    for (char ch : what.substr(0, ZORVEX_MAX_PIPE_NAME)) shown += (ch >= 0x20 && ch < 0x7f) ? ch : '?';
    Json j;
    j.Str("pipe", shown).Bool("ok", ok);
    if (!ok) j.Str("reason", plugged_ ? "unknown pipe" : "unplugged");
    Emit("usb_open", j);
  }
  const char* reply = ok ? ZORVEX_REPLY_OK : ZORVEX_REPLY_NO;
  ::send(c->fd.get(), reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (!ok) {
    // Back to kOpening, so that CloseConn logs no usb_close for a pipe that was never granted.
    c->kind = Conn::Kind::kOpening;
    CloseConn(c, "");
    return;
  }
  if (c->kind == Conn::Kind::kPipe00 && opt_.rawSink) c->state = Conn::State::kRaw;
  // The request may have arrived before PIPE01 was open. The waiting reply is sent only now, after
  // the answer to the open, so the host reads the two in that order.
  if (c->kind == Conn::Kind::kPipe01 && replyPending_) DeliverReply();
}

void UsbSide::OnPipe00Message(Conn* c, const std::uint8_t* data, std::size_t size) {
  using S = Conn::State;
  // The size is tested first, so the four bytes are known to exist.
  const bool isRequest =
      size == kRequestSize && data[0] == 'A' && data[1] == 'C' && data[2] == 'Q' && data[3] == 0;
  switch (c->state) {
    case S::kRaw:
      c->rawBytes += static_cast<long long>(size);
      ++c->rawMessages;
      rawBytes_ += static_cast<long long>(size);
      ++rawMessages_;
      return;
    case S::kIdle:
    case S::kAuthed:
      // A request is also taken in kAuthed, where it restarts the handshake instead of being
      // stored as a header. Once in kData the same bytes count as payload.
      if (isRequest) {
        OnRequest(c, data);
        return;
      }
      if (c->state == S::kAuthed) {
        OnHeader(c, data, size);
        return;
      }
      if (size == 1 && data[0] == '@') {
        // A repeated '@' does not put off the next line.
        if (!streaming_) nextStream_ = Clock::now() + kStreamMinAge;
        streaming_ = true;
        Emit("read_usb", Json().Str("state", "start"));
        return;
      }
      if (size > 0) {
        // Only the first ignored message is logged; later ones just add to the count.
        if (c->ignoredBytes == 0)
          Emit("usb_ignored",
               Json().Int("bytes", static_cast<long long>(size)).Str("reason", "no handshake"));
        c->ignoredBytes += static_cast<long long>(size);
      }
      return;
    case S::kAwaitAnswer: OnAnswer(c, data, size); return;
    case S::kData:
      // When the payload file could not be opened, the bytes are still counted, so the limits and
      // the final event keep working.
      if (c->payload) c->payload->Append(data, size);
      OnPayload(c, size);
      return;
    case S::kRejected: c->ignoredBytes += static_cast<long long>(size); return;
  }
}

void UsbSide::OnPayload(Conn* c, std::size_t size) {
  if (size == 0) return;
  c->bytes += static_cast<long long>(size);
  ++c->messages;
  if (opt_.unplugAfterBytes >= 0 && !c->unplugFired && c->bytes >= opt_.unplugAfterBytes) {
    c->unplugFired = true;
    Unplug("unplug-after-bytes");
    return;
  }
  // Whole messages count here, unlike with the unplug limit: with a limit of 1000 and messages of
  // 300 bytes, the stall begins after the fourth, at 1200.
  if (opt_.stallAfterBytes >= 0 && !c->stalled && c->bytes >= opt_.stallAfterBytes) {
    c->stalled = true;
    Emit("usb_stall", Json().Int("bytes", c->bytes));
  }
}

void UsbSide::OnRequest(Conn* c, const std::uint8_t* data) {
  // The request is kept because OnAnswer needs its seed to decode the answer.
  std::memcpy(c->request.data(), data, kRequestSize);
  const std::uint8_t s = data[kSeedOffset];
  c->state = Conn::State::kAwaitAnswer;

  std::array<std::uint8_t, 16> proof = id_.reference;
  if (opt_.badReply) proof[15] = 0x5A;  // 15 characters right, the terminator wrong
  static std::mt19937 rng{std::random_device{}()};
  // Encoding overwrites the first 16 bytes; whatever follows them in the reply stays random.
  for (auto& b : reply_) b = static_cast<std::uint8_t>(rng());
  EncodeHandshakeReply(proof.data(), id_.table, s, reply_.data());
  // Must be set before DeliverReply, which does nothing without it. If no PIPE01 is open yet, the
  // reply waits until one opens or Tick gives up.
  replyPending_ = true;
  replyDeadline_ = Clock::now() + kReplyWait;
  Emit("handshake_request", Json().Int("seed", s).Str("digest", Hex64(Fnv1a(data, kRequestSize))));
  DeliverReply();
}

UsbSide::Conn* UsbSide::NewestPipe01() {
  Conn* best = nullptr;
  for (auto& c : conns_)
    if (!c->closed && c->kind == Conn::Kind::kPipe01 && (!best || c->id > best->id)) best = c.get();
  return best;
}

void UsbSide::DeliverReply() {
  if (!replyPending_) return;
  Conn* out = NewestPipe01();
  if (!out) return;  // wait (bounded) for the host to open PIPE01
  // Cleared before sending, so a reply is tried once only; a failed send is logged as lost and not
  // repeated.
  replyPending_ = false;
  out->usedForReply = true;
  if (!SendPacket(out, reply_.data(), reply_.size()))
    Emit("handshake_reply_lost", Json().Str("reason", "PIPE01 send failed"));
}

// True only when the whole packet was queued. A full queue gives false at once instead of blocking
// the poll loop.
bool UsbSide::SendPacket(Conn* c, const std::uint8_t* data, std::size_t size) {
  for (;;) {
    ssize_t n = ::send(c->fd.get(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(size);
  }
}

void UsbSide::OnAnswer(Conn* c, const std::uint8_t* data, std::size_t size) {
  bool passed = false;
  std::string reason;
  // The answer must be exactly 64 bytes long, but only its first 16 are decoded and compared.
  if (size != 64) {
    reason = "answer of " + std::to_string(size) + " bytes";
  } else {
    std::uint8_t block[16];
    std::memcpy(block, data, 16);
    DecodeHandshakeAnswer(block, id_.table, c->request[kSeedOffset]);
    passed = std::memcmp(block, id_.answer.data(), 16) == 0;
    if (!passed) reason = "wrong answer identity";
  }
  Json j;
  j.Str("result", passed ? "passed" : "failed").Str("variant", zlink::VariantLetter(opt_.variant));
  if (opt_.answerVariant >= 0) j.Str("answered_as", zlink::VariantLetter(opt_.answerVariant));
  if (!passed) j.Str("reason", reason);
  Emit("handshake", j);
  // A rejected connection stays open; what it sends afterwards is only counted as ignored.
  c->state = passed ? Conn::State::kAuthed : Conn::State::kRejected;
}

// Takes the first message after a passed handshake as the header, whatever it holds, and opens the
// payload file for what follows.
void UsbSide::OnHeader(Conn* c, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::string base = store_->NextUsbImage();
  c->headerFile = base + ".header";
  c->payloadFile = base + ".payload";
  store_->Write(c->headerFile, data, size);
  c->payload = std::make_unique<AsyncWriter>();
  if (!c->payload->Open(store_->PathOf(c->payloadFile))) {
    Emit("store_error", Json().Str("file", c->payloadFile).Str("error", std::strerror(errno)));
    c->payload.reset();
  }
  Json j;
  j.Str("file", c->headerFile).Int("bytes", static_cast<long long>(size));
  // The last field is four bytes at offset 11, hence 15. A shorter header is stored too, but
  // expected stays -1 and the image can never be complete.
  if (size >= 15) {
    j.Bool("marker", data[0] == '$')
        .Int("port", data[1])
        .Int("flash", data[2])
        .Int("start", update::GetLe32(data + 3))
        .Int("size", update::GetLe32(data + 7))
        .Int("packets", update::GetLe32(data + 11));
    c->expected = update::GetLe32(data + 7);
  }
  Emit("header", j);
  c->state = Conn::State::kData;
}

void UsbSide::FinishImage(Conn* c, const std::string& reason) {
  if (c->state != Conn::State::kData) return;
  bool written = true;
  // The file is closed before image_stored is logged, so whoever waits for that event finds the
  // writing finished.
  if (c->payload) {
    written = c->payload->Close();
    c->payload.reset();
  }
  if (!written) Emit("store_error", Json().Str("file", c->payloadFile).Str("error", "write failed"));
  // complete needs a known size and an exact match: 4000 bytes of an expected 4096 give false, and
  // so would 4097.
  Json j;
  j.Str("link", "usb")
      .Str("file", c->payloadFile)
      .Str("header", c->headerFile)
      .Int("bytes", c->bytes)
      .Int("messages", c->messages)
      .Int("expected", c->expected)
      .Bool("complete", c->expected >= 0 && c->bytes == c->expected)
      .Str("end", reason);
  Emit("image_stored", j);
  c->state = Conn::State::kIdle;
}

// Connections closed by the unplug do not come back; the host has to open its pipes again.
void UsbSide::Plug() {
  if (plugged_) return;
  plugged_ = true;
  Emit("plug", Json());
}

void UsbSide::Unplug(const std::string& reason) {
  if (!plugged_) return;
  plugged_ = false;
  streaming_ = false;
  replyPending_ = false;
  Emit("unplug", Json().Str("reason", reason));
  // The unplug event precedes the closing events it causes. CloseConn only marks the entries, so
  // this loop and a caller still holding a Conn stay valid.
  for (auto& c : conns_) CloseConn(c.get(), "unplugged");
}

void UsbSide::StreamTick(Time now) {
  // Set before the early returns, so a line held back by a handshake is skipped; otherwise the
  // stream would stay due and NextDeadline would lie in the past.
  nextStream_ = now + kStreamInterval;
  // Not while a handshake runs: its reply must be the first thing on PIPE01.
  if (replyPending_) return;
  for (auto& c : conns_)
    if (!c->closed && c->kind == Conn::Kind::kPipe00 && c->state == Conn::State::kAwaitAnswer) return;

  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char hms[32], dmy[32];
  std::snprintf(hms, sizeof hms, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::snprintf(dmy, sizeof dmy, "%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
  const double minutes = 4.25 + 0.001 * (streamCount_ % 1000);
  char body[160];
  // Even counts give an RMC sentence, which carries the date, and odd counts a GGA sentence.
  if (streamCount_ % 2 == 0)
    std::snprintf(body, sizeof body, "GPRMC,%s,A,3114.%03d,N,12128.%03d,E,000.0,000.0,%s,,,A", hms,
                  static_cast<int>(minutes * 100) % 1000, streamCount_ % 1000, dmy);
  else
    std::snprintf(body, sizeof body, "GPGGA,%s,3114.%03d,N,12128.%03d,E,1,07,1.0,12.0,M,8.0,M,,", hms,
                  static_cast<int>(minutes * 100) % 1000, streamCount_ % 1000);
  ++streamCount_;
  char line[192];
  int len = std::snprintf(line, sizeof line, "$%s*%02X\r\n", body, NmeaChecksum(body));
  if (len <= 0) return;
  for (auto& c : conns_) {
    if (c->closed || c->kind != Conn::Kind::kPipe01 || c->usedForReply) continue;
    if (now - c->opened < kStreamMinAge) continue;
    // The line goes out in packets of at most ZORVEX_PACKET_SIZE bytes, the last one possibly
    // shorter. Failed sends are ignored, so a host that does not read loses data.
    for (int off = 0; off < len; off += ZORVEX_PACKET_SIZE)
      SendPacket(c.get(), reinterpret_cast<const std::uint8_t*>(line) + off,
                 static_cast<std::size_t>(std::min(ZORVEX_PACKET_SIZE, len - off)));
  }
}

}  // namespace sim
