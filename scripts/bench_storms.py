#!/usr/bin/env python3
"""The storms of scripts/bench-storms.sh, each against the whole program."""
import errno, fcntl, os, random, select, shutil, signal, struct, sys, tempfile, termios, time

program, picture, golden_path = sys.argv[1:4]
golden = open(golden_path, "rb").read()
chosen = os.environ.get("STORMS", "").split()
DASHES = b"-" * 179 + b"\r\n"


class Run:
    """The program on a fresh pty in a fresh folder; the pty's far end is played here."""

    def __init__(self, prepare=None, answers=b"\x1b[?62;22c", size=(25, 80, 0, 0)):
        self.dir = tempfile.mkdtemp(prefix="biorhythm-storm-")
        if os.path.exists(picture):
            shutil.copy(picture, os.path.join(self.dir, "first.ecr"))
        if prepare:
            prepare(self.dir)
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", *size))
        self.answers = answers
        self.cleanup = []
        self.modes_before = termios.tcgetattr(self.slave)
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(self.slave, fd)
            os.chdir(self.dir)
            os.environ["TERM"] = "xterm-256color"
            os.environ["COLORTERM"] = "truecolor"
            os.execv(program, [program])
        # The slave stays open here too, so its modes can still be read after the exit.
        fcntl.fcntl(self.master, fcntl.F_SETFL, fcntl.fcntl(self.master, fcntl.F_GETFL) | os.O_NONBLOCK)
        self.out = bytearray()
        self.reading = True
        self.status = None
        self.start = time.monotonic()

    def pump(self, seconds, to_write=None):
        """Reads output (answering the device attributes query) and writes what is given."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            wfds = [self.master] if to_write else []
            rfds = [self.master] if self.reading else []
            r, w, _ = select.select(rfds, wfds, [], min(left, 0.05))
            if not r and not w and self.exited():
                return
            if r:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    data = b""
                if data:
                    before = len(self.out)
                    self.out.extend(data)
                    if b"\x1b[c" in self.out[max(0, before - 3):]:
                        os.write(self.master, self.answers)  # no images unless told
            if w and to_write:
                try:
                    n = os.write(self.master, to_write[0][: 65536])
                    to_write[0] = to_write[0][n:]
                except BlockingIOError:
                    pass
                if not to_write[0]:
                    to_write.pop(0)

    def send(self, data, timeout=float(os.environ.get("STORM_SEND_SECONDS", 600))):
        """Writes everything, unpaced, as fast as the pty takes it; seconds it took."""
        t = time.monotonic()
        queue = [bytes(data)]
        while queue and not self.exited() and time.monotonic() - t < timeout:
            self.pump(0.05, queue)
        return time.monotonic() - t

    def exited(self):
        if self.status is None:
            done, st = os.waitpid(self.pid, os.WNOHANG)
            if done == self.pid:
                self.status = os.waitstatus_to_exitcode(st)
        return self.status is not None

    def wait_for(self, marker, timeout=30, since=0):
        end = time.monotonic() + timeout
        while marker not in self.out[since:] and time.monotonic() < end and not self.exited():
            self.pump(0.05)
        return marker in self.out[since:]

    def status_field(self, name):
        try:
            for line in open(f"/proc/{self.pid}/status"):
                if line.startswith(name + ":"):
                    return int(line.split()[1]) / 1024
        except OSError:
            pass
        return float("nan")  # it has already ended

    def peak_mib(self):
        return self.status_field("VmHWM")

    def rss_mib(self):
        return self.status_field("VmRSS")

    def sigterm(self):
        """SIGTERM now; milliseconds until the process has ended."""
        if self.exited():
            return None
        t = time.monotonic()
        os.kill(self.pid, signal.SIGTERM)
        while not self.exited():
            if time.monotonic() - t > 60:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                self.status = "killed after 60 s"
                return None
            time.sleep(0.0005)
        return (time.monotonic() - t) * 1000

    def given_back(self):
        self.pump(0.2)
        modes = termios.tcgetattr(self.slave) == self.modes_before
        entered = self.out.rfind(b"\x1b[?1049h")
        left = self.out.rfind(b"\x1b[?1049l")
        screen = entered < 0 or left > entered
        return modes and screen, modes, screen

    def reports(self):
        """(whole reports, everything in the file is whole reports of the worked example)."""
        path = os.path.join(self.dir, "bio.tab")
        if not os.path.isfile(path):
            return 0, True
        data = open(path, "rb").read()
        whole = len(data) // len(golden)
        return whole, data == golden * whole

    def close(self):
        if not self.exited():
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.master)
        os.close(self.slave)
        for undo in self.cleanup:
            undo()
        shutil.rmtree(self.dir, ignore_errors=True)


def wait_form(run):
    if not run.wait_for(b"Your name:", 30):
        sys.exit("the form never came")
    run.pump(0.3)


RIGHT = b"\x1b[C"


def type_request(run):
    """The worked example (John Smith, 1.1.1960, 29.1.1991 to 3.2.1991) into the form."""
    run.send(b"John Smith")
    for part in b"1 1 1960 29 1 1991 3 2 1991".split():
        run.send(RIGHT)
        run.pump(0.03)
        run.send(part)
    run.pump(0.2)


def report(name, run, sigterm_ms, expected_reports=None, note=""):
    ok, modes, screen = run.given_back()
    whole, intact = run.reports()
    every = intact and (expected_reports is None or whole == expected_reports)
    term = f"{sigterm_ms:7.1f} ms" if sigterm_ms is not None else "   (none)"
    print(f"{name:<38} peak {run.peak:6.1f} MiB  SIGTERM->exit {term}  status {run.status!s:>4}"
          f"  terminal given back {'yes' if ok else 'NO'}"
          f"{'' if ok else f' (modes {modes}, screen {screen})'}"
          f"  bio.tab {whole} whole report(s){'' if every else ' NOT ALL KEPT'}{note}")
    run.close()


def storm(number):
    return not chosen or str(number) in chosen


# 1. Typing (pasting) during the 4 s opening picture.
if storm(1):
    run = Run()
    run.wait_for(b"\x1b[?1049h", 10)
    run.pump(0.3)
    rng = random.Random(1)
    letters = bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz ") for _ in range(1 << 16)) * 256
    took = run.send(letters)
    # SIGTERM as the form comes, while the program works through the keys held for it.
    run.wait_for(b"Your name:", 30)
    run.peak = run.peak_mib()
    report("16 MiB typed during the picture", run, run.sigterm(), 0,
           f"  (taken in {took:.1f} s)")

# 2. One MiB of random bytes at the form, without those that end the run by themselves
#    (Ctrl+C, Ctrl+\, Esc): what is left must neither crash nor stick.
if storm(2):
    run = Run()
    wait_form(run)
    rng = random.Random(2)
    pool = bytes(b for b in range(256) if b not in (0x03, 0x1C, 0x1B))
    took = run.send(bytes(rng.choice(pool) for _ in range(1 << 20)))
    run.pump(1)
    run.peak = run.peak_mib()
    report("1 MiB of random bytes", run, run.sigterm(), None, f"  (taken in {took:.1f} s)")

# 3. One MiB of mixed sequences, unpaced: keys, arrows, function keys, mouse reports, Cyrillic,
#    Enter and Space (requests and dialogs), cut wherever the reads fall.
if storm(3):
    run = Run()
    wait_form(run)
    rng = random.Random(3)
    pieces = [b"a", b"Z", b"7", b"\r", b" ", b"\x7f", b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D",
              b"\x1b[1;5D", b"\x1b[3~", b"\x1bOP", b"\x1b[15~", b"\x1b[H", b"\x1b[F",
              "Иван".encode(), b"\x1b[<35;40;12M", b"\x1b[<0;10;5M", b"\x1b[<0;10;5m",
              b"\x1b[<64;3;3M", b"\x1bx", b"\x1b[200~", b"\x1bP1$r0m\x1b\\"]
    data = bytearray()
    while len(data) < 1 << 20:
        data += rng.choice(pieces)
    took = run.send(data)
    run.pump(1)
    run.peak = run.peak_mib()
    report("1 MiB of mixed sequences", run, run.sigterm(), None, f"  (taken in {took:.1f} s)")

# 4. The terminal stops reading for 10 s while the program has screens to show: SIGTERM after
#    5 s, while its writes wait; then reading resumes and the way out must be there.
if storm(4):
    run = Run()
    wait_form(run)
    run.reading = False
    stopped_at = time.monotonic()
    # The help window and back, paced so that each is a screen the program must write.
    for i in range(1000):
        run.send(b"\x1bOP" if i % 2 == 0 else b" ")
        run.pump(0.002)
    run.pump(max(0, 5 - (time.monotonic() - stopped_at)))
    run.peak = run.peak_mib()
    # Where it waits: a poll of three descriptors is a write waiting for room (terminal,
    # signals, input), the idle form polls two.
    try:
        call = open(f"/proc/{run.pid}/syscall").read().split()
        waiting = "a write waiting for room" if call[0] == "7" and int(call[2], 16) == 3 else \
            f"syscall {call[0]} with {int(call[2], 16)}"
    except (OSError, IndexError, ValueError):
        waiting = "unknown"
    ms = run.sigterm()
    time.sleep(max(0, 10 - (time.monotonic() - stopped_at)))
    run.reading = True
    report("reader stopped for 10 s", run, ms, 0,
           f"  (when SIGTERM came: {waiting})")

# 5. Three thousand requests in one run: memory stays flat.
if storm(5):
    run = Run()
    wait_form(run)
    type_request(run)
    marks = {}
    done = 0
    path = os.path.join(run.dir, "bio.tab")
    t = time.monotonic()
    for target in (1, 10, 100, 500, 1000, 2000, 3000):
        while done < target:
            batch = min(50, target - done)
            # Enter for the chart, Space to leave it: the focus stays on the last field.
            run.send(b"\r " * batch)
            done += batch
            end = time.monotonic() + 120
            while (not os.path.exists(path) or os.path.getsize(path) < done * len(golden)) and \
                    time.monotonic() < end and not run.exited():
                run.pump(0.02)
        run.pump(0.2)
        marks[target] = (run.rss_mib(), run.peak_mib())
    per_request = (time.monotonic() - t) / done * 1000
    run.peak = run.peak_mib()
    print("   3,000 requests, memory after n: " +
          ", ".join(f"{n}: RSS {rss:.1f} / peak {peak:.1f} MiB" for n, (rss, peak) in marks.items()) +
          f"; {per_request:.1f} ms a request")
    report("3,000 requests", run, run.sigterm(), 3000)

# 6. bio.tab a FIFO nobody reads: the reports fill it, then the writes wait. A reader is held
#    open here (never reading until the end) so that what the FIFO took can be looked at.
if storm(6):
    fifo = {}

    def make_fifo(d):
        os.mkfifo(os.path.join(d, "bio.tab"))
        fifo["fd"] = os.open(os.path.join(d, "bio.tab"), os.O_RDONLY | os.O_NONBLOCK)

    run = Run(prepare=make_fifo)
    wait_form(run)
    type_request(run)
    run.send(b"\r " * 20)
    run.pump(3)
    run.peak = run.peak_mib()
    ms = run.sigterm()
    held = bytearray()
    while True:
        try:
            chunk = os.read(fifo["fd"], 65536)
        except BlockingIOError:
            break
        if not chunk:
            break
        held += chunk
    os.close(fifo["fd"])
    whole = len(held) // len(golden)
    intact = held[: whole * len(golden)] == golden * whole and \
        golden.startswith(bytes(held[whole * len(golden):]))
    report("bio.tab a FIFO nobody reads", run, ms, None,
           f"  (the FIFO took {whole} whole report(s) of 20{'' if intact else ', NOT INTACT'})")

# 7. first.ecr a FIFO nobody writes: the picture is skipped, the form comes.
if storm(7):
    def fifo_picture(d):
        os.remove(os.path.join(d, "first.ecr")) if os.path.exists(os.path.join(d, "first.ecr")) else None
        os.mkfifo(os.path.join(d, "first.ecr"))
    run = Run(prepare=fifo_picture)
    came = run.wait_for(b"Your name:", 15)
    to_form = (time.monotonic() - run.start) * 1000
    run.peak = run.peak_mib()
    report("first.ecr a FIFO nobody writes", run, run.sigterm(), 0,
           f"  (form {'after %.0f ms' % to_form if came else 'NEVER came'})")

# 8. The window: its X server frozen (SIGSTOP) at the form after a report, then SIGTERM; and
#    the window made 8000x8000 by another client, then 960x720 again. Its own X server (Xvfb).
def window_storms():
    import ctypes as C, subprocess
    window_program = os.path.join(os.path.dirname(program), "biorhythm-window")
    server = int(os.environ.get("XVFB_PID") or 0)  # started by the shell (scripts/lib/xvfb.sh)
    if not server or not os.access(window_program, os.X_OK):
        print("window storms: Xvfb or biorhythm-window missing, skipped")
        return
    import xtest

    folder = tempfile.mkdtemp(prefix="biorhythm-storm-window-")
    env = dict(os.environ)
    x = xtest.XDisplay(env["DISPLAY"])

    def start():
        if os.path.exists(picture):
            shutil.copy(picture, os.path.join(folder, "first.ecr"))
        return subprocess.Popen([window_program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def window():
        found = x.window()
        return found[0] if found else None

    def press(key):
        upper = len(key) == 1 and key.isupper()
        x.press(key.lower() if upper else key, shift=upper)
        time.sleep(0.02)

    def status_mib(pid, field):
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field):
                    return int(line.split()[1]) / 1024
        return 0.0

    def the_report(p):
        time.sleep(4.8)  # the opening picture
        for key in ["J", "o", "h", "n", "space", "S", "m", "i", "t", "h", "Right", "1", "Right", "1", "Right", "1", "9", "6", "0",
                    "Right", "2", "9", "Right", "1", "Right", "1", "9", "9", "1", "Right", "3",
                    "Right", "2", "Right", "1", "9", "9", "1", "Return"]:
            press(key)
        time.sleep(0.5)
        press("space")
        time.sleep(0.3)

    def kept():
        data = open(os.path.join(folder, "bio.tab"), "rb").read()
        return "kept" if data == golden else f"NOT KEPT ({len(data)} bytes)"

    try:
        # Frozen: SIGSTOP to the X server, SIGTERM to the program.
        p = start()
        the_report(p)
        os.kill(server, signal.SIGSTOP)
        time.sleep(0.3)
        t0 = time.monotonic()
        p.send_signal(signal.SIGTERM)
        try:
            status = p.wait(timeout=10)
            ms = f"{(time.monotonic() - t0) * 1000:7.1f} ms"
        except subprocess.TimeoutExpired:
            status, ms = None, "   (none in 10 s)"
        os.kill(server, signal.SIGCONT)
        if status is None:
            p.kill()
            status = p.wait()
        print(f"{'window, X server frozen (SIGSTOP)':<38} SIGTERM->exit {ms}  status {status!s:>4}"
              f"  bio.tab {kept()}")

        # 8000x8000, then 960x720 again.
        p = start()
        the_report(p)
        w = window()
        x.resize(w, 8000, 8000)
        time.sleep(2)
        peak = status_mib(p.pid, "VmHWM")
        x.resize(w, 960, 720)
        time.sleep(2)
        after = status_mib(p.pid, "VmRSS")
        t0 = time.monotonic()
        p.send_signal(signal.SIGTERM)
        status = p.wait(timeout=10)
        print(f"{'window made 8000x8000, then 960x720':<38} peak {peak:6.1f} MiB, "
              f"{after:.1f} MiB after  SIGTERM->exit {(time.monotonic() - t0) * 1000:7.1f} ms"
              f"  status {status!s:>4}  bio.tab {kept()}")
    finally:
        os.kill(server, signal.SIGCONT)
        shutil.rmtree(folder, ignore_errors=True)


if storm(8):
    window_storms()


# 9. bio.tab on a full disk: five requests where two reports fit. Each one cut is told on the
#    screen at once; the file keeps the whole ones only. As root on a 16 KiB tmpfs (bio.tab a
#    link into it), else on /dev/full, where none fits.
if storm(9):
    disk = {}

    def full_disk(d):
        small = os.path.join(d, "small")
        os.mkdir(small)
        if os.geteuid() == 0 and os.system(f"mount -t tmpfs -o size=16k tmpfs {small}") == 0:
            disk["kind"], disk["fits"] = "a 16 KiB tmpfs", 16384 // len(golden)
            os.symlink(os.path.join(small, "bio.tab"), os.path.join(d, "bio.tab"))
            disk["umount"] = small
        else:
            disk["kind"], disk["fits"] = "/dev/full", 0
            os.symlink("/dev/full", os.path.join(d, "bio.tab"))

    run = Run(prepare=full_disk)
    if "umount" in disk:
        run.cleanup.append(lambda: os.system(f"umount {disk['umount']}"))
    wait_form(run)
    type_request(run)
    told = 0
    for _ in range(5):
        since = len(run.out)
        run.send(b"\r")
        if run.wait_for(b"could not be written", 3, since):
            told += 1
        run.pump(0.3)
        run.send(b" ")
        run.wait_for(b"Your name:", 10, since)
        run.pump(0.2)
    run.peak = run.peak_mib()
    ms = run.sigterm()
    report(f"bio.tab on {disk['kind']}", run, ms, disk["fits"],
           f"  (told at once {told} of {5 - disk['fits']} cut report(s))")


# 10. Sizes no screen has: a terminal answering a text area or a cell of 65535 pixels each way,
#     a tty whose pixel size is 65535 each way, ptys of 65535x65535 and 10000x10000 cells, and
#     the largest cell believed (64x128 pixels).
#     The chart of the worked example is drawn, then SIGTERM.
SIXEL = b"\x1b[?62;4;22c"
hostile = [
    ("text area 99999x99999 px answered", b"\x1b[4;99999;99999t" + SIXEL, (25, 80, 0, 0)),
    ("cell 65535x65535 px answered", b"\x1b[6;65535;65535t" + SIXEL, (25, 80, 0, 0)),
    ("tty pixels 65535x65535 (sixel)", SIXEL, (25, 80, 65535, 65535)),
    ("pty of 65535x65535 cells (symbols)", b"\x1b[?62;22c", (65535, 65535, 0, 0)),
    ("pty of 10000x10000 cells (symbols)", b"\x1b[?62;22c", (10000, 10000, 0, 0)),
    # The largest that is believed: a 5120x3200 sixel picture.
    ("cell 64x128 px answered (the largest)", b"\x1b[6;128;64t" + SIXEL, (25, 80, 0, 0)),
]
for number, (name, answers, size) in enumerate(hostile, start=1):
    if not storm(10) and not storm(f"10.{number}"):
        continue
    run = Run(answers=answers, size=size)
    wait_form(run)
    type_request(run)
    since = len(run.out)
    t = time.monotonic()
    run.send(b"\r")
    # The chart has been written once the output is quiet for half a second.
    last = len(run.out)
    quiet_since = time.monotonic()
    while time.monotonic() - quiet_since < 0.5 and time.monotonic() - t < 60:
        run.pump(0.05)
        if len(run.out) != last:
            last, quiet_since = len(run.out), time.monotonic()
    chart_bytes = len(run.out) - since
    run.peak = run.peak_mib()
    report(name, run, run.sigterm(), 1,
           f"  (chart: {chart_bytes:,} bytes in {(quiet_since - t) * 1000:.0f} ms)")
