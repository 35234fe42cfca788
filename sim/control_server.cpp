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
  int fd = -1;
  std::string in;
  bool closed = false;
};

ControlServer::ControlServer(Handler handler) : handler_(std::move(handler)) {}

ControlServer::~ControlServer() { Close(); }

bool ControlServer::Listen(const std::string& path, std::string* error) {
  path_ = path;
  listen_ = ListenAt(path, SOCK_STREAM, error);
  return listen_ >= 0;
}

void ControlServer::Close() {
  for (auto& c : conns_)
    if (c->fd >= 0) ::close(c->fd);
  conns_.clear();
  polled_.clear();
  if (listen_ >= 0) {
    ::close(listen_);
    ::unlink(path_.c_str());
    listen_ = -1;
  }
}

void ControlServer::AddPollFds(std::vector<pollfd>* fds) {
  fds->push_back({listen_, POLLIN, 0});
  polled_.clear();
  for (auto& c : conns_) {
    fds->push_back({c->fd, POLLIN, 0});
    polled_.push_back(c.get());
  }
}

void ControlServer::OnPoll(const pollfd* fds) {
  for (std::size_t i = 0; i < polled_.size(); ++i)
    if (fds[1 + i].revents) Read(polled_[i]);
  conns_.erase(std::remove_if(conns_.begin(), conns_.end(),
                              [](const auto& c) {
                                if (c->closed && c->fd >= 0) ::close(c->fd);
                                return c->closed;
                              }),
               conns_.end());
  polled_.clear();
  if (fds[0].revents & POLLIN) Accept();
}

void ControlServer::Accept() {
  for (int i = 0; i < 16; ++i) {
    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    auto c = std::make_unique<Conn>();
    c->fd = fd;
    conns_.push_back(std::move(c));
  }
}

void ControlServer::Read(Conn* c) {
  char buf[1024];
  for (;;) {
    ssize_t n = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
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
  while (!c->closed && (nl = c->in.find('\n')) != std::string::npos) {
    std::string line = c->in.substr(0, nl);
    c->in.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SendAll(c->fd, handler_(line) + "\n");
  }
  // A command without a final newline counts when the client closes.
  if (c->closed && !c->in.empty() && c->fd >= 0) handler_(c->in);
}

}  // namespace sim
