#!/bin/sh
# Pictures of the setup's pages for the user guide, taken under Xvfb + Wine
# in a fresh prefix: the language page, welcome, folder, progress and finish,
# clicked through with the keyboard as a user would.
#
#   screenshots.sh SETUP.exe OUT_DIR
# Needs Xvfb, xdotool and ImageMagick's import (not part of the test run).
set -eu
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/rv-setup-shots-XXXXXX")
export WINEPREFIX
display=:77
Xvfb $display -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
cleanup() {
  wineserver -k 2>/dev/null || true
  kill $xvfb 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
sleep 1
wineserver -p
timeout 120 wineboot -i >/dev/null 2>&1
wine explorer /desktop=setup,800x600 "$setup" >/dev/null 2>&1 &
# The first window of a fresh prefix takes a while.
i=0
until xdotool search --name "Installer Language" >/dev/null 2>&1 || [ $i -ge 60 ]; do
  sleep 0.5
  i=$((i + 1))
done

shot() {  # NAME: the desktop window as it is now
  sleep 2
  # The window of the setup, without the empty desktop around it.
  import -window root -crop 800x600+0+0 +repage "$out/$1.png"
  convert "$out/$1.png" -trim +repage "$out/$1.png"
}
key() {
  xdotool key "$@"
}
shot setup-language
key Return
shot setup-welcome
key Return
shot setup-folder
key Return
sleep 3
shot setup-finish
key Return
sleep 2
echo "pictures in $out"
