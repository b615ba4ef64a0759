#!/usr/bin/env bash
# The chart in tmux, which shows no images: the pane, as captured, reads like the chart. Its
# texts are text and each curve is drawn in its own colour, at 80x25 and larger; the program's
# questions to the terminal leave no trace in the pane's title. A size written screen:COLSxROWS
# runs the program under GNU screen in the pane, which then shows what screen shows.
# Arguments: the biorhythm program, then the pane sizes to try (COLSxROWS ...).
set -euo pipefail
# tmux draws in UTF-8 only under a UTF-8 locale (else the braille curves become ASCII), and the
# program's own texts are English here: the same whatever the caller's locale is, or none.
export LC_ALL=C.UTF-8
unset LANGUAGE
program=$(realpath "$1")
shift
work=$(mktemp -d -t biorhythm-tmux-chart-XXXXXX)
# A server of its own for each size: a server killed and at once started again on the same
# socket can lose the race with its own exit ("server exited unexpectedly").
sockets=()
export SCREENDIR="$work/screens"
# shellcheck disable=SC2154 # s is the trap's own loop variable
trap 'for s in "${sockets[@]}"; do
          screen -S "$s" -X quit >/dev/null 2>&1 || true
          tmux -L "$s" kill-server 2>/dev/null || true
      done; rm -rf "$work"' EXIT
cd "$work"
mkfifo go
mkdir -m 700 "$SCREENDIR"
printf 'startup_message off\n' > screenrc

