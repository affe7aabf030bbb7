#!/usr/bin/env python3
"""Writes the demo's project map, examples/demo/Documents/Projects.mmap, and
MindManager's working copy of it (examples/demo/mindmanager/documents/).

The map is a MindManager 6 .mmap: a ZIP whose first entry is Document.xml.
Topic OIds are derived from the title path, so the map comes out the same
every time; two topics keep the OIds that tests and benchmarks name.

usage: tools/demo/make_map.py [SOURCE_DIR]

SOURCE_DIR is the source tree to write into (default: the one this script
is in); it must hold examples/demo.
"""

import argparse
import base64
import hashlib
import sys
import zipfile
from pathlib import Path
from xml.sax.saxutils import quoteattr

OUTLINE = ("Project Apollo", [
    ("Planning", [("Goals and scope", []), ("Budget 2027", []), ("Schedule", [])]),
    ("Meetings", [("Kick-off", []), ("Steering committee", [])]),
    ("Tasks", [("Brochure", []), ("Website", [])]),
    ("Team", []),
    ("Discussion", []),
])

# OIds other code relies on: the central topic (selected when the desktop is
# made) and the back-link target of the programs' tests and benchmark.
FIXED = {
    "Project Apollo": "6QsR/oxCG6jf4/s0djj2OQ==",
    "Project Apollo/Planning/Goals and scope": "q4MFyW8tEoNi0s63sXsHWQ==",
}

NS = ('xmlns:ap="http://schemas.mindjet.com/MindManager/Application/2003" '
      'xmlns:cor="http://schemas.mindjet.com/MindManager/Core/2003" '
      'xmlns:pri="http://schemas.mindjet.com/MindManager/Primitive/2003"')


def oid(path):
    if path in FIXED:
        return FIXED[path]
    return base64.b64encode(hashlib.md5(path.encode()).digest()).decode()


def topic(title, children, parent=""):
    path = parent + "/" + title if parent else title
    # Schema order: sub-topics come before the topic's own text.
    sub = "".join(topic(t, c, path) for t, c in children)
    sub = "<ap:SubTopics>" + sub + "</ap:SubTopics>" if sub else ""
    return ('<ap:Topic OId="' + oid(path) + '">' + sub + '<ap:Text PlainText=' +
            quoteattr(title) + '><ap:Font/></ap:Text></ap:Topic>')


def document_xml():
    return ('<?xml version="1.0" encoding="UTF-8" standalone="no"?>'
            '<ap:Map OId="xvF8E75j7ued+T32SU49fg==" ' + NS + '><ap:OneTopic>' +
            topic(*OUTLINE) + '</ap:OneTopic><ap:DocumentGroup>'
            '<ap:Author UserName="Anna Berger"/><ap:Description Subject="Project Apollo"/>'
            '</ap:DocumentGroup></ap:Map>')


def write(target, xml):
    target.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
        info = zipfile.ZipInfo("Document.xml", date_time=(2027, 1, 11, 9, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, xml)


def main():
    head, _, rest = __doc__.partition("usage: ")
    parser = argparse.ArgumentParser(
        usage=rest.split("\n")[0].replace("tools/demo/make_map.py", "%(prog)s"),
        description=head.strip() + "\n\n" + rest.partition("\n")[2].strip(),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source", nargs="?", metavar="SOURCE_DIR", type=Path,
                        default=Path(__file__).resolve().parents[2])
    source = parser.parse_args().source
    if not (source / "examples" / "demo").is_dir():
        parser.error(f"{source} is no source tree: it has no examples/demo")
    xml = document_xml()
    for target in (source / "examples/demo/Documents/Projects.mmap",
                   source / "examples/demo/mindmanager/documents/Projects.mmap"):
        write(target, xml)
        print("wrote", target)


if __name__ == "__main__":
    main()
