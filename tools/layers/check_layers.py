#!/usr/bin/env python3
"""The layers of the system, checked on the tree and on the build.

The libraries of the programs' logic (shared/, linker/, linker/check/,
settings_tool/, icon_installer/) use the standard library and the layers
below them, nothing else: no header of platform/ and no outside library in
their production code, and no link to a target their layer may not use. The
stand-ins and renderers under platform/ may use outside libraries but never
the programs' logic above shared/.

    check_layers.py SOURCE_DIR [LINKS_FILE]

LINKS_FILE is written by CMake: one line per library, "name=lib;lib;...".
Exit code 0 when every rule holds; 1 with one line per breach otherwise.
"""

import os
import re
import sys

# The folders of the programs' logic, each with the project folders its code
# may include and the targets its library may link.
PART_LAYERS = {
    "shared": {"library": "rv_shared", "includes": ["shared"], "links": []},
    "linker/check": {
        "library": "rv_linker_check",
        "includes": ["shared", "linker/check"],
        "links": ["rv_shared"],
    },
    "linker": {
        "library": "rv_linker",
        "includes": ["shared", "linker/check", "linker"],
        "links": ["rv_shared", "rv_linker_check"],
    },
    "settings_tool": {
        "library": "rv_settings_tool",
        "includes": ["shared", "settings_tool"],
        "links": ["rv_shared"],
    },
    "icon_installer": {
        "library": "rv_icon_installer",
        "includes": ["shared", "icon_installer"],
        "links": ["rv_shared"],
    },
}

# What is not production code of a folder.
NOT_PRODUCTION = {"tests", "testing", "fuzz", "bench"}

# The libraries of the programs' logic above shared/: no platform library
# may link them.
UPPER_PART_LIBRARIES = {"rv_linker", "rv_linker_check", "rv_settings_tool", "rv_icon_installer"}

STANDARD_HEADERS = set(
    """
    algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
    concepts condition_variable coroutine deque exception execution expected filesystem
    format forward_list fstream functional future initializer_list iomanip ios iosfwd
    iostream istream iterator latch limits list locale map memory memory_resource mutex
    new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
    semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
    streambuf string string_view strstream syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant
    vector version
    cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal
    cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
    """.split()
)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def production_files(source_dir, folder):
    """The .h and .cpp files directly in the folder: its library's code."""
    path = os.path.join(source_dir, folder)
    if not os.path.isdir(path):
        return []
    return sorted(
        os.path.join(path, name)
        for name in os.listdir(path)
        if name.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(path, name))
    )


def include_breaches(source_dir):
    breaches = []
    for folder, layer in PART_LAYERS.items():
        allowed = layer["includes"]
        for file in production_files(source_dir, folder):
            relative = os.path.relpath(file, source_dir)
            with open(file, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, header = match.groups()
                    where = f"{relative}:{number}"
                    if kind == "<":
                        if header not in STANDARD_HEADERS:
                            breaches.append(
                                f"{where}: includes <{header}>, which is not the standard library"
                            )
                        continue
                    owner = next(
                        (
                            f
                            for f in sorted(allowed, key=len, reverse=True)
                            if header.startswith(f + "/")
                            and not set(header[len(f) + 1 :].split("/")[:-1]) & NOT_PRODUCTION
                        ),
                        None,
                    )
                    if owner is None:
                        breaches.append(
                            f'{where}: includes "{header}", outside the layers '
                            f"{', '.join(allowed)} that {folder}/ may use"
                        )
    return breaches


def read_links(links_file):
    links = {}
    with open(links_file, encoding="utf-8") as text:
        for line in text:
            line = line.strip()
            if not line or "=" not in line:
                continue
            name, value = line.split("=", 1)
            links[name] = [lib for lib in value.split(";") if lib]
    return links


def link_breaches(links):
    breaches = []
    part_libraries = {layer["library"]: layer for layer in PART_LAYERS.values()}
    for name, linked in sorted(links.items()):
        if name in part_libraries:
            allowed = set(part_libraries[name]["links"])
            for lib in linked:
                if lib not in allowed:
                    breaches.append(
                        f"{name} links {lib}; its layer may use only "
                        f"{', '.join(sorted(allowed)) or 'the standard library'}"
                    )
        else:
            for lib in linked:
                if lib in UPPER_PART_LIBRARIES:
                    breaches.append(f"{name} links {lib}, a layer above it")
    return breaches


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        print("usage: check_layers.py SOURCE_DIR [LINKS_FILE]", file=sys.stderr)
        return 2
    breaches = include_breaches(argv[1])
    if len(argv) == 3:
        breaches += link_breaches(read_links(argv[2]))
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"{len(breaches)} breach(es) of the layers", file=sys.stderr)
        return 1
    print("layers: every rule holds")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
