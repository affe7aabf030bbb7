#!/bin/sh
# The setup under Wine, in a fresh 32-bit prefix: a silent install (German
# from the command line), the files and the machine part of the settings, an
# install over it (upgrade in place), then the silent uninstall: none of our
# files and no machine key stay, a file of the user's and the user's
# settings do. Between them the installed programs start on a desktop of
# the stand-ins (reached through the object bridge: StandInBridge.dll and
# `rvdesk bridge` of the Linux build in RV_LINUX_BUILD): Ravelin31.exe
# without the 9001 message and with its welcome dialog, Kestrel31.exe
# ENCRYPT writing the encrypted resource file into the installed folder.
#
#   test_installer.sh SETUP.exe STANDIN_BRIDGE.dll
set -eu
setup=$(cd "$(dirname "${1:?usage: test_installer.sh SETUP.exe STANDIN_BRIDGE.dll}")" && pwd)/$(basename "$1")
bridge_dll=${2:?usage: test_installer.sh SETUP.exe STANDIN_BRIDGE.dll}
rvdesk="${RV_LINUX_BUILD:-}/tools/rvdesk/rvdesk"
for needed in "$bridge_dll" "$rvdesk"; do
  if [ ! -f "$needed" ]; then
    echo "setup test: $needed is not built (make test-windows builds it and sets RV_LINUX_BUILD)" >&2
    exit 1
  fi
