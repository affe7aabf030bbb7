#!/usr/bin/env python3
"""Builds Ravelin3-Setup.exe with NSIS from the Windows programs and the
installation folder.

    build_installer.py --programs DIR --installation DIR --chm FILE
                       --version X.Y.Z --work DIR --out FILE [--sign-command CMD]

It lays out the folder as it is to be installed (the programs at the top,
Glyphset in Notes65, Ravelin3Check in Support, the resource files, the help
file, XHTML, Icons, Notes65 and Support of the installation folder), writes
the file lists the setup script includes, and runs makensis. Nothing is
written in the source tree.
"""

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Where each program goes, relative to the installation folder.
PROGRAMS = {
    "Ravelin31.exe": "",
    "Kestrel31.exe": "",
    "Glyphset.exe": "Notes65",
    "Ravelin3Check.exe": "Support",
}
# What of the installation folder is installed: the rest (tools, the help
# pages, which the help file holds, README.md, CMakeLists.txt) serves the
# project only.
INSTALLED = ["Res.rv3", "Res1031.rv3", "XHTML", "Icons", "Notes65", "Support"]


def nsis_path(path):
    return path.replace("/", "\\")


def stage(args, folder):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for name, target in PROGRAMS.items():
        source = os.path.join(args.programs, name)
        if not os.path.isfile(source):
            sys.exit(f"build_installer: the program {source} is not built")
        os.makedirs(os.path.join(folder, target), exist_ok=True)
        shutil.copy2(source, os.path.join(folder, target, name))
    for name in INSTALLED:
        source = os.path.join(args.installation, name)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(folder, name), dirs_exist_ok=True)
        elif os.path.isfile(source):
            shutil.copy2(source, os.path.join(folder, name))
        else:
            sys.exit(f"build_installer: {source} is missing")
    if not os.path.isfile(args.chm):
        sys.exit(f"build_installer: the help file {args.chm} is not built")
    shutil.copy2(args.chm, os.path.join(folder, "Ravelin.chm"))


def file_lists(folder):
    """The install, uninstall and folder lists, in a stable order."""
    install, uninstall, folders = [], [], []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        relative = os.path.relpath(root, folder)
        relative = "" if relative == "." else relative
        target = "$INSTDIR" + ("\\" + nsis_path(relative) if relative else "")
        if relative:
            folders.append(target)
        install.append(f'  SetOutPath "{target}"')
        for name in sorted(files):
            install.append(f'  File "{os.path.join(root, name)}"')
            uninstall.append(f'  Delete "{target}\\{name}"')
    install.append('  SetOutPath "$INSTDIR"')
    # Deepest first, so each folder is empty when its turn comes; RMDir
    # without /r never takes a file the user put there.
    undirs = [f'  RMDir "{f}"' for f in sorted(folders, key=lambda f: -f.count("\\"))]
    return install, uninstall, undirs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programs", required=True, help="folder of the built .exe files")
    parser.add_argument("--installation", required=True, help="the project's installation folder")
    parser.add_argument("--chm", required=True, help="the built Ravelin.chm")
    parser.add_argument("--version", required=True, help="the project's version, X.Y.Z")
    parser.add_argument("--work", required=True, help="a build folder for the staged files")
    parser.add_argument("--out", required=True, help="the setup file to write")
    parser.add_argument("--sign-command", help='a code-signing command, "%%1" is the file')
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    folder = os.path.join(work, "stage")
    stage(args, folder)
    install, uninstall, undirs = file_lists(folder)
    for name, lines in (("files.nsh", install), ("unfiles.nsh", uninstall), ("undirs.nsh", undirs)):
        with open(os.path.join(work, name), "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
    script = os.path.join(work, "ravelin3.nsi")
    shutil.copy2(os.path.join(HERE, "ravelin3.nsi"), script)

    command = [
        "makensis",
        "-V2",
        "-WX",  # a warning fails the build
        f"-DVERSION={args.version}",
        f"-DSTAGE={folder}",
        f"-DOUTFILE={os.path.abspath(args.out)}",
    ]
    if args.sign_command:
        command.append(f"-DSIGN_COMMAND={args.sign_command}")
    command.append(script)
    result = subprocess.run(command, cwd=work)
    if result.returncode != 0:
        sys.exit(f"build_installer: makensis failed ({result.returncode})")
    print(f"setup: {os.path.abspath(args.out)}")


if __name__ == "__main__":
    main()
