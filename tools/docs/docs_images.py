#!/usr/bin/env python3
"""Draws the dialog pictures of docs/images with `rvdesk ui preview`, or
checks that the committed ones are what this build draws.

Each picture is named after what it shows: FORM.png, or FORM-NODE.png for
the panel of tree node NODE (frmOptions-P1.png). They are drawn on a fresh
desktop made from examples/demo with the installation laid out, with a
fixed environment, so the same build on the same machine draws the same
bytes. The Windows pictures (other names) are left alone.

usage: tools/docs/docs_images.py --build BUILD_DIR (--write | --check) [IMAGES_DIR]
  --write  draw every picture into IMAGES_DIR (default: docs/images)
  --check  draw them into a temporary folder and compare; exit 1 when one
           differs (make docs-images draws them again)
"""

import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
# The forms the guide shows; a picture of another name is no Qt picture.
FORMS = ("dlgNotesTest", "frmFormulaEditor", "frmNotesCheck", "frmOptions",
         "frmOptionsCM", "frmOptionsSearch", "frmPassword")
NAME = re.compile(r"^(?P<form>[A-Za-z]+)(?:-(?P<node>[A-Z][0-9]))?\.png$")


def pictures(images):
    """(file name, form, node or None) of every Qt picture in the folder."""
    found = []
    for path in sorted(images.glob("*.png")):
        match = NAME.match(path.name)
        if match and match["form"] in FORMS:
            found.append((path.name, match["form"], match["node"]))
    return found


def run(rvdesk, desktop, env, *args):
    result = subprocess.run([str(rvdesk), "--desktop", str(desktop), *args], env=env,
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"docs_images: rvdesk {' '.join(args)} failed:\n{result.stderr}")


def draw(build, names, out, scratch):
    rvdesk = build / "tools" / "rvdesk" / "rvdesk"
    if not rvdesk.exists():
        sys.exit(f"docs_images: no rvdesk in {build} (build it first)")
    desktop = scratch / "desktop"
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": str(scratch / "home"),
        "LC_ALL": "C.UTF-8",
        "TZ": "Europe/Kyiv",
        "RV_SOURCE_DIR": str(SOURCE),
        "RAVELIN_SECRET_KEY_FILE": str(scratch / "secret.key"),
        "XDG_RUNTIME_DIR": str(scratch / "runtime"),
    }
    (scratch / "runtime").mkdir(mode=0o700)
    run(rvdesk, desktop, env, "init", "--example", "demo")
    run(rvdesk, desktop, env, "install")
    for name, form, node in names:
        run(rvdesk, desktop, env, "ui", "preview", form, str(out / name),
            *(["--node", node] if node else []))


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("usage: ")[1].split("\n")[0])
    parser.add_argument("--build", required=True, type=Path)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write", action="store_true")
    mode.add_argument("--check", action="store_true")
    parser.add_argument("images", nargs="?", type=Path, default=SOURCE / "docs" / "images")
    args = parser.parse_args()
    names = pictures(args.images)
    if not names:
        sys.exit(f"docs_images: no dialog pictures in {args.images}")
    with tempfile.TemporaryDirectory(prefix="docs-images-") as temp:
        scratch = Path(temp)
        drawn = scratch / "drawn"
        drawn.mkdir()
        draw(args.build.resolve(), names, drawn, scratch)
        if args.write:
            for name, _, _ in names:
                shutil.copyfile(drawn / name, args.images / name)
            print(f"drew {len(names)} pictures into {args.images}")
            return 0
        stale = [name for name, _, _ in names
                 if not filecmp.cmp(drawn / name, args.images / name, shallow=False)]
    if stale:
        print(f"{len(stale)} of {len(names)} pictures differ from what this build draws: "
              f"{', '.join(stale)}\n(make docs-images draws them again)", file=sys.stderr)
        return 1
    print(f"{len(names)} pictures are what this build draws")
    return 0


if __name__ == "__main__":
    sys.exit(main())
