#!/usr/bin/env python3
"""A desktop's registry hive (as `rvdesk reg show` prints it, UTF-8) for
Wine's registry editor: its folders as Windows names them, in UTF-16 with a
byte-order mark (Wine's regedit misreads UTF-8 without one).

usage: rvdesk reg show HKCU | hive_for_wine.py DESKTOP WINDOWS_DESKTOP > hive.reg
"""
import sys


def convert(text, folder, windows):
    escaped = windows.replace("\\", "\\\\")
    lines = []
    for line in text.splitlines():
        # A string value that names a path below the desktop: "Name"="/desk/..."
        marker = '="' + folder
        if marker in line:
            head, value = line.split('="', 1)
            rest = value[len(folder):]
            line = head + '="' + escaped + rest.replace("/", "\\\\")
        lines.append(line)
    return "\r\n".join(lines) + "\r\n"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, windows = sys.argv[1].rstrip("/"), sys.argv[2].rstrip("\\")
    out = convert(sys.stdin.read(), folder, windows)
    sys.stdout.buffer.write(b"\xff\xfe" + out.encode("utf-16-le"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
