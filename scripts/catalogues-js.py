#!/usr/bin/env python3
"""Writes the page's catalogues.js: each language's compiled catalogue (.mo, from msgfmt) as
JSON, {"plural": its Plural-Forms expression, "messages": {msgid: text, or [forms] for a text
with a number}}, assigned to self.biorhythmCatalogues for translate.js.

Usage: scripts/catalogues-js.py <catalogues.js> <language>=<file.mo>...
"""

import json
import re
import struct
import sys


def read_mo(path):
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack(order + "4I", data[4:20])

    def string(table, i):
        length, offset = struct.unpack(order + "2I", data[table + 8 * i:table + 8 * i + 8])
        return data[offset:offset + length].decode("utf-8")

    messages = {}
    plural = "n != 1"
    for i in range(count):
        original = string(originals, i)
        translated = string(translations, i)
        if original == "":
            found = re.search(r"plural=([^;\n]+)", translated)
            if found:
                plural = found.group(1).strip()
            continue
        if "\x04" in original:
            continue  # a context: the page uses none
        if "\x00" in original:
            messages[original.split("\x00")[0]] = translated.split("\x00")
        else:
            messages[original] = translated
    return {"plural": plural, "messages": messages}


def main():
    output, pairs = sys.argv[1], sys.argv[2:]
    catalogues = {}
    for pair in pairs:
        language, path = pair.split("=", 1)
        catalogues[language] = read_mo(path)
    text = json.dumps(catalogues, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
    with open(output, "w", encoding="utf-8") as f:
        f.write("// Made from po/*.po at build time: the page's texts in each language.\n")
        f.write(f"self.biorhythmCatalogues = {text};\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