done

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/rv-setup-prefix-XXXXXX")
export WINEPREFIX
cleanup() {
  [ -z "${bridge:-}" ] || kill "$bridge" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

fail() {
  echo "setup test: $*" >&2
  exit 1
}
# Runs a Windows program with a time limit: a hanging prefix fails the test
# instead of the CI run.
run() {
  timeout 120 wine "$@" || fail "wine $* ended with $?"
}
reg_value() {  # KEY NAME: the value's data as reg query prints it, or nothing
  timeout 60 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}

# A persistent server first, so the prefix is not set up and torn down
# again around every program.
wineserver -p || fail "wineserver did not start"
timeout 120 wineboot -i >/dev/null 2>&1 || fail "wineboot failed"

install_dir="$WINEPREFIX/drive_c/Program Files/Ravelin3"
key='HKLM\Software\Ravelin3\Settings'

run "$setup" /S /LANGUAGE=1031
for file in Ravelin31.exe Kestrel31.exe Uninstall.exe Res.rv3 Res1031.rv3 Ravelin.chm \
    Notes65/Glyphset.exe Notes65/Ravelin31.nsf Support/Ravelin3Check.exe Support/readme.txt \
    XHTML/Default.tsr XHTML/Default.html XHTML/Memo.tsr Icons/Memo.png; do
  [ -f "$install_dir/$file" ] || fail "not installed: $file"
done
[ ! -e "$install_dir/Help" ] || fail "the help pages are in the help file, not a folder"
[ "$(reg_value "$key" MainDir)" = 'C:\Program Files\Ravelin3\' ] ||
  fail "MainDir is '$(reg_value "$key" MainDir)'"
[ "$(reg_value "$key" Language)" = "0x407" ] || fail "Language is '$(reg_value "$key" Language)'"
[ "$(reg_value "$key" CheckFirst)" = "1" ] || fail "CheckFirst is '$(reg_value "$key" CheckFirst)'"
echo "setup test: installed, machine part written"

# Over an installed version: the same folder, the files replaced.
echo "an older build" > "$install_dir/Ravelin31.exe"
run "$setup" /S /LANGUAGE=1033
[ "$(wc -c < "$install_dir/Ravelin31.exe")" -gt 100 ] || fail "the upgrade kept the old program"
[ "$(reg_value "$key" Language)" = "0x409" ] || fail "the upgrade kept the old language"
echo "setup test: upgraded in place"

# The installed programs on a desktop of the stand-ins; the user's part of
# the settings is still empty: the first run.
desk="$WINEPREFIX/desktop"
RAVELIN_DESKTOP="$desk" "$rvdesk" init --example demo >/dev/null || fail "rvdesk init failed"
run regsvr32 /s "$(winepath -w "$bridge_dll")"
RAVELIN_DESKTOP="$desk" "$rvdesk" bridge --wine-prefix "$WINEPREFIX" \
  --status "$desk/bridge.status" >"$desk/bridge.log" 2>&1 &
bridge=$!
i=0
while [ ! -s "$desk/bridge/connection" ] && [ $i -lt 100 ]; do
  sleep 0.05
  i=$((i + 1))
done
[ -s "$desk/bridge/connection" ] || fail "the bridge did not start: $(cat "$desk/bridge.log")"
export RAVELIN_BRIDGE="$(winepath -w "$desk/bridge/connection")" RAVELIN_UI=headless
export RAVELIN_JOURNAL="$(winepath -w "$desk/journal-windows.jsonl")"
# The welcome dialog's check, then no import (the question of the inbox is answered No).
printf '%s\n' '{"form": "dlgNotesTest", "actions": [{"choose": "rbCheck(0)"}, {"click": "cmdOK"}]}' \
  '{"msgbox": "no", "match": "inbox"}' >"$desk/answers.jsonl"
export RAVELIN_UI_SCRIPT="$(winepath -w "$desk/answers.jsonl")"
timeout 120 wine "$install_dir/Ravelin31.exe" >"$desk/ravelin.out" 2>&1 || true
grep -q '"form":"dlgNotesTest".*"shown":true' "$desk/journal-windows.jsonl" ||
  fail "the first run offered no welcome dialog: $(cat "$desk/ravelin.out")"
if grep -q '9001' "$desk/journal-windows.jsonl"; then
  fail "the installed Ravelin31.exe reports 9001: $(grep 9001 "$desk/journal-windows.jsonl")"
fi
# The icon installer the first run starts writes the toolbar icons into the desktop's Notes.
i=0
while [ $i -lt 200 ] && { pgrep -f 'Glyphset.exe' >/dev/null ||
  [ "$(cat "$desk/bridge.status" 2>/dev/null)" != 0 ]; }; do
  sleep 0.1
  i=$((i + 1))
done
echo "setup test: the installed Ravelin31.exe started its first run with the welcome dialog"

: >"$desk/answers.jsonl"
run "$install_dir/Kestrel31.exe" ENCRYPT
[ -s "$install_dir/Res1033.rv3" ] || fail "Kestrel31.exe ENCRYPT wrote no Res1033.rv3"
cmp -s "$install_dir/Res1033.rv3" "$install_dir/Res.rv3" &&
  fail "Res1033.rv3 is not encrypted"
echo "setup test: Kestrel31.exe ENCRYPT wrote Res1033.rv3 into the installed folder"
kill "$bridge" 2>/dev/null || true
bridge=
run regsvr32 /s /u "$(winepath -w "$bridge_dll")"

# What the user leaves there.
echo "mine" > "$install_dir/my notes.txt"
timeout 60 wine reg add 'HKCU\Software\Ravelin3\Settings' /v V /d 20090823 /f >/dev/null 2>&1 ||
  fail "cannot write the user part"

run "$install_dir/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself in TEMP: wait for it.
i=0
while [ -e "$install_dir/Uninstall.exe" ] && [ $i -lt 120 ]; do
  sleep 0.5
  i=$((i + 1))
done
left=$(cd "$install_dir" && find . -type f ! -name 'my notes.txt' | sort)
[ -z "$left" ] || fail "the uninstaller left: $left"
[ -f "$install_dir/my notes.txt" ] || fail "the uninstaller took the user's file"
if timeout 60 wine reg query "$key" >/dev/null 2>&1; then fail "the machine key is still there"; fi
if timeout 60 wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ravelin3' \
    >/dev/null 2>&1; then
  fail "the uninstall entry is still there"
fi
[ "$(reg_value 'HKCU\Software\Ravelin3\Settings' V)" = "20090823" ] ||
  fail "the uninstaller took the user's settings"
echo "setup test: uninstalled, the user's file and settings kept"
