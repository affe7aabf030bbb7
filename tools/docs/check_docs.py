#!/usr/bin/env python3
"""Runs the shell blocks of README.md and docs/*.md against a build, as a
reader would type them, and checks the other blocks are what they say.

Every fenced block names what it is in its info string:

  ```sh         commands that drive a desktop: run
  ```sh build   commands that build or install (make, cmake): not run
  ```json       a script or journal lines: a JSON array, or JSON lines
  ```text, ```xml, ```ini   listings, output, syntax: not run

The sh blocks of one file run in order in one shell (an export of one block
holds for the next), in a fresh folder with a fixed environment: HOME,
the desktop and every file a block writes are in that folder; build/release
stands for the build under test and `rvdesk` for its rvdesk, as the guide
has it. A block that fails fails the test, naming the file and line.

usage: tools/docs/check_docs.py --build BUILD_DIR [FILE.md ...]
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
FENCE = re.compile(r"^\s*```(.*)$")
KINDS = {"sh", "sh build", "json", "text", "xml", "ini"}


def blocks(path):
    """(line number of the fence, info string, text) of each fenced block."""
    found, lines, at = [], path.read_text(encoding="utf-8").split("\n"), 0
    while at < len(lines):
        opening = FENCE.match(lines[at])
        if not opening:
            at += 1
            continue
        end = at + 1
        while end < len(lines) and lines[end].strip() != "```":
            end += 1
        if end == len(lines):
            raise SystemExit(f"{path}:{at + 1}: the block is never closed")
        found.append((at + 1, opening.group(1).strip(), "\n".join(lines[at + 1:end]) + "\n"))
        at = end + 1
    return found


def json_problem(text):
    """None when the text is a JSON array or JSON lines (one value on each
    line), the two forms a headless script may take; else why not."""
    try:
        if isinstance(json.loads(text), list):
            return None
    except json.JSONDecodeError:
        pass
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        try:
            json.loads(line)
        except json.JSONDecodeError as error:
            return f"neither a JSON array nor JSON lines (line {number}: {error.msg})"
    return None


def run_file(path, sh_blocks, build, scratch):
    """Runs the file's sh blocks in one shell; returns the failure or None."""
    work = scratch / "work"
    (work / "build").mkdir(parents=True)
    (work / "build" / "release").symlink_to(build)
    (scratch / "bin").mkdir()
    (scratch / "bin" / "rvdesk").symlink_to(build / "tools" / "rvdesk" / "rvdesk")
    (scratch / "home").mkdir()
    (scratch / "runtime").mkdir(mode=0o700)
    env = {
        "PATH": f"{scratch / 'bin'}:/usr/local/bin:/usr/bin:/bin",
        "HOME": str(scratch / "home"),
        "XDG_DATA_HOME": str(scratch / "home" / ".local" / "share"),
        "XDG_RUNTIME_DIR": str(scratch / "runtime"),
        "LC_ALL": "C.UTF-8",
        "TZ": "Europe/Kyiv",
        "RAVELIN_UI": "headless",
        "RAVELIN_SECRET_KEY_FILE": str(scratch / "secret.key"),
        "RV_SOURCE_DIR": str(SOURCE),
    }
    script = "set -e\n"
    for line, text in sh_blocks:
        script += f"echo '>>> {path.name}:{line}'\n{text}"
    result = subprocess.run(["bash", "--noprofile", "--norc", "-c", script], cwd=work, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=240, check=False)
    if result.returncode == 0:
        return None
    started = re.findall(r"^>>> (\S+)$", result.stdout, re.MULTILINE)
    where = started[-1] if started else path.name
    tail = "\n".join(result.stdout.splitlines()[-30:])
    return f"{where}: the block failed (exit {result.returncode}):\n{tail}"


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("usage: ")[1].split("\n")[0])
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("files", nargs="*", type=Path)
    args = parser.parse_args()
    build = args.build.resolve()
    if not (build / "tools" / "rvdesk" / "rvdesk").exists():
        sys.exit(f"check_docs: no rvdesk in {build} (build it first)")
    files = args.files or [SOURCE / "README.md", *sorted((SOURCE / "docs").glob("*.md"))]
    problems, ran = [], 0
    for path in files:
        sh_blocks = []
        for line, kind, text in blocks(path):
            where = f"{path.relative_to(SOURCE) if path.is_relative_to(SOURCE) else path}:{line}"
            if kind not in KINDS:
                problems.append(f"{where}: say what the block is: ```sh (run), ```sh build "
                                f"(not run), ```json, ```text, ```xml or ```ini, not '{kind}'")
            elif kind == "sh":
                sh_blocks.append((line, text))
            elif kind == "json" and (problem := json_problem(text)):
                problems.append(f"{where}: {problem}")
        if sh_blocks:
            # A program a block started on its own (Glyphset) may still write there.
            with tempfile.TemporaryDirectory(prefix="docs-test-", ignore_cleanup_errors=True) as temp:
                failure = run_file(path, sh_blocks, build, Path(temp))
            ran += len(sh_blocks)
            if failure:
                problems.append(failure)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print(f"docs: {ran} shell blocks of {len(files)} files ran")
    return 0


if __name__ == "__main__":
    sys.exit(main())
