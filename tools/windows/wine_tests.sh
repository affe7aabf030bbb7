#!/bin/sh
# Runs the Windows build's tests under 32-bit Wine:
#   sh tools/windows/wine_tests.sh BUILD_DIR [JOBS]
# A prefix of its own in BUILD_DIR/wine (made once with wineboot), a
# persistent wineserver for the whole run (ended again at the end, by this
# prefix), and every test with a timeout (the test preset's).
set -eu

build=$(cd "$1" && pwd)
jobs=${2:-2}

export WINEPREFIX="$build/wine"
export WINEARCH=win32
export WINEDEBUG=-all
# No offer to install Mono or Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="

started=$(date +%s)
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 || true  # already running for this prefix: used as it is
keeper=
trap '[ -z "$keeper" ] || kill $keeper 2>/dev/null; wineserver -k 2>/dev/null || true' EXIT
# A fresh prefix is made (-i); an existing one is started, so that its
# services run before the tests start in parallel.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 120 wineboot -i
else
  timeout 120 wineboot
fi
# One program that waits keeps those services up for the whole run.
wine "$build/tools/windows/wine_keeper.exe" >/dev/null 2>&1 &
keeper=$!
echo "wine prefix ready after $(( $(date +%s) - started )) s"

ctest --test-dir "$build" --output-on-failure --timeout 120 -j "$jobs"
