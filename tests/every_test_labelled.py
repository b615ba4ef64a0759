#!/usr/bin/env python3
"""Every test of a build carries exactly one known CTest label, so that `ctest -L <label>` (and
`make check`, the unit suites alone) picks every test of its kind and no other.

Usage: every_test_labelled.py <ctest> <build folder>"""
import json
import subprocess
import sys

KINDS = {"unit", "e2e", "browser", "package", "languages", "fuzz"}

ctest, build = sys.argv[1:3]
listed = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True,
                        text=True, check=True).stdout
wrong = []
for test in json.loads(listed)["tests"]:
    labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
    if len(labels) != 1 or labels[0] not in KINDS:
        wrong.append(f"  {test['name']}: {labels or 'no label'}")
if wrong:
    print(f"tests without exactly one of the labels {sorted(KINDS)}:", *wrong, sep="\n")
    sys.exit(1)
print("every test has one label")
