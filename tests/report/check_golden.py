#!/usr/bin/env python3
"""Second opinion on the report golden files: layout checks and an independent writer.

Usage: check_golden.py <tests/golden/report> [file.tab ...]

Every golden file (or every file named, e.g. a *.actual.tab) is checked three ways:
  1. layout: CR LF on every line and nowhere else, line lengths, fixed lines, the commentary
     built from its leading/trailing blank counts, box bytes of code page 866;
  2. the cells of the worked example, written out by hand;
  3. a byte comparison against a report written here from scratch (day numbers in closed
     form, the cycles, the calendar walk), sharing no code with the C++ writer.
Exits 1 with a message per fault.
"""

import math
import os
import sys

# ---------------------------------------------------------------------------------------------
# The requests behind each golden file (name, birth, start, end), dates as (day, month, year).


def field(name):
    return name + b" " * (24 - len(name))


CASES = {
    "worked_example": [(field(b"John Smith"), (1, 1, 1960), (29, 1, 1991), (3, 2, 1991))],
    "within_one_month": [(field(b"Anna Berg"), (15, 6, 1975), (10, 3, 1991), (20, 3, 1991))],
    "year_1992": [(field(b"John Smith"), (1, 1, 1960), (1, 1, 1992), (31, 12, 1992))],
    "new_year": [(field(b"Maria Lopez"), (3, 9, 1982), (20, 12, 1991), (10, 1, 1992))],
    "end_year_rule": [(field(b"John Smith"), (1, 1, 1960), (31, 12, 1990), (1, 1, 1992))],
    "days_367": [(field(b"Leap Born"), (29, 2, 1960), (15, 3, 1991), (15, 3, 1992))],
    "spring_2024": [(field(b"Olga Smirnova"), (12, 5, 1975), (20, 3, 2024), (10, 4, 2024))],
    "two_requests": [
        (field("Иван Петров".encode("cp866")), (12, 4, 1961), (20, 2, 1992), (5, 3, 1992)),
        (field(b""), (1, 1, 1900), (29, 2, 1996), (31, 3, 1996)),
    ],
}

# ---------------------------------------------------------------------------------------------
# Independent computation


def day_number(day, month, year):
    offsets = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334]
    r = year % 4
    base = 365 * year + year // 4 + year // 400 - year // 100 + (1 if r == 0 else 2)
    return base + day + offsets[month - 1] + (1 if month > 2 and r == 0 else 0)


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def value(phase, period):
    return int(100 * math.sin(phase * 2.0 * 3.1415926 / period))  # int() truncates toward 0


def series(birth, start, end, month_lengths):
    ed, em, ey = end
    if ey - start[2] > 1:
        ey = start[2] if em > start[1] else start[2] + 1
    b, s, e = day_number(*birth), day_number(*start), day_number(ed, em, ey)
    lived = s - b
    n = e - s + 1
    out = {"birth_number": b, "lived": lived, "days": [], "values": [[], [], [], []]}
    out["birth_weekday"] = (b % 7 - 3) % 7
    d, m, y = start[0], start[1] - 1, start[2]
    for i in range(n):
        # Phase of day i: 0 only on the first day when it starts there, P in its place later.
        vals = []
        for period in (33, 28, 23):
            p = (lived + i) % period
            if p == 0 and i > 0:
                p = period
            vals.append(value(p, period))
        vals.append(trunc_div(sum(vals), 3))
        for k in range(4):
            out["values"][k].append(vals[k])
        out["days"].append(d)
        if m == 1 and d == 28:
            leap = y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)
            month_lengths[1] = 29 if leap else 28
        if d >= month_lengths[m]:
            d, m = 0, m + 1
            if m == 12:
                m, y = 0, y + 1
        d += 1
    return out


CP = {
    "═": b"\xcd", "║": b"\xba", "│": b"\xb3", "╔": b"\xc9", "╗": b"\xbb", "╚": b"\xc8",
    "╝": b"\xbc", "╠": b"\xcc", "╣": b"\xb9", "╤": b"\xd1", "╪": b"\xd8", "╧": b"\xcf",
}


def box(text):
    return b"".join(CP[c] if c in CP else c.encode("ascii") for c in text)


def rule(l, j, r):
    return box("  " + l + "═" * 10 + j + "═" * 7 + j + "═" * 156 + r)


MONTHS = [" January ", " February", "  March  ", "  April  ", "   May   ", "  June   ",
          "   July  ", "  August ", "September", " October ", " November", " December"]
WEEKDAYS = ["sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"]

