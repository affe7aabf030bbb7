#!/bin/sh
# The Windows programs under Wine on a desktop of the stand-ins, reached
# through the object bridge (StandInBridge.dll answers the Notes and
# MindManager ProgIDs, `rvdesk bridge` serves the desktop), compared with
# the Linux programs on a desktop made alike: the first run's welcome and
# interface check with the import of five documents, the map-part settings
# of Kestrel31 CMOPTIONS, and a link back from Notes to a topic.
#
#   sh tools/windows/bridge_e2e.sh WINDOWS_BUILD [LINUX_BUILD [WORK_DIR]]
#
# LINUX_BUILD defaults to $RV_LINUX_BUILD (make test-windows sets it).
#
# Runs in the Wine lane's prefix (WINEPREFIX and a running wineserver, as
# tools/windows/wine_tests.sh sets them up); the Ravelin settings keys of
# the prefix are replaced for the run and removed after it. Prints the
# time of each Windows run and the calls per imported document.
set -eu

win=$(cd "${1:?the Windows build}" && pwd)
lin=${2:-${RV_LINUX_BUILD:-}}
if [ -z "$lin" ] || [ ! -d "$lin" ]; then
  echo "bridge_e2e: no Linux build with rvdesk, Ravelin31 and Kestrel31 (set RV_LINUX_BUILD)" >&2
  exit 1
fi
lin=$(cd "$lin" && pwd)
work=${3:-$win/bridge-e2e}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
: "${WINEPREFIX:?run under the Wine lane (tools/windows/wine_tests.sh)}"

rvdesk="$lin/tools/rvdesk/rvdesk"
for program in "$rvdesk" "$lin/bin/Ravelin31" "$lin/bin/Kestrel31" \
  "$win/bin/Ravelin31.exe" "$win/bin/Kestrel31.exe" "$win/bin/StandInBridge.dll"; do
  if [ ! -f "$program" ]; then
    echo "bridge_e2e: $program is not built" >&2
    exit 1
  fi
done

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
lin_desk="$work/linux"
win_desk="$work/windows"
failed=0
bridge=

keys='HKCU\Software\Ravelin3 HKLM\Software\Ravelin3 HKCU\Software\Mindjet'
clear_keys() {
  for key in $keys; do timeout 30 wine reg delete "$key" /f >/dev/null 2>&1 || true; done
}
international='HKCU\Control Panel\International'
short_date=
cleanup() {
  [ -z "$bridge" ] || kill "$bridge" 2>/dev/null || true
  if [ -n "$short_date" ]; then
    timeout 30 wine reg add "$international" /v sShortDate /d "$short_date" /f >/dev/null 2>&1 || true
  else
    timeout 30 wine reg delete "$international" /v sShortDate /f >/dev/null 2>&1 || true
  fi
  timeout 30 wine regsvr32 /s /u "$win/bin/StandInBridge.dll" >/dev/null 2>&1 || true
  clear_keys
}
trap cleanup EXIT

# Both sides alike: the same zone, language and answers.
export TZ="CET-1CEST,M3.5.0,M10.5.0/3" LC_ALL=C.UTF-8 RAVELIN_UI=headless
unset RAVELIN_DEBUG TEMP 2>/dev/null || true

on() {
  d=$1
  shift
  RAVELIN_DESKTOP="$d" XDG_CONFIG_HOME="$d/.config" "$rvdesk" "$@"
}

# The demo's desktop, its first run still to come, the icon installer's
# symbols already in Notes (Glyphset is a run of its own).
for d in "$lin_desk" "$win_desk"; do
  mkdir -p "$d"
  on "$d" init --example demo >/dev/null
  on "$d" install >/dev/null
  on "$d" reg set HKCU 'Software\Ravelin3\Settings' RVSymbols 20090823 >/dev/null
done
cp "$win/bin/"*.exe "$win_desk/programs/Ravelin3/"

