/* The wire between libZorvexUSB.so and the device (edog-sim).
 *
 * Every open of the library is one SOCK_SEQPACKET connection to the device
 * socket. The first message names what is opened:
 *   "OPEN DEV"      presence check (open_dev)
 *   "OPEN <pipe>"   a pipe (open_file), e.g. "OPEN PIPE00"
 * and the device answers with one message, "OK" or "NO". After "OK" the
 * connection is the pipe: one message per host write on PIPE00, one message
 * of at most 64 bytes per device packet on PIPE01. The device closes every
 * connection when it is unplugged.
 *
 * C header: the library is plain C. */
#ifndef ZENTRO_SIM_USB_WIRE_H
#define ZENTRO_SIM_USB_WIRE_H

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#define ZORVEX_SOCKET_ENV "ZORVEX_USB_SOCKET"
#define ZORVEX_SOCKET_NAME "zorvex-usb.sock" /* in $XDG_RUNTIME_DIR or the fallback folder */
/* Without $XDG_RUNTIME_DIR: a folder of the user's own in /tmp (%u = uid),
 * mode 0700, made by edog-sim; a folder there that is not private to the
 * user is refused, by edog-sim and by the library. */
#define ZORVEX_SOCKET_FALLBACK_DIR "/tmp/zorvex-usb-%u"

#define ZORVEX_OPEN_PREFIX "OPEN "
#define ZORVEX_OPEN_DEV "DEV"
#define ZORVEX_REPLY_OK "OK"
#define ZORVEX_REPLY_NO "NO"
#define ZORVEX_MAX_PIPE_NAME 64

#define ZORVEX_PACKET_SIZE 64       /* device-to-host packet limit */
#define ZORVEX_WRITE_SIZE 2048      /* one host write; the handle's send buffer */
#define ZORVEX_OPEN_TIMEOUT_MS 1000 /* wait for the device's answer */
#define ZORVEX_IO_TIMEOUT_MS 3000   /* SO_RCVTIMEO / SO_SNDTIMEO of a handle */

/* 1 when neither $ZORVEX_USB_SOCKET nor $XDG_RUNTIME_DIR names the place:
 * the socket is then in the fallback folder. */
static inline int ZorvexSocketInFallback(void) {
  const char* env = getenv(ZORVEX_SOCKET_ENV);
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  return !(env && *env) && !(runtime && *runtime);
}

/* The fallback folder, /tmp/zorvex-usb-<uid>, written into buf as snprintf
 * writes; returns what snprintf returns. */
static inline int ZorvexFallbackFolder(char* buf, size_t size) {
  return snprintf(buf, size, ZORVEX_SOCKET_FALLBACK_DIR, (unsigned)getuid());
}

/* The device socket path: $ZORVEX_USB_SOCKET, else
 * $XDG_RUNTIME_DIR/zorvex-usb.sock, else /tmp/zorvex-usb-<uid>/zorvex-usb.sock.
 * Written into buf as snprintf writes; returns what snprintf returns. */
static inline int ZorvexSocketPath(char* buf, size_t size) {
  const char* env = getenv(ZORVEX_SOCKET_ENV);
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (env && *env) return snprintf(buf, size, "%s", env);
  if (runtime && *runtime) return snprintf(buf, size, "%s/%s", runtime, ZORVEX_SOCKET_NAME);
  return snprintf(buf, size, ZORVEX_SOCKET_FALLBACK_DIR "/%s", (unsigned)getuid(), ZORVEX_SOCKET_NAME);
}

/* 1 when path is a folder (not a symbolic link) owned by uid that grants
 * nothing to its group or others, so that no other user can place or
 * replace a socket in it. */
static inline int ZorvexPrivateFolder(const char* path, uid_t uid) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

/* Whether a device socket served by a process of peerUid may be used by a
 * process of uid: only one of the same user's, or root's; another user's
 * socket could receive every image. */
static inline int ZorvexPeerAllowed(uid_t peerUid, uid_t uid) { return peerUid == uid || peerUid == 0; }

#endif