# (leading blanks, trailing blanks, text without them)
COMMENTARY = [
    (2, 1, "______________________"),
    (2, 0, "Commentary:"),
    (3, 1, "Calculation of biorithms is based on construction of sines with variable periods and"
           " amplitude is equal 100 %."),
    (3, 0, "1. Intellectual circle (period is equal 33 days):"),
    (6, 1, '"+" days - You are wise and solve any living and working problem very easy.'),
    (6, 0, '"-" days - Quite the reverse. Difficult ptoblems lay aside because errors and mistakes'
           " are possible. The truth may slip away."),
    (6, 0, '"0" days - Probability that you are called fool increases - therefore you will be'
           " care!"),
    (3, 0, "2. Emotional circle (period is equal 28 days):"),
    (6, 0, '"+" days - It is best time for new friends and acquaintainces. It is optimism and good'
           " attitude."),
    (0, 0, "\t" + " " * 8 + "Emotions swamp you and you may embrace all world but any people"
           " don't understand you!"),
    (6, 0, '"-" days - It is pessimism and boredom. Darkness of world depress you.'),
    (6, 0, '"0" days - It is possible scandals, quarrels and stresses.'),
    (3, 0, "3. Physical circle (period is equal 23 days):"),
    (6, 0, '"+" days - Your wish to lift loads and carry women by hand confirm your physical'
           " state."),
    (6, 1, '"-" days - Want of your power may compensate for intellect work.'),
    (6, 1, '"0" days - It is possible the accidents.'),
    (3, 0, "If two circles' \"0\"- days are coincide thas increase the negative effect."),
    (3, 0, "Day when three circles' \"0\"-days are coincide is the darkness day!"),
    (3, 0, "Amalgamation of three circles is whimsical combinations of man's behaviour."),
    (3, 0, "Based on knowledge of your circles and character you may determine difficulty or"
           " easiness of every day."),
    (3, 0, 'If this task is difficult you may use  "LIFE\'S TONUS".'),
    (3, 0, "This parameter lay determine accurate arrangement of your power."),
    (3, 0, "4. Life's tonus:"),
    (6, 0, '"+" days - It is good daya to variable work. It is idea flight and keen feelings and'
           " rush of power."),
    (6, 1, "\"-\" days - This days dan't delete from your life."),
    (6, 0, '"0" days - You need careful. No plan serious deel at this days!'),
]
COMMENTARY_LINES = [(" " * a + t + " " * b).encode("ascii") for a, b, t in COMMENTARY]


def cell(v):
    if 1 <= v <= 9:
        return b"   +%1d" % v
    if 10 <= v <= 99:
        return b"  +%2d" % v
    if v == 100:
        return b" +%3d" % v
    return b" %4d" % v


def report(name, birth, start, s, credit):
    lines = [b"-" * 179, b" " * 47 + credit, b" " * 22 + b"*" * 130,
             b" " * 22 + b"***" + b" " * 4 + b"     B I O R I T H M S" + b" "
             + b" B i o e n e r g e t i c" + b" " + b" S t a t e   o f   m e n" + b" " * 4
             + b"***",
             b" " * 22 + b"*" * 130,
             b" " * 38 + b" IF YOU WANT THAT YOUR LIFE GIVE THE PLEASURE"
             + b" AND FAILURE DOESN'T CATCH BY SURPRISE,",
             b" " * 48 + b" use power natural ally, your BIORITHMS.",
             b" " * 41 + b" Correct your life with our recommendations"
             + b" and your life will more successfully!",
             b" " * 31 + b" This program is based on serious scientific research"
             + b" and doesn't be fantasy and mystic.",
             b" " * 48 + b" USING PROGRAM YOU FELL NATURE's PULSE !!!", b"", b"",
             b" " * 21 + name + (" - You was born at %s %d.%d.%d or %d days later Christ" % (
                 WEEKDAYS[s["birth_weekday"]], *birth, s["birth_number"])).encode(),
             b"",
             b" " * 16 + ("TO %d.%d.%d YOU LIVE %d DAYS;" % (*start, s["lived"])).encode(),
             rule("╔", "╤", "╗"),
             box("  ║   Month  │  Day  │") + b"".join(b" %3d " % k for k in range(1, 32))
             + box(" ║")]
    heads = [box("  ║          │Intel.%│"), None, box("  ║          │Phys. %│"),
             box("  ║          │Tonus,%│")]
    month = start[1] - 1
    days = s["days"]
    i = 0
    while i < len(days):
        j = i
        while j + 1 < len(days) and days[j + 1] != 1:
            j += 1
        lines.append(rule("╠", "╪", "╣"))
        for k in range(4):
            head = heads[k] if k != 1 else box("  ║ " + MONTHS[month] + "│Emot. %│")
            cells = [b"     "] * 31
            for t in range(i, j + 1):
                cells[days[t] - 1] = cell(s["values"][k][t])
            lines.append(head + b"".join(cells) + box(" ║ "))
        month = (month + 1) % 12
        i = j + 1
    lines.append(rule("╚", "╧", "╝"))
    lines += COMMENTARY_LINES
    lines.append(b"-" * 179)
    return lines


