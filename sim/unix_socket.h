// The simulator's Unix domain sockets: listening at a path, and replies
// sent to a client without waiting.
#pragma once

#include <string>

namespace sim {

// Makes the folder and its parents; true when it is a folder afterwards.
bool MakeFolder(const std::string& path);

// Binds a listening socket of `type` (SOCK_SEQPACKET, SOCK_STREAM) at path,
// non-blocking, making its folder when missing. A stale socket file is
// replaced, a live one (another simulator listening) is an error, and so is
// any other file there. -1 with *error set on failure.
int ListenAt(const std::string& path, int type, std::string* error);

// Sends text without waiting; what the peer does not take at once is
// dropped (a client that does not read its replies loses them).
void SendAll(int fd, const std::string& text);

}  // namespace sim
