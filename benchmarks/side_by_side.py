#!/usr/bin/env python3
"""Benchmarks of one or two builds side by side with their floors, in one run.

usage: benchmarks/side_by_side.py [--rounds N] BUILD [BASE_BUILD]

Every round runs each measurement once for every build, interleaved, so that
the load of a shared machine falls on all of them alike; the tables show
medians over the rounds. BASE_BUILD is a build of another commit (the one a
branch started from): each figure is shown beside its own there.

  Google benchmarks  dxl_bench (the load and its floor: a pugixml parse of
                     the same file), import_bench, formula_bench, mmap_bench
  rvdesk notes docs  of a 10,000-document database, against the floor
                     program parsing the same file (rv_floor parse)
  back-link run      Ravelin31 with $RVCommand MMAPP on the demo desktop,
                     against a process reading the same state files
                     (rv_floor read)
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

GOOGLE = [
    ("platform/notes/dxl_bench", "OpenAndRead|Floor"),
    ("linker/import_bench", "BM_Import/(1000|10000)/"),
    ("platform/notes/formula_bench", "."),
    ("platform/mindmanager/mmap_bench", "."),
]


def google(build, binary, pattern):
    out = subprocess.run(
        [os.path.join(build, binary), "--benchmark_filter=" + pattern,
         "--benchmark_format=json", "--benchmark_repetitions=1"],
        check=True, capture_output=True, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        extra = {k: b[k] for k in ("peak_rss_MB", "items_per_second") if k in b}
        rows.setdefault(name, []).append((b["real_time"], b["time_unit"], extra))
    return rows


def dxl(documents):
    parts = ["<?xml version='1.0' encoding='utf-8'?>\n<database xmlns='http://www.lotus.com/dxl' "
             "path='mail/bench.nsf' title='Bench'>\n<databaseinfo replicaid='85256A38005F8BFC'/>\n"
             "<view name='By Subject'><noteinfo noteid='11e' unid='11111111111111111111111111111111'/>"
             "<code event='selection'><formula>SELECT Form = \"Memo\"</formula></code>"
             "<column itemname='Subject' sort='ascending'/></view>\n"]
    rng = random.Random(42)
    for i in range(documents):
        parts.append(
            "<document form='Memo'>\n<noteinfo noteid='%x' unid='%016X%016X' sequence='1'>\n"
            "<created><datetime dst='true'>20261220T080000,00+01</datetime></created>\n"
            "<modified><datetime dst='true'>20261221T080000,00+01</datetime></modified>\n"
            "</noteinfo>\n<updatedby><name>CN=John Doe/OU=Sales/O=Acme</name></updatedby>\n"
            "<item name='Subject' summary='true'><text>Quarterly figures number %d</text></item>\n"
            "<item name='From' names='true'><text>CN=Jane Roe/O=Acme</text></item>\n"
            "<item name='Priority'><number>%d</number></item>\n"
            "<item name='DueDate'><datetime>20261224T093000,00+01</datetime></item>\n"
            "<item name='Body'><richtext>\n<pardef id='1'/>\n<par def='1'>Dear colleagues, "
            "please find the figures below.</par>\n<par def='1'><run><font style='bold'/>Revenue"
            "</run> rose by %d percent.<break/>Costs stayed flat.</par>\n</richtext></item>\n"
            "</document>\n" % (0x900 + 4 * i, (i * 2654435761) % (1 << 64), i, i, rng.randrange(5),
                               rng.randrange(100)))
    parts.append("</database>\n")
    return "".join(parts)


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000.0


def desktop(build, root):
    env = dict(os.environ, RAVELIN_DESKTOP=root, RAVELIN_UI="headless")
    rvdesk = os.path.join(build, "tools/rvdesk/rvdesk")
    subprocess.run([rvdesk, "init", "--example", "demo"], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    subprocess.run([rvdesk, "install"], check=True, env=env, stdout=subprocess.DEVNULL)
    return env, rvdesk


def arm(env, rvdesk, root):
    for name, value in (("$RVCommand", "MMAPP"),
                        ("$RVMap", os.path.join(root, "Documents/Projects.mmap")),
                        ("$RVTopic", "q4MFyW8tEoNi0s63sXsHWQ==")):
        subprocess.run([rvdesk, "notes", "env", "set", name, value], check=True, env=env)


def state_files(root):
    # What a back-link run reads: the hives, notes.ini, client.xml,
    # application.xml and the map's working copy.
    names = ["registry/HKEY_LOCAL_MACHINE.reg", "registry/HKEY_CURRENT_USER.reg",
             "notes/notes.ini", "notes/client.xml", "mindmanager/application.xml"]
    files = [os.path.join(root, n) for n in names]
    docs = os.path.join(root, "mindmanager/documents")
    for folder, _, leaves in os.walk(docs):
        files += [os.path.join(folder, leaf) for leaf in leaves]
    return [f for f in files if os.path.exists(f)]


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--google-rounds", type=int, default=3)
    parser.add_argument("--scratch", default=None,
                        help="folder for the desktops (default: the system's temporary folder; "
                             "/dev/shm leaves the disk's fsync latency out)")
    parser.add_argument("--skip-google", action="store_true")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    builds = args.builds
    label = {b: ("this" if i == 0 else "base") for i, b in enumerate(builds)}
    floor = os.path.join(builds[0], "benchmarks/rv_floor")

    # --- Google benchmarks
    if not args.skip_google:
        results = {b: {} for b in builds}
        for _ in range(args.google_rounds):
            for binary, pattern in GOOGLE:
                for b in builds:
                    for name, runs in google(b, binary, pattern).items():
                        results[b].setdefault(name, []).extend(runs)
        print("Google benchmarks (median of %d interleaved rounds, wall time)" % args.google_rounds)
        print("%-52s %14s %14s %8s" % ("benchmark", label[builds[0]],
                                       label[builds[-1]] if len(builds) > 1 else "", "ratio"))
        for name in results[builds[0]]:
            cells = []
            for b in builds:
                runs = results[b].get(name, [])
                cells.append((median([r[0] for r in runs]) if runs else None,
                              runs[0][1] if runs else "", runs))
            extra = ""
            for key in ("peak_rss_MB", "items_per_second"):
                if key in cells[0][2][0][2]:
                    values = [statistics.median([r[2][key] for r in c[2]]) if c[2] else None
                              for c in cells]
                    extra += "  %s %s" % (key, " / ".join(
                        "%.4g" % v if v is not None else "-" for v in values))
            last = cells[-1]
            ratio = "%7.2fx" % (cells[0][0] / last[0]) if len(cells) > 1 and last[0] else "     - "
            base = "%11.1f %-2s" % (last[0], last[1]) if last[0] is not None else "%14s" % "(none)"
            if len(cells) == 1:
                base, ratio = "", ""
            print("%-52s %11.1f %-2s %s %s%s" % (name, cells[0][0], cells[0][1], base, ratio, extra))
        load = median([r[0] for r in results[builds[0]].get("BM_OpenAndReadOneItemEach/10000", [])])
        parse = median([r[0] for r in results[builds[0]].get("BM_FloorPugixmlParse/10000", [])])
        print("DXL load / pugixml parse of the same file: %.2fx" % (load / parse))
        for b in builds[1:]:
            base = median([r[0] for r in results[b].get("BM_OpenAndReadOneItemEach/10000", [])])
            print("  base build's load / the same parse: %.2fx" % (base / parse))

    with tempfile.TemporaryDirectory(dir=args.scratch) as scratch:
        # --- rvdesk notes docs of 10,000 documents
        docs_times = {b: [] for b in builds}
        floor_times = []
        roots = {}
        for b in builds:
            root = os.path.join(scratch, "docs-" + label[b])
            env, rvdesk = desktop(b, root)
            dxl_file = os.path.join(scratch, "bench.dxl")
            if not os.path.exists(dxl_file):
                with open(dxl_file, "w") as out:
                    out.write(dxl(10000))
            subprocess.run([rvdesk, "notes", "import", dxl_file, "--as", "mail/bench.nsf"],
                           check=True, env=env, stdout=subprocess.DEVNULL)
            roots[b] = (env, rvdesk, root)
        database = os.path.join(roots[builds[0]][2], "notes/data/mail/bench.nsf")
        for _ in range(args.rounds):
            for b in builds:
                env, rvdesk, _ = roots[b]
                docs_times[b].append(timed([rvdesk, "notes", "docs", "mail/bench.nsf"], env))
            floor_times.append(timed([floor, "parse", database], os.environ))
        print("\nrvdesk notes docs, 10,000 documents (median of %d interleaved runs)" % args.rounds)
        print("  floor (rv_floor parse of the same file): %8.1f ms" % median(floor_times))
        for b in builds:
            m = median(docs_times[b])
            print("  %-4s rvdesk notes docs:                  %8.1f ms  %.2fx the floor" % (
                label[b], m, m / median(floor_times)))

        # --- back-link runs
        link = {b: [] for b in builds}
        floor_times = []
        places = {}
        for b in builds:
            root = os.path.join(scratch, "link-" + label[b])
            env, rvdesk = desktop(b, root)
            places[b] = (env, rvdesk, root)
        files = state_files(places[builds[0]][2])
        for _ in range(args.rounds):
            for b in builds:
                env, rvdesk, root = places[b]
                arm(env, rvdesk, root)
                link[b].append(timed([os.path.join(b, "bin/Ravelin31")], env))
            floor_times.append(timed([floor, "read"] + files, os.environ))
        print("\nback-link run of Ravelin31 (median of %d interleaved runs)" % args.rounds)
        print("  floor (a process reading the %d state files): %6.2f ms" % (
            len(files), median(floor_times)))
        for b in builds:
            m = median(link[b])
            print("  %-4s back-link run:                        %6.2f ms  %.2fx the floor" % (
                label[b], m, m / median(floor_times)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