# ---------------------------------------------------------------------------------------------
# Checks


def check_layout(stem, data, faults):
    if not data.endswith(b"\r\n"):
        faults.append(f"{stem}: does not end in CR LF")
    body = data[:-2] if data.endswith(b"\r\n") else data
    lines = body.split(b"\r\n")
    for n, line in enumerate(lines, 1):
        if b"\r" in line or b"\n" in line:
            faults.append(f"{stem}: bare CR or LF in line {n}")
    starts = [n for n, l in enumerate(lines) if l == b"-" * 179]
    if len(starts) != 2 * len(CASES[stem]):
        faults.append(f"{stem}: {len(starts)} dash lines for {len(CASES[stem])} reports")
    for a, b in zip(starts[0::2], starts[1::2]):
        rep = lines[a:b + 1]
        if len(rep) < 45 or (len(rep) - 45) % 5:
            faults.append(f"{stem}: report at line {a + 1} has {len(rep)} lines")
            continue
        for k in (15, 16, len(rep) - 28):
            if len(rep[k]) != 179:
                faults.append(f"{stem}: line {a + k + 1} is {len(rep[k])} long, not 179")
        if rep[16].endswith(b" "):
            faults.append(f"{stem}: header row ends in a blank")
        for k in range(17, len(rep) - 28):
            want = 179 if (k - 17) % 5 == 0 else 180
            if len(rep[k]) != want:
                faults.append(f"{stem}: line {a + k + 1} is {len(rep[k])} long, not {want}")
            if want == 180 and not rep[k].endswith(b"\xba "):
                faults.append(f"{stem}: block row {a + k + 1} does not end in bar and blank")
        if rep[-27:-1] != COMMENTARY_LINES:
            faults.append(f"{stem}: commentary of report at line {a + 1} differs")
        if not rep[1].startswith(b" " * 47) or rep[1][47:48] == b" ":
            faults.append(f"{stem}: credit line does not start after 47 blanks")
    return lines


def check_worked_example(lines, faults):
    jan_intel, feb_intel = lines[18], lines[23]
    if jan_intel[22:22 + 28 * 5] != b" " * 140 or jan_intel[162:177] != b"  -18    0  +18":
        faults.append("worked_example: January Intel. row is wrong")
    if feb_intel[22:37] != b"  +37  +54  +69" or feb_intel[37:177] != b" " * 140:
        faults.append("worked_example: February Intel. row is wrong")
    if not lines[12].endswith(b" - You was born at friday 1.1.1960 or 715877 days later Christ"):
        faults.append("worked_example: birth line is wrong")
    if lines[14] != b" " * 16 + b"TO 29.1.1991 YOU LIVE 11351 DAYS;":
        faults.append("worked_example: lived-days line is wrong")
    if lines[21][22 + 150:177] != b"   -7":
        faults.append("worked_example: tonus of 31 January is not -7")


def check(stem, path, faults):
    with open(path, "rb") as f:
        data = f.read()
    lines = check_layout(stem, data, faults)
    if stem == "worked_example":
        check_worked_example(lines, faults)
    credit = lines[1][47:] if len(lines) > 1 else b""
    month_lengths = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    expected = []
    for name, birth, start, end in CASES[stem]:
        expected += report(name, birth, start, series(birth, start, end, month_lengths), credit)
    want = b"".join(l + b"\r\n" for l in expected)
    if data != want:
        at = next((k for k in range(min(len(data), len(want))) if data[k] != want[k]),
                  min(len(data), len(want)))
        line = data[:at].count(b"\n") + 1
        faults.append(f"{stem}: differs from the independent writer at offset {at} (line {line})")


def main():
    folder = sys.argv[1]
    named = sys.argv[2:]
    faults = []
    targets = named or [os.path.join(folder, stem + ".tab") for stem in CASES]
    for path in targets:
        stem = os.path.basename(path).split(".")[0]
        if stem not in CASES:
            faults.append(f"{path}: no request is known for it")
        elif not os.path.exists(path):
            faults.append(f"{path}: missing")
        else:
            check(stem, path, faults)
    for fault in faults:
        print(fault)
    print(f"{len(targets)} files, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
