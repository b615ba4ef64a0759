#!/usr/bin/env python3
"""The window's whole-process figures, run by scripts/bench-window.sh on its own X server."""
import glob, json, os, shutil, signal, statistics, subprocess, sys, time

import xtest
from bench_pairs import alternate, compare, line

program, json_path, xvfb_pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
idle_seconds = float(os.environ.get("BENCH_IDLE_SECONDS", 10))
key_runs = 40

x = xtest.XDisplay()
window, grab, pixel, press = x.window, x.grab, x.pixel, x.press


def picture_rect(width, height):
    """The window's 640x350 picture area, as the window host lays it out (4:3, 35/36)."""
    mw, mh = width, width * 3 // 4
    if mh > height:
        mw, mh = height * 4 // 3, height
    mx, my = (width - mw) // 2, (height - mh) // 2
    pw, ph = (mw * 35 + 18) // 36, (mh * 35 + 18) // 36
    return mx + (mw - pw) // 2, my + (mh - ph) // 2, pw, ph


def cell_point(size, row, column):
    px, py, pw, ph = picture_rect(*size)
    sx, sy = column * 8 + 4, row * 14 + 7
    return px + (2 * sx + 1) * pw // 1280, py + (2 * sy + 1) * ph // 700


type_request = x.type_request


def wait_until(test, timeout=30.0, step=0.002):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(step)
    raise SystemExit("timed out waiting for the window")


def cpu_ns(pid):
    """CPU time of every thread of a process, in nanoseconds, and its voluntary switches."""
    ns, switches = 0, 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        with open(task + "/schedstat") as f:
            ns += int(f.read().split()[0])
        with open(task + "/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches"):
                    switches += int(line.split()[1])
    return ns, switches


def idle(pid, seconds):
    """Share of one core and wake-ups a second over `seconds`, for the program and the X server."""
    before, woke_before = cpu_ns(pid)
    server_before, _ = cpu_ns(xvfb_pid)
    time.sleep(seconds)
    after, woke_after = cpu_ns(pid)
    server_after, _ = cpu_ns(xvfb_pid)
    return ((after - before) / (seconds * 1e9) * 100, (woke_after - woke_before) / seconds,
            (server_after - server_before) / (seconds * 1e9) * 100)


def peak_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM"):
                return int(line.split()[1]) / 1024
    return 0.0


def start():
    return subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def end(process, how=signal.SIGTERM):
    if process.poll() is None:
        process.send_signal(how)
    process.wait(timeout=10)


GREY, RED = 0xAAAAAA, 0xAA0000
figures = {}

