#!/usr/bin/env bash
# Whole-process figures of biorhythm in a pseudo-terminal: idle CPU at the form, bytes sent for
# one typed character, delay from a lone Esc to exit, time to the form after the opening pause,
# peak memory. Usage: scripts/bench-terminal.sh [path/to/biorhythm [path/to/first.ecr]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/ci/biorhythm}
picture=${2:-$(dirname "$program")/first.ecr}
program=$(realpath -m "$program"); picture=$(realpath -m "$picture")
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 1; }
work=$(mktemp -d /tmp/biorhythm-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
[[ -f $picture ]] && cp "$picture" "$work/first.ecr"
cd "$work"
exec python3 - "$program" <<'PY'
import fcntl, os, pty, select, struct, sys, termios, time

program = sys.argv[1]
pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm-256color"
    os.environ["COLORTERM"] = "truecolor"
    os.execv(program, [program])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
start = time.monotonic()
out = bytearray()
marks = {}

def pump(seconds):
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        r, _, _ = select.select([fd], [], [], left)
        if not r:
            return
        try:
            data = os.read(fd, 65536)
        except OSError:
            return
        if not data:
            return
        before = len(out)
        out.extend(data)
        if b"\x1b[c" in out[max(0, before - 3):]:
            os.write(fd, b"\x1b[?62;22c")  # a terminal without images: symbols
        now = time.monotonic()
        if "picture" not in marks and b"\x1b[25H" in out:
            marks["picture"] = now
        if "form" not in marks and b"Your name:" in out:
            marks["form"] = now

def wait_until(key, timeout):
    end = time.monotonic() + timeout
    while key not in marks and time.monotonic() < end:
        pump(0.05)
    if key not in marks:
        sys.exit(f"timed out waiting for the {key}")

def cpu_seconds():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

wait_until("picture", 30)
wait_until("form", 30)
pump(0.5)

cpu_before, t_before = cpu_seconds(), time.monotonic()
pump(10)
idle_cpu = (cpu_seconds() - cpu_before) / (time.monotonic() - t_before) * 100

def type_one(key):
    before = len(out)
    os.write(fd, key)
    pump(0.5)
    if os.environ.get("BENCH_SHOW"):
        print(bytes(out[before:]))
    return len(out) - before

first_bytes = type_one(b"J")  # the first after the page was shown: the pen is not yet set
typed_bytes = type_one(b"o")

peak_kib = 0
for line in open(f"/proc/{pid}/status"):
    if line.startswith("VmHWM:"):
        peak_kib = int(line.split()[1])

esc_at = time.monotonic()
os.write(fd, b"\x1b")
status = None
while status is None:
    pump(0.002)
    done, st = os.waitpid(pid, os.WNOHANG)
    if done == pid:
        status = os.waitstatus_to_exitcode(st)
esc_delay = (time.monotonic() - esc_at) * 1000

print(f"idle CPU at the form over 10 s:       {idle_cpu:.3f} % of one core")
print(f"bytes written for one typed character: {typed_bytes} (the first one typed: {first_bytes})")
print(f"lone Esc to exit:                      {esc_delay:.1f} ms (exit status {status})")
print(f"start to opening picture shown:        {(marks['picture'] - start) * 1000:.0f} ms")
print(f"start to form:                         {(marks['form'] - start) * 1000:.0f} ms, "
      f"{(marks['form'] - start - 4) * 1000:.1f} ms after the 4 s pause")
print(f"peak memory (VmHWM):                   {peak_kib / 1024:.1f} MiB")
PY