win_path() { winepath -w "$1" 2>/dev/null; }
win_desk_win=$(win_path "$win_desk")
# Never a pipe from a Wine program: services it starts would hold it open.
timeout 30 wine cmd /c echo %TEMP% >"$work/temp.txt" 2>/dev/null || true
win_temp=$(tr -d '\r' <"$work/temp.txt")

# The same regional format on both sides: the desktop's default short date
# (MM/dd/yyyy) for the prefix's user too, put back afterwards.
timeout 30 wine reg query "$international" /v sShortDate >"$work/short-date.txt" 2>/dev/null || true
short_date=$(tr -d '\r' <"$work/short-date.txt" | awk '$1 == "sShortDate" {print $3}')
timeout 30 wine reg add "$international" /v sShortDate /d MM/dd/yyyy /f >/dev/null 2>&1

# The desktop's settings into the prefix's registry, its folders as Windows names them.
clear_keys
for hive in HKLM HKCU; do
  on "$win_desk" reg show "$hive" |
    python3 "$source_dir/tools/windows/hive_for_wine.py" "$win_desk" "$win_desk_win" >"$work/$hive.reg"
  timeout 60 wine regedit /S "$(win_path "$work/$hive.reg")"
done
timeout 60 wine regsvr32 /s "$win/bin/StandInBridge.dll"

RAVELIN_DESKTOP="$win_desk" "$rvdesk" bridge --wine-prefix "$WINEPREFIX" \
  --status "$work/bridge.status" >"$work/bridge.log" 2>&1 &
bridge=$!
for _ in $(seq 1 100); do
  [ -s "$win_desk/bridge/connection" ] && break
  sleep 0.05
done
if [ ! -s "$win_desk/bridge/connection" ]; then
  echo "bridge_e2e: the bridge did not start:" >&2
  cat "$work/bridge.log" >&2
  exit 1
fi

# Waits until every connection of the Windows run has ended and its maps are written.
bridge_idle() {
  for _ in $(seq 1 200); do
    [ "$(cat "$work/bridge.status" 2>/dev/null)" = 0 ] && return 0
    sleep 0.05
  done
  echo "bridge_e2e: the bridge still serves a connection" >&2
  return 1
}

# run_both NAME SCRIPT LINUX_COMMAND WINDOWS_PROGRAM [ARGUMENT]
run_both() {
  name=$1 script=$2 program=$3
  shift 3
  for d in "$lin_desk" "$win_desk"; do
    if [ -n "$script" ]; then printf '%s\n' "$script" >"$d/answers.jsonl"; else : >"$d/answers.jsonl"; fi
  done
  status=0
  RAVELIN_DESKTOP="$lin_desk" XDG_CONFIG_HOME="$lin_desk/.config" \
    RAVELIN_UI_SCRIPT="$lin_desk/answers.jsonl" \
    "$lin/bin/$program" "$@" >"$work/$name.linux.out" 2>&1 || status=$?
  echo "$name: Linux $program exit $status"
  start=$(date +%s%N)
  wstatus=0
  (cd "$win_desk" && RAVELIN_BRIDGE=$(win_path "$win_desk/bridge/connection") \
    RAVELIN_UI_SCRIPT=$(win_path "$win_desk/answers.jsonl") \
    RAVELIN_JOURNAL=$(win_path "$win_desk/journal-windows.jsonl") RAVELIN_DEBUG=1 \
    timeout 120 wine "$win_desk/programs/Ravelin3/$program.exe" "$@" \
    >"$work/$name.windows.out" 2>&1) || wstatus=$?
  bridge_idle
  took=$((($(date +%s%N) - start) / 1000000))
  echo "$name: Windows $program.exe under Wine exit $wstatus, $took ms"
  grep -h "calls" "$work/$name.windows.out" | sed "s/^/$name: /" || true
  on "$lin_desk" --json mm show >"$work/$name.linux.json"
  on "$win_desk" --json mm show >"$work/$name.windows.json"
  if [ "$status" != "$wstatus" ]; then
    echo "$name: FAILED: exit $status on Linux, $wstatus under Wine" >&2
    cat "$work/$name.linux.out" "$work/$name.windows.out" >&2
    failed=1
  fi
  if ! python3 "$source_dir/tools/windows/compare_maps.py" \
    "$work/$name.linux.json" "$work/$name.windows.json" \
    --linux-desktop "$lin_desk" --windows-desktop "$win_desk" \
    --windows-desktop-win "$win_desk_win" --windows-temp "$win_temp" >"$work/$name.diff"; then
    echo "$name: FAILED: the maps differ (normalised):" >&2
    head -n 80 "$work/$name.diff" >&2
    cat "$work/$name.windows.out" >&2
    failed=1
  else
    echo "$name: the maps agree"
  fi
}

