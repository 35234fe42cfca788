/*
 * Serves text commands on a listening socket from inside the caller's poll loop, with no thread of
 * its own. Each round AddPollFds appends the listening socket and the open connections, the caller
 * polls, and OnPoll reads what is ready, drops closed connections and accepts new ones. Read
 * gathers the bytes of a connection until a line is whole, then sends back the handler's answer.
 */
#include "sim/control_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sim/unix_socket.h"

namespace sim {

namespace {

constexpr std::size_t kMaxLine = 4096;  // a client sending more without a line end is dropped

}  // namespace

struct ControlServer::Conn {
  platform::UniqueFd fd;
  std::string in;
  bool closed = false;
};

ControlServer::ControlServer(Handler handler) : handler_(std::move(handler)) {}

ControlServer::~ControlServer() { Close(); }

bool ControlServer::Listen(const std::string& path, std::string* error) {
  path_ = path;
  listen_ = ListenAt(path, SOCK_STREAM, error);
  return bool(listen_);
}

void ControlServer::Close() {
  conns_.clear();
  polled_.clear();
  // The path is unlinked only while the listening socket is held, so a second Close leaves alone a
  // socket made there since.
  if (listen_) {
    listen_.reset();
    ::unlink(path_.c_str());
  }
}

void ControlServer::AddPollFds(std::vector<pollfd>* fds) {
  fds->push_back({listen_.get(), POLLIN, 0});
  polled_.clear();
  for (auto& c : conns_) {
    fds->push_back({c->fd.get(), POLLIN, 0});
    polled_.push_back(c.get());
  }
}

// fds must point at the listening socket's entry; polled_[i] then belongs to fds[1 + i]. Accepting
// comes last because new connections have no entry in this round. polled_ is emptied because its
// pointers to erased connections no longer hold.
void ControlServer::OnPoll(const pollfd* fds) {
  for (std::size_t i = 0; i < polled_.size(); ++i)
    if (fds[1 + i].revents) Read(polled_[i]);
  conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](const auto& c) { return c->closed; }),
               conns_.end());
  polled_.clear();
  if (fds[0].revents & POLLIN) Accept();
}

void ControlServer::Accept() {
  for (int i = 0; i < 16; ++i) {
    platform::UniqueFd fd(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) return;
    auto c = std::make_unique<Conn>();
    c->fd = std::move(fd);
    conns_.push_back(std::move(c));
  }
}

void ControlServer::Read(Conn* c) {
  char buf[1024];
  for (;;) {
    ssize_t n = ::recv(c->fd.get(), buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      c->closed = true;
      break;
    }
    c->in.append(buf, static_cast<std::size_t>(n));
    if (c->in.size() > kMaxLine) {
      c->closed = true;
      return;
    }
  }
  std::size_t nl;
  // One read can bring several commands or only part of one: after "help", a line end and "sta",
  // help is answered and "sta" waits for more bytes.
  while (!c->closed && (nl = c->in.find('\n')) != std::string::npos) {
    std::string line = c->in.substr(0, nl);
    c->in.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SendAll(c->fd.get(), handler_(line) + "\n");
  }
  // A command without a final newline counts when the client closes.
  if (c->closed && !c->in.empty() && c->fd) handler_(c->in);
}

}  // namespace sim
