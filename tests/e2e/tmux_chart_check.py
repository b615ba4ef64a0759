"""The chart as tmux shows it reads like the chart: its texts are text, each curve is drawn in
braille of its own colour, and each legend text is in its curve's colour.

Arguments: the pane captured with `capture-pane -e`, and the pane's columns and rows.
"""
import re
import sys

from tmux_pane import ansi_index, read_pane, rgb_of, text_of

path, columns, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
grid = read_pane(path, rows)

NAMES = {1: "red", 2: "green", 3: "yellow", 5: "magenta", 7: "white"}
RGB = {"red": (255, 85, 85), "green": (85, 255, 85), "yellow": (255, 255, 85),
       "magenta": (255, 85, 255), "white": (255, 255, 255), "black": (0, 0, 0)}


def name_of(colour):
    """The PC colour's name a foreground stands for, by its hue where it has one."""
    if colour is None:
        return "default"
    index = ansi_index(colour)
    if index is not None:
        return NAMES.get(index % 8, "other")
    rgb = rgb_of(colour)
    return min(RGB, key=lambda k: sum((a - c) ** 2 for a, c in zip(RGB[k], rgb)))


lines = [text_of(row) for row in grid]
failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


for t in ["<< BIORITHMS >>", "John Smith", "11351", "January", "February", "DAY", "+100%",
          "-100%", "Intellectual", "Emotional", "Physical", "Life's tonus",
          "Press <SPASE> to continue", "you live"]:
    expect(any(t in line for line in lines), f"no text {t!r}")
expect(any(re.search(r"To 29\.1 ?\.1991", line) for line in lines), "no start date on the To line")

day_row = next((r for r, line in enumerate(lines) if "DAY" in line), None)
if day_row is not None:
    near = " ".join(lines[max(0, day_row - 2):day_row + 3])
    for day in ["30", "31", "1", "2", "3"]:
        expect(re.search(rf"(?<![0-9.]){day}(?![0-9.])", near), f"no day number {day} at the axis")


def colour_of(word):
    for row in grid:
        at = text_of(row).find(word)
        if at >= 0:
            return name_of(row[at][1])
    return None


wanted = {"Intellectual": "magenta", "Emotional": "green", "Physical": "yellow",
          "Life's tonus": "red"}
minimum = 20 * columns // 80
for word, colour in wanted.items():
    expect(colour_of(word) == colour, f"{word!r} is {colour_of(word)}, not {colour}")
    symbols = sum(1 for row in grid for ch, fg, _ in row
                  if name_of(fg) == colour and 0x2801 <= ord(ch) <= 0x28FF)
    expect(symbols >= minimum, f"only {symbols} {colour} curve cells (want {minimum})")

# The prompt inside the frame: on the frame's bottom edge (the last row with braille across
# most of the pane) or above it.
prompt_row = next((r for r, line in enumerate(lines) if "Press <SPASE>" in line), None)
edges = [r for r, line in enumerate(lines)
         if sum(1 for ch in line if 0x2801 <= ord(ch) <= 0x28FF) >= columns // 2]
if prompt_row is not None and edges:
    expect(prompt_row <= edges[-1],
           f"the prompt (row {prompt_row}) is below the frame's bottom (row {edges[-1]})")

if failures:
    print(f"at {columns}x{rows}:", *failures, sep="\n  ", file=sys.stderr)
    print("\n".join(lines), file=sys.stderr)
    sys.exit(1)
print(f"chart at {columns}x{rows} reads as text in tmux")
