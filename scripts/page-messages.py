#!/usr/bin/env python3
"""Writes the translatable texts of the page's HTML as a .pot file: every text between tags
and every aria-label, title, alt, placeholder and data-empty (the text a style sheet shows
in an empty box), with its blanks collapsed as the page's translate.js collapses them when it
looks them up.

Usage: scripts/page-messages.py <page.html> <output.pot>
"""

import html.parser
import re
import sys

ATTRIBUTES = ("aria-label", "title", "alt", "placeholder", "data-empty")
# Texts that are not words for a reader: code, and where the program writes.
SKIPPED = {"script", "style", "pre", "code", "kbd", "canvas", "noscript"}


def collapse(text):
    return re.sub(r"\s+", " ", text).strip()


class Texts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found = []  # (text, line)
        self.open = []  # (tag, whether its text is kept as it is)

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ATTRIBUTES and value and collapse(value):
                self.found.append((collapse(value), self.getpos()[0]))
        if tag not in ("meta", "link", "br", "img", "input"):
            # translate="no" (names of keys): the text stays, the labels are translated.
            self.open.append((tag, ("translate", "no") in attrs))

    def handle_endtag(self, tag):
        while self.open:
            if self.open.pop()[0] == tag:
                break

    def handle_data(self, data):
        if any(tag in SKIPPED or kept for tag, kept in self.open):
            return
        text = collapse(data)
        if re.search(r"[A-Za-z]", text):
            self.found.append((text, self.getpos()[0]))


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    source, output = sys.argv[1], sys.argv[2]
    parser = Texts()
    with open(source, encoding="utf-8") as page:
        parser.feed(page.read())
    lines = {}
    for text, line in parser.found:
        lines.setdefault(text, []).append(line)
    with open(output, "w", encoding="utf-8") as pot:
        pot.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n')
        for text, where in lines.items():
            pot.write("\n#: " + " ".join(f"{source}:{n}" for n in where) + "\n")
            pot.write(f"msgid {quoted(text)}\nmsgstr \"\"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
