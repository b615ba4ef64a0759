"""A tmux pane as captured with `capture-pane -e`: its cells with the colours tmux reports.

tmux writes each line's SGR codes as a terminal would receive them; they are replayed here, so
every cell has its character, foreground and background. A colour is None (the default),
("ansi", 0..15), ("256", n) or ("rgb", r, g, b).
"""
import re

SGR = re.compile(r"(\x1b\[[0-9;:]*m)")


def _extended(codes, i):
    """The colour of 38/48 at codes[i] and how many codes it took."""
    if i + 1 < len(codes) and codes[i + 1] == 5 and i + 2 < len(codes):
        return ("256", codes[i + 2]), 3
    if i + 1 < len(codes) and codes[i + 1] == 2 and i + 4 < len(codes):
        return ("rgb", *codes[i + 2:i + 5]), 5
    return None, 1


def cells_of_line(line):
    """The line's cells as (character, foreground, background)."""
    fg = bg = None
    out = []
    for part in SGR.split(line):
        if not part.startswith("\x1b["):
            out.extend((ch, fg, bg) for ch in part)
            continue
        codes = [int(c) if c else 0 for c in re.split(r"[;:]", part[2:-1])]
        i = 0
        while i < len(codes):
            c = codes[i]
            step = 1
            if c == 0:
                fg = bg = None
            elif c == 39:
                fg = None
            elif c == 49:
                bg = None
            elif 30 <= c <= 37:
                fg = ("ansi", c - 30)
            elif 90 <= c <= 97:
                fg = ("ansi", c - 90 + 8)
            elif 40 <= c <= 47:
                bg = ("ansi", c - 40)
            elif 100 <= c <= 107:
                bg = ("ansi", c - 100 + 8)
            elif c in (38, 48):
                colour, step = _extended(codes, i)
                if c == 38:
                    fg = colour
                else:
                    bg = colour
            i += step
        # A line's end keeps nothing: tmux starts each line afresh.
    return out


def read_pane(path, rows=None):
    """The captured pane's rows of cells (the first `rows` of them when given)."""
    lines = open(path, encoding="utf-8").read().split("\n")
    if rows is not None:
        lines = lines[:rows]
    return [cells_of_line(line) for line in lines]


def text_of(row):
    return "".join(ch for ch, _, _ in row)


def rgb_of(colour):
    """The colour as red, green, blue, where it has one of its own (the 256 palette's cube and
    grey ramp, or 24 bits); None for the default and the 16 terminal colours."""
    if colour is None:
        return None
    if colour[0] == "rgb":
        return tuple(colour[1:4])
    if colour[0] == "256" and colour[1] >= 16:
        n = colour[1]
        if n >= 232:
            level = 8 + 10 * (n - 232)
            return (level, level, level)
        n -= 16
        levels = (0, 95, 135, 175, 215, 255)
        return (levels[n // 36], levels[n // 6 % 6], levels[n % 6])
    return None


def ansi_index(colour):
    """The 16-colour index (0..15) of a terminal colour, else None."""
    if colour is None:
        return None
    if colour[0] == "ansi" or (colour[0] == "256" and colour[1] < 16):
        return colour[1]
    return None
