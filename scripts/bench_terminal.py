#!/usr/bin/env python3
"""The pseudo-terminal figures of scripts/bench-terminal.sh."""
import fcntl, json, os, pty, select, signal, statistics, struct, sys, termios, time, tty

from pty_session import PtySession
from bench_pairs import PAIRS, alternate, compare, line

program, json_path = sys.argv[1], sys.argv[2]
chart_runs = PAIRS
right = b"\x1b[C"


class Session(PtySession):
    """The program (or a stand-in) in a fresh pty, answering the image probe like a terminal
    with or without sixel images, with every byte it wrote and when."""

    def __init__(self, argv, answer=b"\x1b[?62;22c"):
        self.reply = answer
        super().__init__(argv, {"TERM": "xterm-256color", "COLORTERM": "truecolor"})

    def answer(self, new_from):
        if self.reply and b"\x1b[c" in self.out[max(0, new_from - 3):]:
            os.write(self.fd, self.reply)

    def quiet(self, seconds, timeout=30):
        return super().quiet(seconds, timeout)

    def peak_kib(self):
        for line in open(f"/proc/{self.pid}/status"):
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
        return 0

    def cpu_seconds(self):
        fields = open(f"/proc/{self.pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def end(self, sig=signal.SIGTERM):
        if self.status is None:
            os.kill(self.pid, sig)
            self.wait_exit()
        os.close(self.fd)



def through_pty(data):
    """Seconds for `data` to pass through a fresh raw pty from a process already waiting."""
    master, slave = os.openpty()
    tty.setraw(slave)
    go_read, go_write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.read(go_read, 1)
        view = memoryview(data)
        while view:
            view = view[os.write(slave, view):]
        os.read(go_read, 1)  # held open until the reader has everything
        os._exit(0)
    os.close(slave)
    got = 0
    t0 = time.monotonic()
    os.write(go_write, b"g")
    while got < len(data):
        got += len(os.read(master, 65536))
    elapsed = time.monotonic() - t0
    os.write(go_write, b"e")
    os.waitpid(pid, 0)
    for f in (master, go_read, go_write):
        os.close(f)
    return elapsed


def picture_shown(s):
    """Waits for the whole opening picture (symbols: its last row is row 25)."""
    s.pump_until(b"\x1b[25H", 30)
    return s.quiet(0.05) - s.start


# Start to the opening picture beside cat writing the same bytes, in turn: the bytes are taken
# from a first run.
s = Session([program])
picture_shown(s)
picture_bytes = bytes(s.out)
s.end()
with open("picture.bytes", "wb") as f:
    f.write(picture_bytes)


def ours_to_picture():
    s = Session([program])
    shown = picture_shown(s)
    s.end()
    return shown * 1000


def cat_of_picture():
    s = Session(["/bin/cat", "picture.bytes"], answer=None)
    while s.pump(1):
        pass
    s.end()
    return (s.last_byte_at - s.start) * 1000


startup = compare(*alternate(ours_to_picture, cat_of_picture))

# One run to the form: idle CPU, typed bytes, peak memory, Esc.
s = Session([program])
picture_shown(s)
s.pump_until(b"Your name:", 30)
form_at = s.quiet(0.05) - s.start
s.pump(0.5)
cpu_before, t_before = s.cpu_seconds(), time.monotonic()
s.pump(10)
idle_cpu = (s.cpu_seconds() - cpu_before) / (time.monotonic() - t_before) * 100


def type_one(key):
    before = len(s.out)
    s.send(key)
    s.pump(0.5)
    if os.environ.get("BENCH_SHOW"):
        print(bytes(s.out[before:]))
    return len(s.out) - before


first_bytes = type_one(b"J")  # the first after the page was shown: the pen is not yet set
typed_bytes = type_one(b"o")
peak_kib = s.peak_kib()
esc_at = time.monotonic()
s.send(b"\x1b")
status = s.wait_exit()
esc_delay = (time.monotonic() - esc_at) * 1000
os.close(s.fd)

r = Session(["/bin/cat"], answer=None)
r.pump(0.3)
reference_kib = r.peak_kib()
r.end()

# Enter to the last byte of the 367-day chart (1 January 1991 to 2 January 1992) as sixel.
s = Session([program], answer=b"\x1b[?62;4;22c")
s.pump_until(b"Your name:", 30)
s.pump(0.3)
s.send(b"John Smith")
for part in (b"1", b"1", b"1960", b"1", b"1", b"1991", b"2", b"1", b"1992"):
    s.send(right)
    s.pump(0.03)
    s.send(part)
s.quiet(0.2)
chart, chart_bytes, chart_reference = [], b"", []
for _ in range(chart_runs):
    before = len(s.out)
    enter_at = time.monotonic()
    s.send(b"\r")
    s.pump_until(b"\x1bP", 30, before)
    chart.append(s.quiet(0.3) - enter_at)
    chart_bytes = bytes(s.out[before:])
    # The same bytes through a pty, in turn with each chart.
    chart_reference.append(through_pty(chart_bytes))
    s.send(b" ")
    s.pump_until(b"Your name:", 30, before + len(chart_bytes))
    s.quiet(0.3)
s.send(b"\x1b")
s.wait_exit()
os.close(s.fd)
chart_pairs = compare([c * 1000 for c in chart], [c * 1000 for c in chart_reference])

ms = lambda seconds: statistics.median(seconds) * 1000
figures = {
    "startup_ms": startup["median"],
    "startup_reference_ms": startup["peer_median"],
    "startup_ratio": startup["ratio_median"],
    "startup_ratio_min": startup["ratio_min"],
    "chart_ratio": chart_pairs["ratio_median"],
    "chart_ratio_min": chart_pairs["ratio_min"],
    "chart_ms": ms(chart),
    "chart_reference_ms": ms(chart_reference),
    "chart_bytes": len(chart_bytes),
    "peak_mib": peak_kib / 1024,
    "peak_reference_mib": reference_kib / 1024,
    "idle_cpu_percent": idle_cpu,
}
print(f"idle CPU at the form over 10 s:       {idle_cpu:.3f} % of one core")
print(f"bytes written for one typed character: {typed_bytes} (the first one typed: {first_bytes})")
print(f"lone Esc to exit:                      {esc_delay:.1f} ms (exit status {status})")
print(line("start to opening picture shown", startup,
           f"cat of the same {len(picture_bytes)} bytes in a pty", digits=2))
print(f"start to form:                         {form_at * 1000:.0f} ms, "
      f"{(form_at - 4) * 1000:.1f} ms after the 4 s pause")
print(line("Enter to last byte of the sixel chart", chart_pairs,
           f"the same {len(chart_bytes)} bytes through a pty", digits=2))
print(f"peak memory at the form (VmHWM):       {figures['peak_mib']:.1f} MiB "
      f"(cat in a pty: {figures['peak_reference_mib']:.1f} MiB)")
if json_path:
    with open(json_path, "w") as f:
        json.dump(figures, f)
