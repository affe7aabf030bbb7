#!/bin/sh
# Runs the Windows build's tests under 32-bit Wine:
#   sh tools/windows/wine_tests.sh BUILD_DIR [JOBS]
# A prefix of its own in BUILD_DIR/wine (made once with wineboot), a
# persistent wineserver for the whole run (ended again at the end, by this
# prefix), an X server of its own (Xvfb: windows need a display), and every
# test with a timeout.
set -eu

build=$(cd "$1" && pwd)
jobs=${2:-2}

export WINEPREFIX="$build/wine"
export WINEARCH=win32
export WINEDEBUG=-all
# No offer to install Mono or Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="

started=$(date +%s)
keeper=
xvfb=
trap '[ -z "$keeper" ] || kill $keeper 2>/dev/null; wineserver -k 2>/dev/null;
      [ -z "$xvfb" ] || kill $xvfb 2>/dev/null; rm -f "$build/xvfb.display"' EXIT

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 >"$build/xvfb.display" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 50); do
  [ -s "$build/xvfb.display" ] && break
  sleep 0.1
done
if [ ! -s "$build/xvfb.display" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(cat "$build/xvfb.display")"

mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 || true  # already running for this prefix: used as it is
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
echo "wine prefix ready on display $DISPLAY after $(( $(date +%s) - started )) s"

ctest --test-dir "$build" --output-on-failure --timeout 120 -j "$jobs"
