// The simulator's Unix domain sockets: listening at a path, and replies
// sent to a client without waiting.
#pragma once

#include <string>

#include "platform/unique.h"

namespace sim {

// The user's private folder at path (the fallback folder of the device
// socket): made with mode 0700 when missing (*made then true; its parent
// must exist). A folder there that is not the user's own with no access for
// others, or a symbolic link, is refused: another user could put a socket
// of their own in it. False with *error set on failure.
bool MakePrivateFolder(const std::string& path, bool* made, std::string* error);

// Binds a listening socket of `type` (SOCK_SEQPACKET, SOCK_STREAM) at path,
// non-blocking; its folder must exist (it is not made). A stale socket file
// is replaced, a live one (another simulator listening) is an error, and so
// is any other file there. None with *error set on failure.
platform::UniqueFd ListenAt(const std::string& path, int type, std::string* error);

// Sends text without waiting; what the peer does not take at once is
// dropped (a client that does not read its replies loses them).
void SendAll(int fd, const std::string& text);

}  // namespace sim
