#!/bin/sh
# Stand-in for a USB driver setup program of the device maker (which setup
# starts): it installs nothing. Copy it to the place setup looks for, for
# example linux/zvusb-linux-setup under the folder setup is started from.
#
# It writes a line to its standard output and error (setup hides both), and,
# when ZVUSB_SETUP_RECORD names a file, appends to it:
#   started PID SID CWD STDOUT ARGC NAME
# (its process id, its session id, its current folder, where its standard
# output goes, its argument count and the path it was started as). When
# ZVUSB_SETUP_HOLD names a file, it then waits for that file to appear (at
# most 30 s) and appends "finished PID".
echo "zvusb driver setup: installing (stand-in)"
echo "zvusb driver setup: nothing to do" >&2
record=${ZVUSB_SETUP_RECORD:-}
[ -n "$record" ] || exit 0
sid=$(sed 's/^.*) //' /proc/$$/stat | cut -d' ' -f4)
echo "started $$ $sid $(pwd) $(readlink /proc/$$/fd/1) $# $0" >>"$record"
if [ -n "${ZVUSB_SETUP_HOLD:-}" ]; then
  i=0
  while [ ! -e "$ZVUSB_SETUP_HOLD" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
fi
echo "finished $$" >>"$record"
