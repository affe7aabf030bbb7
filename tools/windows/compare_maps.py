#!/usr/bin/env python3
"""Compares two maps as `rvdesk --json mm show` prints them, one made by the
Linux programs and one by the Windows programs under Wine, after taking out
what differs by nature: topic identifiers (numbered in map order), the two
desktops' folders, Windows' path separators and drive letters, the TEMP folder.

usage: compare_maps.py LINUX.json WINDOWS.json --linux-desktop DIR
         --windows-desktop DIR --windows-desktop-win 'Z:\\...' [--windows-temp 'C:\\...']
Exit 0 when they agree; 1 with a unified diff of the normalised maps.
"""
import argparse
import difflib
import json
import re
import sys


def normaliser(roots, temps):
    """A function that rewrites one text: desktop folders and temp folders
    become <desktop> and <temp>, with forward slashes after them."""
    # Longest first, so that a temp folder inside a desktop wins.
    pairs = sorted([(r, "<desktop>") for r in roots] + [(t, "<temp>") for t in temps],
                   key=lambda p: -len(p[0]))

    def rewrite(text):
        for folder, name in pairs:
            if not folder:
                continue
            # Windows paths compare without case.
            pattern = re.escape(folder.rstrip("\\/"))
            text = re.sub(pattern, name, text, flags=re.IGNORECASE)
        # The rest of a path after a placeholder, with forward slashes.
        return re.sub(r"<(desktop|temp)>[^\"<>\r\n]*",
                      lambda m: m.group(0).replace("\\", "/"), text)

    return rewrite


def normalise(shown, rewrite):
    ids = {}

    def topic_id(value):
        if value not in ids:
            ids[value] = f"<topic {len(ids) + 1}>"
        return ids[value]

    for topic in shown.get("topics", []):
        topic_id(topic["id"])

    def walk(value):
        if isinstance(value, dict):
            return {k: walk(v) for k, v in value.items()}
        if isinstance(value, list):
            return [walk(v) for v in value]
        if isinstance(value, str):
            if value in ids:
                return ids[value]
            return rewrite(value)
        return value

    return walk(shown)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("linux")
    parser.add_argument("windows")
    parser.add_argument("--linux-desktop", required=True)
    parser.add_argument("--windows-desktop", required=True)
    parser.add_argument("--windows-desktop-win", required=True)
    parser.add_argument("--windows-temp", default="")
    args = parser.parse_args()
    rewrite = normaliser(
        [args.linux_desktop, args.windows_desktop, args.windows_desktop_win],
        [args.linux_desktop + "/temp", args.windows_temp])
    with open(args.linux, encoding="utf-8") as f:
        linux = normalise(json.load(f), rewrite)
    with open(args.windows, encoding="utf-8") as f:
        windows = normalise(json.load(f), rewrite)
    if linux == windows:
        return 0
    a = json.dumps(linux, indent=2, ensure_ascii=False, sort_keys=True).splitlines()
    b = json.dumps(windows, indent=2, ensure_ascii=False, sort_keys=True).splitlines()
    sys.stdout.writelines(line + "\n" for line in
                          difflib.unified_diff(a, b, "linux", "windows", lineterm="", n=2))
    return 1


if __name__ == "__main__":
    sys.exit(main())
