"""A program in a fresh 80x25 pseudo-terminal, for the whole-program benchmark scripts: every
byte it wrote and when, and a hook that answers its terminal questions as they come."""

import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time


class PtySession:
    def __init__(self, argv, environment):
        self.start = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.update(environment)
            for name in ("TMUX", "STY", "LC_ALL", "LC_CTYPE"):
                os.environ.pop(name, None)
            try:
                os.execv(argv[0], argv)
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.out = bytearray()
        self.last_byte_at = self.start
        self.status = None

    def answer(self, new_from):
        """Called with where the bytes just read begin; answers what the program asked."""

    def pump(self, seconds):
        """Reads for up to `seconds`; False once the other side has closed."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return True
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                return True
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            before = len(self.out)
            self.out.extend(data)
            self.last_byte_at = time.monotonic()
            self.answer(before)

    def pump_until(self, needle, timeout=30, since=0):
        end = time.monotonic() + timeout
        while self.out.find(needle, since) < 0:
            if time.monotonic() > end or not self.pump(0.05):
                sys.exit(f"timed out waiting for {needle!r}; last bytes: {bytes(self.out[-300:])!r}")

    def quiet(self, seconds, timeout=None):
        """Reads until nothing has come for `seconds` (or `timeout` has passed); the time of
        the last byte."""
        called = time.monotonic()
        while time.monotonic() - max(self.last_byte_at, called) < seconds:
            if timeout is not None and time.monotonic() > called + timeout:
                break
            if not self.pump(0.01):
                break
        return self.last_byte_at

    def send(self, data):
        os.write(self.fd, data)

    def wait_exit(self, step=0.002):
        while self.status is None:
            self.pump(step)
            done, st = os.waitpid(self.pid, os.WNOHANG)
            if done == self.pid:
                self.status = os.waitstatus_to_exitcode(st)
        return self.status
