// The simulator's control server: a stream socket that takes one command a
// line ("plug", "status", ...) and answers each with one line. The
// commands themselves are the handler's.
#pragma once

#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/unique.h"

namespace sim {

class ControlServer {
 public:
  // Answers one command line (without its line end) with one line.
  using Handler = std::function<std::string(const std::string& line)>;

  explicit ControlServer(Handler handler);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  bool Listen(const std::string& path, std::string* error);
  // Closes every connection and removes the socket.
  void Close();
  const std::string& Path() const { return path_; }

  // The poll loop: the descriptors to watch (appended), then, after the
  // poll, the same entries back.
  void AddPollFds(std::vector<pollfd>* fds);
  void OnPoll(const pollfd* fds);

 private:
  struct Conn;
  void Accept();
  void Read(Conn* c);

  Handler handler_;
  std::string path_;
  platform::UniqueFd listen_;
  std::vector<std::unique_ptr<Conn>> conns_;
  std::vector<Conn*> polled_;  // the connections of the last AddPollFds, in order
};

}  // namespace sim
