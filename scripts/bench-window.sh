#!/usr/bin/env bash
# Whole-process figures of biorhythm's window on an X server of its own (Xvfb): start to the
# first frame beside DOSBox's (started with no program), CPU and wake-ups while idle at the form, at the chart and at the blinking error
# dialog (and what the X server spends on the blinking), key-to-pixels latency (a key from
# XTEST to the changed pixels read back from the window), and peak memory.
# Usage: scripts/bench-window.sh [path/to/biorhythm [path/to/first.ecr]]
# With BENCH_JSON=file the figures are also written there. BENCH_IDLE_SECONDS (default 10).
set -euo pipefail
source "$(dirname "$0")/bench-args.sh"
command -v Xvfb >/dev/null || { echo "Xvfb is needed (scripts/install-deps.sh bench)" >&2; exit 1; }
work=$(mktemp -d -t biorhythm-bench-window-XXXXXX)
xvfb_pid=""
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
[[ -f $picture ]] && cp "$picture" "$work/first.ecr"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
unset WAYLAND_DISPLAY
cd "$work"
# Not exec: the trap above must still stop the X server and remove the folder.
python3 -u - "$program" "${BENCH_JSON:-}" "$xvfb_pid" <<'PY'
import ctypes as C, glob, json, os, shutil, signal, statistics, subprocess, sys, time

program, json_path, xvfb_pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
idle_seconds = float(os.environ.get("BENCH_IDLE_SECONDS", 10))
startup_runs = int(os.environ.get("BENCH_STARTUP_RUNS", 7))
key_runs = 40

x11 = C.CDLL("libX11.so.6")
xtst = C.CDLL("libXtst.so.6")
ulong = C.c_ulong


class Attributes(C.Structure):
    _fields_ = [("x", C.c_int), ("y", C.c_int), ("width", C.c_int), ("height", C.c_int),
                ("border_width", C.c_int), ("depth", C.c_int), ("visual", C.c_void_p),
                ("root", ulong), ("c_class", C.c_int), ("bit_gravity", C.c_int),
                ("win_gravity", C.c_int), ("backing_store", C.c_int), ("backing_planes", ulong),
                ("backing_pixel", ulong), ("save_under", C.c_int), ("colormap", ulong),
                ("map_installed", C.c_int), ("map_state", C.c_int), ("all_event_masks", C.c_long),
                ("your_event_mask", C.c_long), ("do_not_propagate_mask", C.c_long),
                ("override_redirect", C.c_int), ("screen", C.c_void_p)]


class Image(C.Structure):
    _fields_ = [("width", C.c_int), ("height", C.c_int), ("xoffset", C.c_int),
                ("format", C.c_int), ("data", C.POINTER(C.c_char)), ("byte_order", C.c_int),
                ("bitmap_unit", C.c_int), ("bitmap_bit_order", C.c_int), ("bitmap_pad", C.c_int),
                ("depth", C.c_int), ("bytes_per_line", C.c_int), ("bits_per_pixel", C.c_int)]


x11.XOpenDisplay.restype = C.c_void_p
x11.XOpenDisplay.argtypes = [C.c_char_p]
x11.XDefaultRootWindow.restype = ulong
x11.XDefaultRootWindow.argtypes = [C.c_void_p]
x11.XQueryTree.argtypes = [C.c_void_p, ulong, C.POINTER(ulong), C.POINTER(ulong),
                           C.POINTER(C.POINTER(ulong)), C.POINTER(C.c_uint)]
