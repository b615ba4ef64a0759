#!/usr/bin/env python3
"""The chart's figures in a pseudo-terminal, for scripts/bench-terminal-chart.sh."""
import os, statistics, sys, time

from pty_session import PtySession

program = sys.argv[1]
chart_runs = int(os.environ.get("BENCH_CHART_RUNS", 9))
esc_runs = int(os.environ.get("BENCH_ESC_RUNS", 5))
right = b"\x1b[C"


class Terminal(PtySession):
    """The program in a fresh 80x25 pty that answers its questions as a terminal of a kind."""

    def __init__(self, images, keyboard=False):
        self.images, self.keyboard = images, keyboard
        self.asked_to = 0
        super().__init__([program],
                         {"TERM": "xterm-256color", "COLORTERM": "truecolor", "LANG": "C.UTF-8"})

    def answer(self, new_from):
        while True:
            at = self.out.find(b"\x1b[c", self.asked_to)
            if at < 0:
                return
            questions = bytes(self.out[self.asked_to:at])
            self.asked_to = at + 3
            reply = b""
            if b"\x1b_G" in questions:
                if self.images == "kitty":
                    reply += b"\x1b_Gi=31;OK\x1b\\"
            else:
                reply += b"\x1b[1;2R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[6;16;8t"
                if self.keyboard:
                    reply += b"\x1b[?0u"
                reply += b"\x1b[>1;10;0c"
            reply += b"\x1b[?62;4;22c" if self.images == "sixel" else b"\x1b[?62;22c"
            os.write(self.fd, reply)

    def wait_exit(self):
        return super().wait_exit(0.001)


def request(t, end):
    t.send(b"John Smith")
    for part in (b"1", b"1", b"1960") + end:
        t.send(right)
        t.pump(0.03)
        t.send(part)
    t.quiet(0.2)


def chart_figures(images, period):
    t = Terminal(images)
    t.pump_until(b"Your name:")
    t.quiet(0.3)
    request(t, period)
    times, size = [], 0
    for _ in range(chart_runs):
        before = len(t.out)
        enter_at = time.monotonic()
        t.send(b"\r")
        t.pump_until(b"\x1b[H", since=before)
        times.append((t.quiet(0.3) - enter_at) * 1000)
        size = len(t.out) - before
        t.send(b" ")
        t.pump_until(b"Your name:", since=before + size)
        t.quiet(0.3)
    t.send(b"\x1b")
    t.wait_exit()
    return times, size


def esc_figures(keyboard):
    times = []
    for _ in range(esc_runs):
        t = Terminal("symbols", keyboard)
        t.pump_until(b"Your name:")
        t.quiet(0.3)
        at = time.monotonic()
        t.send(b"\x1b[27u" if keyboard else b"\x1b")
        status = t.wait_exit()
        times.append((time.monotonic() - at) * 1000)
        if status != 0:
            sys.exit(f"Esc ended the program with status {status}")
    return times


def line(what, times, extra=""):
    print(f"{what:44s} median {statistics.median(times):6.1f} ms  "
          f"(min {min(times):.1f}, max {max(times):.1f}, {len(times)} runs){extra}")


periods = {"29.1.-3.2.1991": (b"29", b"1", b"1991", b"3", b"2", b"1991"),
           "367 days from 1.1.1991": (b"1", b"1", b"1991", b"2", b"1", b"1992")}
for name, period in periods.items():
    for images in ("sixel", "kitty", "symbols"):
        times, size = chart_figures(images, period)
        line(f"Enter to chart, {images}, {name}:", times, f", {size} bytes")
line("Esc to exit, keyboard enhancement (CSI 27 u):", esc_figures(True))
line("Esc to exit, a lone Esc byte:", esc_figures(False))
