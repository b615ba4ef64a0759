#!/usr/bin/env python3
"""End to end: the built biorhythm speaks its user's language. Under each locale setting its
own messages (--help, the usage line, the command line report's refusals, the refusal of
TERM=dumb, the notice of a terminal too small) come from the catalogue the build made, in Russian or in English, while the program's
own texts (the form, the chart, bio.tab) are the same bytes whatever the language.

Usage: languages_e2e.py <biorhythm> <build folder with locale/> <golden bio.tab>
Exit status 77 (skipped) when the locale ru_RU.UTF-8 is not there to test with.
"""

import concurrent.futures
import gettext
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM, BUILD, GOLDEN = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]
RUSSIAN = "ru_RU.UTF-8"
SKIPPED = 77

catalogue = gettext.translation("biorhythm", os.path.join(BUILD, "locale"), languages=["ru"])


def locale_there(name):
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    language, codeset = name.split(".")
    return f"{language}.{codeset.lower().replace('-', '')}" in listed


def environment(settings):
    """The test's environment without any say about the language, then `settings`."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LANGUAGE", "LANG", "TMUX", "STY") and not k.startswith("LC_")}
    env.update(settings)
    return env


def run(arguments, settings):
    done = subprocess.run([PROGRAM, *arguments], env=environment(settings), capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=30)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def run_bytes(arguments, settings):
    """What the program writes to standard output, as bytes."""
    return subprocess.run([PROGRAM, *arguments], env=environment(settings), capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=30, check=True).stdout


def run_in_pty(settings):
    """The program in a fresh pseudo-terminal: its status and everything it wrote."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.clear()
        os.environ.update(environment(settings))
        try:
            os.execv(PROGRAM, [PROGRAM])
        finally:
            os._exit(127)
    out = b""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), out.decode().replace("\r\n", "\n")


# Which language each setting asks for, as the C library decides it.
CASES = [
    ({"LANG": RUSSIAN}, "ru"),
    ({"LANG": "C.UTF-8"}, "en"),
    ({"LANG": "C.UTF-8", "LC_MESSAGES": RUSSIAN}, "ru"),
    ({"LANG": RUSSIAN, "LC_ALL": "C.UTF-8"}, "en"),
    ({"LANG": RUSSIAN, "LANGUAGE": "en"}, "en"),
]


def translated(text, language):
    return catalogue.gettext(text) if language == "ru" else text


def pieces(text):
    """A text's lines, cut also where a format puts a value."""
    return [p for p in re.split(r"\n|%s|%d", text) if p]


# Every piece of every translation in the catalogue.
TRANSLATED_PIECES = {p for t in catalogue._catalog.values() for p in pieces(t)}
# Every line of every translation, a value wherever a format puts one.
TRANSLATED_LINES = [re.compile(re.sub(r"%[sd]", ".*", re.escape(line)) + "$")
                    for t in catalogue._catalog.values() for line in t.split("\n") if line]


def composed_in(text, language, english):
    """Whether `text` (composed of messages and values) is `english` in `language`: English is
    itself; a translation is not the English, and each of its lines is a piece of a translation
    in the catalogue or a line the English has too (a value put into the message)."""
    if language == "en":
        return text == english
    english_lines = set(english.split("\n"))
    def translated_line(line):
        said = line.removeprefix("biorhythm: ")
        return said in TRANSLATED_PIECES or any(p.match(said) for p in TRANSLATED_LINES)

    return text != english and all(line in english_lines or translated_line(line)
                                   for line in text.split("\n"))


