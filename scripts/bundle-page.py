#!/usr/bin/env python3
"""Writes the page's script as the browser loads it: web/page.js and the modules it imports
(web/page/*.js, ES modules, one concern each) as one classic script, each module after those it
imports, in one strict function scope. One file keeps the first load to one request for the
script, compressed as a whole, as before the script had modules.

The modules keep to what this joining understands: each import on one line, `import { a, b }
from './x.js';` or `import './x.js';`, exports only as `export` before a top-level declaration
or `export { a, b };`, and no two modules declaring the same top-level name (checked here).

Usage: scripts/bundle-page.py <web/page.js> <output.js>
"""

import os
import re
import sys

IMPORT = re.compile(r"^import (?:\{[^}]*\} from )?'(\./[^']+)';\n", re.M)
EXPORT_LIST = re.compile(r"^export \{[^}]*\};\n", re.M)
EXPORT_DECLARATION = re.compile(r"^export (?=(?:const|let|function|async function) )", re.M)
DECLARATION = re.compile(r"^(?:export )?(?:const|let|function|async function) (\w+)", re.M)


def fail(text):
    sys.exit(f"bundle-page: {text}")


def main():
    if len(sys.argv) != 3:
        fail("usage: bundle-page.py <page.js> <output.js>")
    entry, output = os.path.abspath(sys.argv[1]), sys.argv[2]
    base = os.path.dirname(entry)
    order = []  # modules, each after those it imports
    visiting = set()

    def visit(path):
        if path in order:
            return
        if path in visiting:
            fail(f"{os.path.relpath(path, base)} imports itself through others")
        visiting.add(path)
        try:
            with open(path, encoding="utf-8") as file:
                text = file.read()
        except OSError as error:
            fail(f"cannot read {path}: {error.strerror}")
        for name in IMPORT.findall(text):
            visit(os.path.normpath(os.path.join(os.path.dirname(path), name)))
        visiting.discard(path)
        order.append(path)

    visit(entry)
    declared = {}
    parts = []
    for path in order:
        with open(path, encoding="utf-8") as file:
            text = file.read()
        name = os.path.relpath(path, base)
        for declaration in DECLARATION.findall(text):
            if declaration in declared:
                fail(f"{name} and {declared[declaration]} both declare {declaration}")
            declared[declaration] = name
        text = EXPORT_DECLARATION.sub("", EXPORT_LIST.sub("", IMPORT.sub("", text)))
        if re.search(r"^(?:import|export)\b", text, re.M):
            fail(f"{name}: an import or export this joining does not understand")
        parts.append(f"// ---- {name}\n{text}")
    with open(output, "w", encoding="utf-8") as file:
        file.write("'use strict';\n\n(() => {\n" + "\n".join(parts) + "})();\n")


if __name__ == "__main__":
    main()