# 1. The first run and the import of five inbox documents onto Planning.
for d in "$lin_desk" "$win_desk"; do
  on "$d" mm select "Project Apollo/Planning" >/dev/null
  on "$d" notes select 'mail\aberger.nsf' '($Inbox)' \
    0A1B2C3D4E5F60718293A4B5C6D7E801 0A1B2C3D4E5F60718293A4B5C6D7E802 \
    0A1B2C3D4E5F60718293A4B5C6D7E803 0A1B2C3D4E5F60718293A4B5C6D7E804 \
    0A1B2C3D4E5F60718293A4B5C6D7E805 >/dev/null
done
run_both import '{"form": "dlgNotesTest", "actions": [{"choose": "rbCheck(0)"}, {"click": "cmdOK"}]}
{"msgbox": "yes", "match": "inbox"}' Ravelin31
for n in 1 2 3 4; do
  printf 'interface check %s: Linux %s, Windows %s\n' "$n" \
    "$(on "$lin_desk" reg get HKCU 'Software\Ravelin3\Settings' "Check$n" 2>/dev/null || echo -)" \
    "$(timeout 30 wine reg query 'HKCU\Software\Ravelin3\Settings' /v "Check$n" \
      >"$work/check.txt" 2>/dev/null; tr -d '\r' <"$work/check.txt" | awk '/REG_SZ/{print $3}')"
done

# 2. Map-part settings on Meetings.
for d in "$lin_desk" "$win_desk"; do on "$d" mm select "Project Apollo/Meetings" >/dev/null; done
run_both cmoptions '{"form": "frmOptionsCM", "actions": [{"set": "txtCMCategoryField", "text": "Categories"}, {"check": "IsFormulaCat"}, {"click": "cmdOK"}]}' \
  Kestrel31 CMOPTIONS

# 3. A link back from Notes to the task's topic.
topic_of() {
  on "$1" --json mm show | python3 -c '
import json, sys
print(next(t["id"] for t in json.load(sys.stdin)["topics"]
           if t["title"] == "Apollo: draft the project plan"))'
}
for d in "$lin_desk" "$win_desk"; do
  on "$d" mm select "Project Apollo" >/dev/null
  on "$d" notes env set RVCommand MMAPP >/dev/null
  on "$d" notes env set RVTopic "$(topic_of "$d")" >/dev/null
done
on "$lin_desk" notes env set RVMap "$lin_desk/Documents/Projects.mmap" >/dev/null
on "$win_desk" notes env set RVMap "$(win_path "$win_desk/Documents/Projects.mmap")" >/dev/null
run_both backlink '' Ravelin31

# What one call costs from a Windows program to the stand-ins (a figure, not a check).
if [ -f "$win/tools/windows/dispatch_bench.exe" ]; then
  (cd "$win_desk" && RAVELIN_BRIDGE=$(win_path "$win_desk/bridge/connection") \
    timeout 60 wine "$win/tools/windows/dispatch_bench.exe" --bridge 2000 \
    >"$work/calls.txt" 2>&1) || true
  sed 's/^/time per call: /' "$work/calls.txt"
fi

exit $failed