for size in "$@"; do
    label=${size//:/-}
    run="'$program'"
    if [[ $size == screen:* ]]; then
        size=${size#screen:}
        run="screen -S biorhythm-chart-$$-screen-$size -c screenrc $run"
        sockets+=("biorhythm-chart-$$-screen-$size")
    fi
    columns=${size%x*} rows=${size#*x}
    socket="biorhythm-chart-$$-$label"
    sockets+=("$socket")
    # The program starts once the pane's title has been read.
    tmux -L "$socket" -f /dev/null new-session -d -s chart -x "$columns" -y "$rows" \
        "read -r _ < go; $run; sleep 60"
    tmux -L "$socket" set-option -t chart -g status off
    title_before=$(tmux -L "$socket" display-message -p -t chart '#{pane_title}')
    echo go > go
    shown() { tmux -L "$socket" capture-pane -p -t chart | grep -qF -- "$1"; }
    for ((i = 0; i < 300; i++)); do shown "Your name:" && break; sleep 0.1; done
    shown "Your name:" || { echo "no form at $size" >&2; exit 1; }
    keys() { tmux -L "$socket" send-keys -t chart "$@"; sleep 0.05; }
    keys "John Smith"
    for part in 1 1 1960 29 1 1991 3 2 1991; do keys Right "$part"; done
    for ((i = 0; i < 100; i++)); do shown "Day:3  Month:2  Year:1991" && break; sleep 0.1; done
    keys Enter
    for ((i = 0; i < 300; i++)); do shown "to continue" && break; sleep 0.1; done
    shown "to continue" || { echo "no chart at $size" >&2; tmux -L "$socket" capture-pane -p -t chart >&2; exit 1; }
    tmux -L "$socket" capture-pane -e -p -t chart > "pane-$label.txt"
    title_after=$(tmux -L "$socket" display-message -p -t chart '#{pane_title}')
    if [[ $title_after != "$title_before" ]]; then
        echo "the pane title changed at $size: '$title_before' -> '$title_after'" >&2
        exit 1
    fi
    python3 - "pane-$label.txt" "$columns" "$rows" <<'PY'
import re, sys

path, columns, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
text = open(path, encoding="utf-8").read()

# Cells with the foreground colour tmux reports: SGR codes are replayed as a terminal would.
ANSI = {30: 0, 31: 1, 32: 2, 33: 3, 34: 4, 35: 5, 36: 6, 37: 7}
NAMES = {1: "red", 2: "green", 3: "yellow", 5: "magenta", 7: "white"}
def name_of_rgb(r, g, b):
    options = {"red": (255, 85, 85), "green": (85, 255, 85), "yellow": (255, 255, 85),
               "magenta": (255, 85, 255), "white": (255, 255, 255), "black": (0, 0, 0)}
    return min(options, key=lambda k: sum((a - c) ** 2 for a, c in zip(options[k], (r, g, b))))

def rgb_of_256(n):
    if n < 16:
        return None
    if n >= 232:
        level = 8 + 10 * (n - 232)
        return (level, level, level)
    n -= 16
    levels = (0, 95, 135, 175, 215, 255)
    return (levels[n // 36], levels[n // 6 % 6], levels[n % 6])

grid = []
for line in text.split("\n")[:rows]:
    fg = "default"
    cells = []
    for part in re.split(r"(\x1b\[[0-9;:]*m)", line):
        if part.startswith("\x1b["):
            codes = [int(c) if c else 0 for c in re.split(r"[;:]", part[2:-1])]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == 0 or c == 39:
                    fg = "default"
                elif 30 <= c <= 37:
                    fg = NAMES.get(ANSI[c], "other")
                elif 90 <= c <= 97:
                    fg = NAMES.get(ANSI[c - 60], "other")
                elif c == 38 and codes[i + 1] == 2:
                    fg = name_of_rgb(*codes[i + 2:i + 5])
                    i += 4
                elif c == 38 and codes[i + 1] == 5:
                    n = codes[i + 2]
                    fg = NAMES.get(ANSI[30 + n % 8], "other") if n < 16 else name_of_rgb(*rgb_of_256(n))
                    i += 2
                elif c in (48,) and codes[i + 1] == 2:
                    i += 4
                elif c in (48,) and codes[i + 1] == 5:
                    i += 2
                i += 1
        else:
            cells.extend((ch, fg) for ch in part)
    grid.append(cells)
lines = ["".join(ch for ch, _ in row) for row in grid]
failures = []

def expect(condition, message):
    if not condition:
        failures.append(message)

for t in ["<< BIORITHMS >>", "John Smith", "11351", "January", "February", "DAY", "+100%",
          "-100%", "Intellectual", "Emotional", "Physical", "Life's tonus",
          "Press <SPASE> to continue", "you live"]:
    expect(any(t in l for l in lines), f"no text {t!r}")
expect(any(re.search(r"To 29\.1 ?\.1991", l) for l in lines), "no start date on the To line")

day_row = next((r for r, l in enumerate(lines) if "DAY" in l), None)
if day_row is not None:
    near = " ".join(lines[max(0, day_row - 2):day_row + 3])
    for day in ["30", "31", "1", "2", "3"]:
        expect(re.search(rf"(?<![0-9.]){day}(?![0-9.])", near), f"no day number {day} at the axis")

# Each legend text in its curve's colour, and each curve drawn in symbols of that colour.
def colour_of(word):
    for row in grid:
        s = "".join(ch for ch, _ in row)
        at = s.find(word)
        if at >= 0:
            return row[at][1]
    return None
wanted = {"Intellectual": "magenta", "Emotional": "green", "Physical": "yellow",
          "Life's tonus": "red"}
minimum = 20 * columns // 80
for word, colour in wanted.items():
    expect(colour_of(word) == colour, f"{word!r} is {colour_of(word)}, not {colour}")
    symbols = sum(1 for row in grid for ch, fg in row if fg == colour and 0x2801 <= ord(ch) <= 0x28FF)
    expect(symbols >= minimum, f"only {symbols} {colour} curve cells (want {minimum})")

if failures:
    print(f"at {columns}x{rows}:", *failures, sep="\n  ", file=sys.stderr)
    print("\n".join(lines), file=sys.stderr)
    sys.exit(1)
print(f"chart at {columns}x{rows} reads as text in tmux")
PY
    keys Space
    for ((i = 0; i < 50; i++)); do shown "Your name:John Smith" && break; sleep 0.1; done
    keys Escape
    tmux -L "$socket" kill-server 2>/dev/null || true
done
echo "tmux chart test passed"
