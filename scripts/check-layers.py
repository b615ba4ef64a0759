#!/usr/bin/env python3
"""Checks that every include under src/ and every link of a source folder's library points down
the layers of the program. Exit status 1 names each file and line that does not.

Usage: scripts/check-layers.py [source folder, default: src next to this script]
"""

# What a folder may include, besides its own files. An entry names a folder and everything
# beneath it; "*" is anything, "-" nothing. "host/*" is each host folder on its own: hosts stand
# side by side and never include one another. main.cpp is the one place that knows both the
# program and a host; window_main.cpp (the window program it starts) and web_main.cpp (the
# browser build's) are the same for theirs. Beneath the hosts lie the shared host folders, which
# any host may use and which know no host: host/common what every host shares (the input feed,
# the pointer meter, the blink clock, text conversions, PNG pictures); host/vt what a terminal
# speaks (text cells, images and answers as bytes, the input decoder); host/raster the monitor
# as pixels (its layout and scaling, the frame, the picture). A host folder keeps only what talks
# to its system. A folder under src/ that is not listed here is an error, so a new
# folder takes its place in this table before it can build.
MATRIX = """
main.cpp            *
web_main.cpp        *
window_main.cpp     *
app                 pictures textscreen report calendar i18n platform
pictures            textscreen report calendar platform
textscreen          platform
report              calendar platform/machine
calendar            -
i18n                -
platform/machine    -
platform/graph      platform/machine
platform/pcx        platform/machine
host/common         platform i18n
host/vt             platform host/common i18n
host/raster         platform host/common
host/*              platform host/common host/vt host/raster i18n
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FOLDER_LIBRARY = re.compile(r"biorhythm_folder_library\(([^)]*)\)", re.S)


def parse_matrix(text):
    rules = {}
    for line in text.strip().splitlines():
        unit, *allowed = line.split()
        rules[unit] = [] if allowed == ["-"] else allowed
    return rules


RULES = parse_matrix(MATRIX)


def unit_of(path):
    """The matrix row of a path relative to src/ ("host/terminal/x.h" -> "host/terminal")."""
    parts = path.split("/")
    if len(parts) == 1:
        return path if path in RULES else None
    if parts[0] in RULES:
        return parts[0]
    if len(parts) > 2 and "/".join(parts[:2]) in RULES:
        return "/".join(parts[:2])
    if len(parts) > 2 and parts[0] + "/*" in RULES:
        return "/".join(parts[:2])
    return None


def row_of(unit):
    if unit in RULES:
        return RULES[unit]
    return RULES[unit.split("/")[0] + "/*"]


def may_use(unit):
    row = row_of(unit)
    if not row:
        return f"{unit} may use nothing outside itself"
    return f"{unit} may use only {' '.join(row)}"


def allows(unit, target):
    if target == unit:
        return True
    return any(a == "*" or target == a or target.startswith(a + "/") for a in row_of(unit))


def check_includes(src):
    errors = []
    included = {}  # folder -> units its files include
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(src).as_posix()
        unit = unit_of(rel)
        if unit is None:
            errors.append(f"{src.name}/{rel}:1: folder is not in the layer matrix of {SELF}")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or "/" not in m.group(1):
                continue
            target = unit_of(m.group(1))
            where = f"{src.name}/{rel}:{number}"
            if target is None:
                errors.append(f'{where}: includes "{m.group(1)}", not a folder of the matrix')
            elif not allows(unit, target):
                errors.append(f'{where}: includes "{m.group(1)}": {may_use(unit)}')
            elif target != unit:
                included.setdefault(path.parent.relative_to(src).as_posix(), set()).add(target)
    return errors, included


def check_links(src, included):
    """Each folder library links only folders its row allows, and every folder it includes."""
    errors = []
    libraries = {}  # target name -> (folder, CMakeLists path, line, linked names)
    for cmake in sorted(src.rglob("CMakeLists.txt")):
        text = cmake.read_text(encoding="utf-8")
        for m in FOLDER_LIBRARY.finditer(text):
            name, *links = m.group(1).split()
            if "SOURCES" in links:
                links = links[: links.index("SOURCES")]
            folder = cmake.parent.relative_to(src).as_posix()
            line = text.count("\n", 0, m.start()) + 1
            libraries[name] = (folder, cmake.relative_to(src.parent).as_posix(), line, links)
    units = {folder: name for name, (folder, *_) in libraries.items()}
    for name, (folder, where, line, links) in libraries.items():
        unit = unit_of(folder + "/CMakeLists.txt")
        if unit is None:
            continue  # already named by the include check
        linked = set()
        for link in links:
            if link in libraries:
                target = unit_of(libraries[link][0] + "/CMakeLists.txt")
                linked.add(target)
                if not allows(unit, target):
                    errors.append(f"{where}:{line}: {name} links {link}: {may_use(unit)}")
        for target in sorted(included.get(folder, ())):
            if target not in linked and target in units:
                errors.append(f"{where}:{line}: {name} includes {target} but does not link "
                              f"{units[target]}")
    return errors


SELF = "scripts/check-layers.py"


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "src"
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    errors, included = check_includes(src)
    errors += check_links(src, included)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"{len(errors)} include(s) or link(s) against the layers; the matrix is at the top "
              f"of {SELF}", file=sys.stderr)
        return 1
    print(f"layers hold: {sum(len(v) for v in included.values())} folder-to-folder uses checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