# Start to the first frame that is not black: ours (the opening picture's dark blue) beside
# DOSBox's (its welcome banner), both started the same way on the same X server, turn about.
def first_frame_ms(argv, name_prefix, env=None, stop=signal.SIGTERM):
    t0 = time.monotonic()
    p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=env)

    def drawn():
        w = window(name_prefix)
        if not w:
            return None
        # One row a tenth of the way down: inside our picture and inside DOSBox's banner.
        row = grab(w[0], 0, w[2] // 10, w[1], 1)
        return row is not None and any(row[i:i + 3] != b"\0\0\0" for i in range(0, len(row), 4))

    wait_until(drawn, step=0.0005)
    ms = (time.monotonic() - t0) * 1000
    end(p, stop)
    return ms


dosbox = shutil.which("dosbox")
dosbox_env = dict(os.environ, HOME=os.path.join(os.getcwd(), "dosbox-home"),
                  SDL_AUDIODRIVER="dummy")
os.makedirs(dosbox_env["HOME"], exist_ok=True)
if dosbox:
    # Its first run writes its configuration; it is ended by SIGKILL, which it does not catch.
    first_frame_ms([dosbox], b"DOSBox", dosbox_env, signal.SIGKILL)
if dosbox:
    ours, theirs = alternate(lambda: first_frame_ms([program], b"biorhythm"),
                             lambda: first_frame_ms([dosbox], b"DOSBox", dosbox_env,
                                                    signal.SIGKILL))
    first = compare(ours, theirs)
    figures.update(start_ms=first["median"], dosbox_start_ms=first["peer_median"],
                   start_ratio=first["ratio_median"], start_ratio_min=first["ratio_min"])
    # DOSBox's first frame is its welcome banner; its prompt comes about 0.7 s later.
    print(line("start to the first frame", first, "DOSBox 0.74 started with no program, "
               "to its first frame (the banner)", digits=1))
else:
    ours = [first_frame_ms([program], b"biorhythm") for _ in range(15)]
    figures["start_ms"] = statistics.median(ours)
    print(f"start to the first frame: {figures['start_ms']:.1f} ms median of {len(ours)} "
          "(DOSBox is not installed: scripts/install-deps.sh bench)")

# The form, the keys, the chart.
p = start()
w = wait_until(window)
win, size = w[0], (w[1], w[2])
form = lambda: pixel(win, *cell_point(size, 1, 5)) == GREY and pixel(win, *cell_point(size, 11, 34)) == RED
wait_until(form)
time.sleep(0.5)
cpu, woke, server = idle(p.pid, idle_seconds)
figures.update(form_cpu=cpu, form_wakeups=woke)
print(f"idle at the form, over {idle_seconds:.0f} s:          {cpu:.3f} % of a core, "
      f"{woke:.1f} wake-ups/s (X server {server:.3f} %)")

# A typed letter, then Backspace, each from the key event to the name field's pixels changed.
x0, y0 = cell_point(size, 11, 15)
x1, y1 = cell_point(size, 11, 40)
field = (x0, y0 - 12, x1 - x0, 24)
latencies = []
for i in range(key_runs):
    before = grab(win, *field)
    t0 = time.monotonic()
    press("a" if i % 2 == 0 else "BackSpace")
    wait_until(lambda: grab(win, *field) != before, timeout=5, step=0)
    latencies.append((time.monotonic() - t0) * 1000)
    time.sleep(0.05)
latencies.sort()
figures.update(key_ms=statistics.median(latencies), key_p90_ms=latencies[int(key_runs * 0.9)])
print(f"key to pixels:                      {figures['key_ms']:.2f} ms median, "
      f"{figures['key_p90_ms']:.2f} ms 90th percentile, {latencies[-1]:.2f} ms at most "
      f"({key_runs} keys)")

type_request("John Smith", ["1", "1", "1960", "29", "1", "1991", "3", "2", "1991"])
t0 = time.monotonic()
press("Return")

def chart():
    """The chart: mostly black, which no text screen of the program is."""
    px, py, pw, ph = picture_rect(*size)
    data = grab(win, px, py, pw, ph)
    if data is None:
        return False
    stride = len(data) // ph
    points = [(x * pw // 16, y * ph // 16) for y in range(16) for x in range(16)]
    dark = sum(data[y * stride + x * 4:y * stride + x * 4 + 3] == b"\0\0\0" for x, y in points)
    return dark * 10 > len(points) * 8


wait_until(chart, step=0)
figures["enter_to_chart_ms"] = (time.monotonic() - t0) * 1000
print(f"Enter to the chart shown:           {figures['enter_to_chart_ms']:.1f} ms")
time.sleep(0.5)
cpu, woke, server = idle(p.pid, idle_seconds)
figures.update(chart_cpu=cpu, chart_wakeups=woke)
print(f"idle at the chart, over {idle_seconds:.0f} s:         {cpu:.3f} % of a core, "
      f"{woke:.1f} wake-ups/s (X server {server:.3f} %)")
press("space")
wait_until(lambda: pixel(win, *cell_point(size, 1, 5)) == GREY)
figures["peak_mib"] = peak_mib(p.pid)
print(f"peak memory after the chart (VmHWM): {figures['peak_mib']:.1f} MiB")
press("Escape")
p.wait(timeout=10)

# The refused request's dialog, whose message blinks.
p = start()
w = wait_until(window)
win, size = w[0], (w[1], w[2])
wait_until(form)
type_request("A", ["1", "1", "1960", "3", "2", "1991", "29", "1", "1991"])
press("Return")
wait_until(lambda: pixel(win, *cell_point(size, 5, 15)) == RED)
time.sleep(0.5)
cpu, woke, server = idle(p.pid, idle_seconds)
changes = idle_seconds * 1000 / 267
figures.update(dialog_cpu=cpu, dialog_wakeups=woke, dialog_server_cpu=server)
print(f"idle at the blinking dialog, {idle_seconds:.0f} s:    {cpu:.3f} % of a core, "
      f"{woke:.1f} wake-ups/s for {changes / idle_seconds:.2f} blink changes/s, "
      f"{cpu / 100 * idle_seconds * 1e6 / changes:.0f} us a change "
      f"(X server {server:.3f} %)")
press("space")
time.sleep(0.3)
press("Escape")
p.wait(timeout=10)

if json_path:
    with open(json_path, "w") as f:
        json.dump(figures, f)