x11.XFetchName.argtypes = [C.c_void_p, ulong, C.POINTER(C.c_char_p)]
x11.XGetWindowAttributes.argtypes = [C.c_void_p, ulong, C.POINTER(Attributes)]
x11.XGetImage.restype = C.POINTER(Image)
x11.XGetImage.argtypes = [C.c_void_p, ulong, C.c_int, C.c_int, C.c_uint, C.c_uint, ulong, C.c_int]
x11.XDestroyImage.argtypes = [C.POINTER(Image)]
x11.XFree.argtypes = [C.c_void_p]
x11.XSync.argtypes = [C.c_void_p, C.c_int]
x11.XStringToKeysym.restype = ulong
x11.XStringToKeysym.argtypes = [C.c_char_p]
x11.XKeysymToKeycode.restype = C.c_ubyte
x11.XKeysymToKeycode.argtypes = [C.c_void_p, ulong]
xtst.XTestFakeKeyEvent.argtypes = [C.c_void_p, C.c_uint, C.c_int, ulong]
x11.XSetErrorHandler.argtypes = [C.c_void_p]
ERROR_HANDLER = C.CFUNCTYPE(C.c_int, C.c_void_p, C.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(C.cast(ERROR_HANDLER, C.c_void_p))

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")
root = x11.XDefaultRootWindow(display)
ZPixmap, AllPlanes = 2, ~0 & 0xFFFFFFFFFFFFFFFF


def window(name_prefix=b"biorhythm"):
    """The shown top-level window whose name starts with the prefix, with its size, or None."""
    r, p, n = ulong(), ulong(), C.c_uint()
    children = C.POINTER(ulong)()
    if not x11.XQueryTree(display, root, C.byref(r), C.byref(p), C.byref(children), C.byref(n)):
        return None
    found = None
    for i in range(n.value):
        a = Attributes()
        if not x11.XGetWindowAttributes(display, children[i], C.byref(a)) or a.map_state != 2:
            continue
        name = C.c_char_p()
        if x11.XFetchName(display, children[i], C.byref(name)) and name.value and \
                name.value.startswith(name_prefix):
            found = (children[i], a.width, a.height)
    if children:
        x11.XFree(children)
    return found


def grab(w, x, y, width, height):
    image = x11.XGetImage(display, w, x, y, width, height, AllPlanes, ZPixmap)
    if not image:
        return None
    data = C.string_at(image.contents.data, image.contents.bytes_per_line * height)
    x11.XDestroyImage(image)
    return data


def pixel(w, x, y):
    data = grab(w, x, y, 1, 1)
    return None if data is None else int.from_bytes(data[:4], "little") & 0xFFFFFF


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


def keycode(name):
    return x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))


SHIFT = None


def press(name, shift=False):
    global SHIFT
    SHIFT = SHIFT or keycode("Shift_L")
    code = keycode(name)
    if shift:
        xtst.XTestFakeKeyEvent(display, SHIFT, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    if shift:
        xtst.XTestFakeKeyEvent(display, SHIFT, 0, 0)
    x11.XSync(display, 0)


def type_text(text):
    for ch in text:
        if ch == " ":
            press("space")
        elif ch.isupper():
            press(ch.lower(), shift=True)
        else:
            press(ch)
        time.sleep(0.01)


def type_request(name, dates):
    type_text(name)
    for part in dates:
        press("Right")
        time.sleep(0.01)
        type_text(part)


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
ours, theirs = [], []
for _ in range(startup_runs):
    ours.append(first_frame_ms([program], b"biorhythm"))
    if dosbox:
        theirs.append(first_frame_ms([dosbox], b"DOSBox", dosbox_env, signal.SIGKILL))
figures["start_ms"] = statistics.median(ours)
print(f"start to the first frame:           {figures['start_ms']:.1f} ms, median of {startup_runs} "
      f"({min(ours):.1f} to {max(ours):.1f})")
if theirs:
    figures["dosbox_start_ms"] = statistics.median(theirs)
    figures["start_ratio"] = figures["start_ms"] / figures["dosbox_start_ms"]
    print(f"  DOSBox started with no program:   {figures['dosbox_start_ms']:.1f} ms "
          f"({min(theirs):.1f} to {max(theirs):.1f}); ours / DOSBox {figures['start_ratio']:.2f}x")
else:
    print("  (DOSBox is not installed: scripts/install-deps.sh bench)")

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
PY
