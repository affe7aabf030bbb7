#!/bin/sh
# The setup under Wine, in a fresh 32-bit prefix: a silent install (German
# from the command line), the files and the machine part of the settings, an
# install over it (upgrade in place), then the silent uninstall: none of our
# files and no machine key stay, a file of the user's and the user's
# settings do.
#
#   test_installer.sh SETUP.exe
set -eu
setup=$(cd "$(dirname "${1:?usage: test_installer.sh SETUP.exe}")" && pwd)/$(basename "$1")

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/rv-setup-prefix-XXXXXX")
export WINEPREFIX
cleanup() {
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

# What the settings tool and the user leave there.
echo "RV3" > "$install_dir/Res1033.rv3"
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