class Messages(unittest.TestCase):
    def setUp(self):
        self.english_help = run(["--help"], {"LANG": "C.UTF-8"})[1]
        self.english_usage = run(["--bogus"], {"LANG": "C.UTF-8"})[2]

    def test_help_and_usage_in_the_language_asked_for(self):
        said = {}
        for settings, language in CASES:
            with self.subTest(settings=settings):
                status, out, _ = run(["--help"], settings)
                self.assertEqual(status, 0)
                self.assertTrue(composed_in(out, language, self.english_help), out)
                status, _, err = run(["--bogus"], settings)
                self.assertEqual(status, 2)
                self.assertTrue(composed_in(err, language, self.english_usage), err)
                said.setdefault(language, set()).add((out, err))
        # Whichever setting asks for a language, it is the same text.
        self.assertEqual([len(texts) for texts in said.values()], [1, 1])

    def test_a_single_byte_locale_gets_its_own_code_set(self):
        if not locale_there("ru_RU.KOI8-R"):
            self.skipTest("the locale ru_RU.KOI8-R is not generated here; as root, "
                          "scripts/install-deps.sh test generates it")
        utf8 = run_bytes(["--help"], {"LANG": RUSSIAN})
        koi8 = run_bytes(["--help"], {"LANG": "ru_RU.KOI8-R"})
        # As the C library's iconv writes it, letters the code set lacks (a dash) spelt out.
        expected = subprocess.run(["iconv", "-f", "UTF-8", "-t", "KOI8-R//TRANSLIT"], input=utf8,
                                  capture_output=True, check=True).stdout
        self.assertNotEqual(koi8, utf8)
        self.assertEqual(koi8, expected)

    def test_report_refusals_in_the_language_asked_for(self):
        refusals = [
            (["1.1.1960", "3.2.1991", "29.1.1991"],
             lambda language: translated("You want calculate negative time period", language)),
            (["32.1.1960", "29.1.1991", "3.2.1991"],
             lambda language: translated("%s: the day %d is not one of 1 to 31", language)
             % (translated("the birth date", language), 32)),
        ]
        for settings, language in CASES:
            for dates, reason in refusals:
                with self.subTest(settings=settings, dates=dates):
                    status, out, err = run(["--report", "Иван Петров", *dates], settings)
                    self.assertEqual((status, out), (1, ""))
                    self.assertEqual(err, f"biorhythm: {reason(language)}\n")
        # A period that ends on the day it starts is refused too, and its Russian says so
        # (not that the end is earlier).
        status, _, err = run(["--report", "A", "1.1.1960", "3.2.1991", "3.2.1991"],
                             {"LANG": RUSSIAN})
        self.assertEqual((status, err), (1, "biorhythm: Конец периода не позже его начала\n"))

    def test_dumb_terminal_is_refused_in_the_language_asked_for(self):
        refusal = 'needs a terminal that can move the cursor (TERM is "%s")'
        for settings, language in CASES:
            with self.subTest(settings=settings):
                status, out = run_in_pty({**settings, "TERM": "dumb"})
                self.assertEqual(status, 1)
                self.assertEqual(out, "biorhythm: " + translated(refusal, language) % "dumb" + "\n")


