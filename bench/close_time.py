#!/usr/bin/env python3
"""How long the idle zentro window takes to end the process once it is
closed: by the close box (WM_DELETE_WINDOW sent to the window, under Xvfb)
and by SIGTERM (offscreen). Each way with a simulated device, with a device
that never answers (closed while the presence poll's library call waits
its second inside the library) and with no device. Goal: at most 0.3 s.

    bench/close_time.py [BUILD_DIR] [--rounds N]

Times run from the close request (the X event flushed, or the signal sent)
to the end of the process. Needs Xvfb and libX11 for the close box; without
them only the SIGTERM figures are printed.
"""
import ctypes
import ctypes.util
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_S = 0.3
TITLE = "GPS更新服务"


class XClient:
    """Just enough Xlib to find a top-level window by its title and send it
    WM_DELETE_WINDOW, as a window manager's close box does."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("l", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        pass

    Event._fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    def __init__(self, display):
        name = ctypes.util.find_library("X11")
        if not name:
            raise OSError("libX11 not found")
        x = ctypes.cdll.LoadLibrary(name)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_char_p)]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.d = x.XOpenDisplay(display.encode())
        if not self.d:
            raise OSError("cannot open display " + display)
        self.root = x.XDefaultRootWindow(self.d)
        self.net_wm_name = x.XInternAtom(self.d, b"_NET_WM_NAME", 0)
        self.utf8 = x.XInternAtom(self.d, b"UTF8_STRING", 0)
        self.protocols = x.XInternAtom(self.d, b"WM_PROTOCOLS", 0)
        self.delete = x.XInternAtom(self.d, b"WM_DELETE_WINDOW", 0)

    def find(self, title):
        x, d = self.x, self.d
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x.XQueryTree(d, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                            ctypes.byref(n)):
            return None
        found = None
        for i in range(n.value):
            t, f = ctypes.c_ulong(), ctypes.c_int()
            items, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_char_p()
            if x.XGetWindowProperty(d, kids[i], self.net_wm_name, 0, 256, 0, self.utf8, ctypes.byref(t),
                                    ctypes.byref(f), ctypes.byref(items), ctypes.byref(after),
                                    ctypes.byref(data)) == 0 and data.value is not None:
                name = data.value.decode("utf-8", "replace")
                x.XFree(data)
                if name == title:
                    found = kids[i]
                    break
        if kids:
            x.XFree(kids)
        return found

    def close(self, window):
        e = self.Event()
        e.xclient.type = 33  # ClientMessage
        e.xclient.window = window
        e.xclient.message_type = self.protocols
        e.xclient.format = 32
        e.xclient.l[0] = self.delete
        e.xclient.l[1] = 0  # CurrentTime
        self.x.XSendEvent(self.d, window, 0, 0, ctypes.byref(e))
        self.x.XSync(self.d, 0)

    def disconnect(self):
        if self.d:
            self.x.XCloseDisplay(self.d)
            self.d = None


class SilentDevice:
    """A device socket that takes connections but never answers: each
    presence check waits its full second inside the library.
    wait_for_check() returns once a new check has begun."""

    def __init__(self, path):
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        self.listener.bind(path)
        self.listener.listen(64)
        self.open = []

    def wait_for_check(self, seconds=5):
        # Checks that began earlier have timed out by now: a new one.
        self.listener.settimeout(0)
        while True:
            try:
                self.listener.accept()[0].close()
            except BlockingIOError:
                break
        self.listener.settimeout(seconds)
        conn, _ = self.listener.accept()
        self.open.append(conn)  # kept open, never answered
        self.open = self.open[-16:]

    def close(self):
        for c in self.open:
            c.close()
        self.listener.close()


def wait_for_line(path, text, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                if text in f.read():
                    return True
        except OSError:
            pass
        time.sleep(0.05)
    return False


def one_close(bin_dir, env, how, xclient, device=None):
    p = subprocess.Popen([os.path.join(bin_dir, "zentro")], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    try:
        window = None
        end = time.monotonic() + 10
        if xclient:
            while window is None and time.monotonic() < end:
                window = xclient.find(TITLE)
                if window is None:
                    time.sleep(0.05)
            if window is None:
                raise RuntimeError("the window did not appear")
        # Idle for a while: the presence poll runs (first check after 100 ms).
        time.sleep(1.3)
        if device:
            # Close while a check waits inside the library.
            device.wait_for_check()
        if p.poll() is not None:
            raise RuntimeError("zentro ended by itself")
        start = time.monotonic()
        if how == "close":
            xclient.close(window)
        else:
            p.send_signal(signal.SIGTERM)
        p.wait(timeout=20)
        return time.monotonic() - start
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()


def main():
    args = sys.argv[1:]
    rounds = 5
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    build = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build")
    bin_dir = os.path.join(build, "bin")
    work = tempfile.mkdtemp(prefix="zentro-close-")
    xvfb = None
    xclient = None
    sim = None
    try:
        base = dict(os.environ)
        base["XDG_RUNTIME_DIR"] = work
        base["XDG_CONFIG_HOME"] = os.path.join(work, "config")
        sock = os.path.join(work, "usb.sock")
        base["ZORVEX_USB_SOCKET"] = sock

        display = ":%d" % (90 + os.getpid() % 400)
        if shutil.which("Xvfb"):
            xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                try:
                    xclient = XClient(display)
                    break
                except OSError:
                    time.sleep(0.05)
        if xclient is None:
            print("close box: skipped (no Xvfb or libX11)")

        def measure(label, device=None):
            for how in ("close", "sigterm"):
                if how == "close" and xclient is None:
                    continue
                env = dict(base)
                if how == "close":
                    env["DISPLAY"] = display
                    env.pop("QT_QPA_PLATFORM", None)
                else:
                    env["QT_QPA_PLATFORM"] = "offscreen"
                times = [one_close(bin_dir, env, how, xclient if how == "close" else None, device)
                         for _ in range(rounds)]
                worst = max(times)
                print("%-22s %-8s median %.3f s  max %.3f s  %s" %
                      (label, how, statistics.median(times), worst, "ok" if worst <= GOAL_S else "OVER 0.3 s"))

        log = os.path.join(work, "sim.log")
        with open(log, "w") as out:
            sim = subprocess.Popen([os.path.join(bin_dir, "edog-sim"), "--no-serial", "--usb-socket", sock,
                                    "--store", os.path.join(work, "store")],
                                   stdout=out, stderr=subprocess.STDOUT, env=base)
        if not wait_for_line(log, "edog-sim"):
            raise RuntimeError("edog-sim did not start")
        measure("device")
        sim.terminate()
        sim.wait(timeout=10)
        sim = None

        silent = SilentDevice(sock)
        measure("device not answering", silent)
        silent.close()
        os.unlink(sock)

        measure("no device")
    finally:
        if sim and sim.poll() is None:
            sim.terminate()
            sim.wait()
        if xclient:
            xclient.disconnect()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
