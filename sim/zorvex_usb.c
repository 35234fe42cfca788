/* libZorvexUSB.so: the device maker's USB library, on Linux.
 *
 *   intptr_t open_dev(void);                 -1 when no device is attached
 *   intptr_t open_file(const char* pipeName); -1 on failure
 *
 * A handle is a file descriptor (read/write/close it like any other). Each
 * open is one connection to the device socket (see usb_wire.h), found at
 * $ZORVEX_USB_SOCKET, else $XDG_RUNTIME_DIR/zorvex-usb.sock, else
 * /tmp/zorvex-usb-<uid>/zorvex-usb.sock. No socket, no device listening, an
 * unplugged device or a pipe the device refuses all give -1.
 *
 * Only the user's own device is used: a socket whose server runs as another
 * user (other than root) is refused (SO_PEERCRED), and so is the fallback
 * folder when it is not the user's private folder (mode 0700).
 *
 * Handles carry send and receive time-outs (3 s), so a read or write never
 * blocks for ever; a write to a device that went away fails with EPIPE.
 * The send buffer holds about one 2048-byte write, as a USB bulk pipe has
 * one transfer in flight: a write completes when the device has taken what
 * came before it, and TIOCOUTQ tells what it has not taken yet.
 * Unlike a stream socket, a SOCK_SEQPACKET socket raises no SIGPIPE then, so
 * a gone device never ends the calling program (zentro ignores SIGPIPE as
 * well).
 *
 * The library prints nothing and keeps no state. */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "sim/usb_wire.h"

#define ZORVEX_EXPORT __attribute__((visibility("default")))

static int SocketPath(struct sockaddr_un* addr) {
  char path[sizeof addr->sun_path + 1];
  int n;
  if (ZorvexSocketInFallback()) {
    n = ZorvexFallbackFolder(path, sizeof path);
    if (n <= 0 || (size_t)n >= sizeof path || !ZorvexPrivateFolder(path, geteuid())) return 0;
  }
  n = ZorvexSocketPath(path, sizeof path);
  if (n <= 0 || (size_t)n >= sizeof addr->sun_path) return 0;
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  memcpy(addr->sun_path, path, (size_t)n);
  return 1;
}

/* The server at the other end runs as this user or root. */
static int PeerAllowed(int fd) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return 0;
  return ZorvexPeerAllowed(cred.uid, geteuid());
}

static void SetTimeout(int fd, int option, int ms) {
  struct timeval tv;
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

/* Connects, sends "OPEN <what>" and waits (bounded) for "OK". */
static intptr_t OpenChannel(const char* what) {
  struct sockaddr_un addr;
  char request[sizeof ZORVEX_OPEN_PREFIX + ZORVEX_MAX_PIPE_NAME];
  char reply[16];
  struct pollfd pfd;
  int fd, size, rc;
  ssize_t n;

  if (!SocketPath(&addr)) return -1;
  rc = snprintf(request, sizeof request, "%s%s", ZORVEX_OPEN_PREFIX, what);
  if (rc <= 0 || (size_t)rc >= sizeof request) return -1;

  fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  /* Time-outs first: connect() honours the send time-out. */
  SetTimeout(fd, SO_SNDTIMEO, ZORVEX_IO_TIMEOUT_MS);
  SetTimeout(fd, SO_RCVTIMEO, ZORVEX_IO_TIMEOUT_MS);
  /* Like a USB bulk pipe, no more than about one write in flight: a write
   * returns once the device has taken (nearly) all before it, not when a
   * large socket buffer holds it. The kernel raises this to its minimum. */
  size = ZORVEX_WRITE_SIZE;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);

  do {
    rc = connect(fd, (const struct sockaddr*)&addr, sizeof addr);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0 || !PeerAllowed(fd)) goto fail;

  do {
    n = send(fd, request, strlen(request), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) goto fail;

  pfd.fd = fd;
  pfd.events = POLLIN;
  pfd.revents = 0;
  do {
    rc = poll(&pfd, 1, ZORVEX_OPEN_TIMEOUT_MS);
  } while (rc < 0 && errno == EINTR);
  if (rc <= 0 || !(pfd.revents & POLLIN)) goto fail;
  do {
    n = recv(fd, reply, sizeof reply, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n != (ssize_t)strlen(ZORVEX_REPLY_OK) || memcmp(reply, ZORVEX_REPLY_OK, (size_t)n) != 0) goto fail;
  return fd;

fail:
  close(fd);
  return -1;
}

ZORVEX_EXPORT intptr_t open_dev(void) { return OpenChannel(ZORVEX_OPEN_DEV); }

ZORVEX_EXPORT intptr_t open_file(const char* pipeName) {
  size_t len;
  if (!pipeName) return -1;
  len = strnlen(pipeName, ZORVEX_MAX_PIPE_NAME + 1);
  if (len == 0 || len > ZORVEX_MAX_PIPE_NAME) return -1;
  /* "DEV" is the presence check, not a pipe. */
  if (strcmp(pipeName, ZORVEX_OPEN_DEV) == 0) return -1;
  return OpenChannel(pipeName);
}
