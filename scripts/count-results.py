#!/usr/bin/env python3
"""Sums the JUnit XML files of a results folder into `N passed, N failed`."""
import pathlib
import sys
import xml.etree.ElementTree as ET

passed = failed = 0
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.xml")):
    try:
        cases = ET.parse(path).getroot().iter("testcase")
    except ET.ParseError:
        print(f"{path.name}: unreadable results", file=sys.stderr)
        failed += 1
        continue
    for case in cases:
        if case.find("skipped") is not None:
            continue
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
            print(f"FAILED {path.stem}: {case.get('classname', '')} {case.get('name')}", file=sys.stderr)
        else:
            passed += 1
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed or not passed else 0)