class Tmux:
    """The program in a tmux pane of its own server, in a scratch folder."""

    def __init__(self, settings, columns=80, rows=25):
        self.folder = tempfile.mkdtemp(prefix="biorhythm-languages-")
        self.socket = f"biorhythm-languages-{os.getpid()}-{id(self)}"
        assignments = " ".join(f"{k}={v}" for k, v in settings.items())
        command = (f"env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG {assignments} '{PROGRAM}';"
                   " echo $? > status; sleep 60")
        self.tmux("new-session", "-d", "-s", "run", "-x", str(columns), "-y", str(rows), command)

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *arguments],
                              cwd=self.folder, capture_output=True, check=True).stdout.decode()

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "run")

    def wait_for(self, found, seconds=30):
        """The screen once `found` holds of it and it has stayed the same a moment."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            shown = self.screen()
            if found(shown):
                time.sleep(0.3)
                if self.screen() == shown:
                    return shown
            time.sleep(0.1)
        raise AssertionError("timed out; the pane shows:\n" + self.screen())

    def wait_for_change(self, before, seconds=30):
        return self.wait_for(lambda s: s != before, seconds)

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "run", *keys)
        time.sleep(0.1)

    def status(self):
        path = os.path.join(self.folder, "status")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not os.path.exists(path):
            time.sleep(0.1)
        with open(path) as f:
            return int(f.read())

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.folder, ignore_errors=True)


def one_request(settings):
    """The form, the chart and bio.tab of the worked example, as the pane showed them."""
    pane = Tmux(settings)
    try:
        form = pane.wait_for(lambda s: "Your name:" in s)
        pane.keys("John Smith")
        for part in "1 1 1960 29 1 1991 3 2 1991".split():
            pane.keys("Right", part)
        pane.wait_for(lambda s: "Day:3  Month:2  Year:1991" in s, 5)
        pane.keys("Enter")
        chart = pane.wait_for(lambda s: "Press <SPASE> to continue" in s)
        pane.keys("Space")
        pane.wait_for(lambda s: "Your name:John Smith" in s)
        pane.keys("Escape")
        status = pane.status()
        with open(os.path.join(pane.folder, "bio.tab"), "rb") as f:
            report = f.read()
        return form, chart, report, status
    finally:
        pane.close()


def help_and_dialog(settings):
    """The help window and the error dialog of a refused request, as the pane showed them."""
    pane = Tmux(settings)
    try:
        form = pane.wait_for(lambda s: "Your name:" in s)
        pane.keys("F1")
        shown_help = pane.wait_for_change(form)
        pane.keys("Space")
        pane.wait_for(lambda s: s == form)
        pane.keys("John Smith")
        for part in "1 1 1960 29 1 1991 3 2 1990".split():  # the last day before the first
            pane.keys("Right", part)
        typed = pane.wait_for(lambda s: "Day:3  Month:2  Year:1990" in s, 5)
        pane.keys("Enter")
        dialog = pane.wait_for_change(typed)
        pane.keys("Space")
        pane.wait_for(lambda s: s == typed)
        pane.keys("Escape")
        return shown_help, dialog, pane.status()
    finally:
        pane.close()


def both_languages(run_of):
    """`run_of` under English and under Russian, side by side (each waits out the opening
    picture's four seconds)."""
    with concurrent.futures.ThreadPoolExecutor(2) as runs:
        english = runs.submit(run_of, {"LANG": "C.UTF-8"})
        russian = runs.submit(run_of, {"LANG": RUSSIAN})
        return english.result(), russian.result()


class OwnTexts(unittest.TestCase):
    def test_form_chart_and_report_are_the_same_in_every_language(self):
        english, russian = both_languages(one_request)
        for what, a, b in zip(("form", "chart", "bio.tab", "status"), english, russian):
            with self.subTest(what=what):
                self.assertEqual(a, b)
        with open(GOLDEN, "rb") as f:
            self.assertEqual(russian[2], f.read())
        self.assertEqual(russian[3], 0)

    def test_help_and_error_dialog_are_the_same_in_every_language(self):
        english, russian = both_languages(help_and_dialog)
        self.assertIn("You want calculate negative time period", english[1])
        for what, a, b in zip(("help", "dialog", "status"), english, russian):
            with self.subTest(what=what):
                self.assertEqual(a, b)


class FullDisk(unittest.TestCase):
    # bio.tab on a full disk: the report that cannot be written whole is told on the last row.
    def test_a_report_not_written_is_told_in_the_language_asked_for(self):
        told = "This report could not be written to \"%s\" whole: %s"
        for settings, language in CASES[:2]:
            with self.subTest(settings=settings):
                pane = Tmux(settings)
                try:
                    os.symlink("/dev/full", os.path.join(pane.folder, "bio.tab"))
                    pane.wait_for(lambda s: "Your name:" in s)
                    pane.keys("John Smith")
                    for part in "1 1 1960 29 1 1991 3 2 1991".split():
                        pane.keys("Right", part)
                    pane.wait_for(lambda s: "Day:3  Month:2  Year:1991" in s, 5)
                    pane.keys("Enter")
                    # The file's name in its place; the system's reason after it is the C
                    # library's own.
                    named = translated(told, language).replace("%s", "bio.tab", 1).split("%s")[0]
                    shown = pane.wait_for(lambda s: named in s)
                    self.assertTrue(shown.rstrip("\n").split("\n")[-1].startswith(named), shown)
                    pane.keys("Space")
                    pane.wait_for(lambda s: "Your name:John Smith" in s)
                    pane.keys("Escape")
                    self.assertEqual(pane.status(), 1)
                finally:
                    pane.close()


class SizeNotice(unittest.TestCase):
    # Narrower than the notice's first line: a translation is cut between its letters.
    def test_small_terminal_is_told_in_its_language(self):
        notice = "biorhythm needs a terminal of at least 80x%d (this one is %dx%d)"
        for settings, language in CASES[:2]:
            for columns, rows in ((70, 20), (40, 12)):
                with self.subTest(settings=settings, columns=columns):
                    pane = Tmux(settings, columns, rows)
                    try:
                        expected = (translated(notice, language) % (24, columns, rows))[:columns]
                        pane.wait_for(lambda s: s.split("\n")[0].rstrip() == expected.rstrip())
                        pane.keys("Escape")
                        self.assertEqual(pane.status(), 0)
                    finally:
                        pane.close()


if __name__ == "__main__":
    if not locale_there(RUSSIAN):
        print(f"SKIPPED: the locale {RUSSIAN} is not generated here; as root, "
              "scripts/install-deps.sh test generates it", file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)
