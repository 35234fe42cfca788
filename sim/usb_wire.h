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

#define ZORVEX_SOCKET_ENV "ZORVEX_USB_SOCKET"
#define ZORVEX_SOCKET_NAME "zorvex-usb.sock"          /* in $XDG_RUNTIME_DIR */
#define ZORVEX_SOCKET_FALLBACK "/tmp/zorvex-usb-%u.sock" /* %u = uid */

#define ZORVEX_OPEN_PREFIX "OPEN "
#define ZORVEX_OPEN_DEV "DEV"
#define ZORVEX_REPLY_OK "OK"
#define ZORVEX_REPLY_NO "NO"
#define ZORVEX_MAX_PIPE_NAME 64

#define ZORVEX_PACKET_SIZE 64          /* device-to-host packet limit */
#define ZORVEX_OPEN_TIMEOUT_MS 1000    /* wait for the device's answer */
#define ZORVEX_IO_TIMEOUT_MS 3000      /* SO_RCVTIMEO / SO_SNDTIMEO of a handle */

#endif
