#!/bin/sh
# Pictures of every form of the catalog as the Win32 dialogs show them under
# Wine, one per tree node for the forms with a tree:
#   sh tools/windows/windows_images.sh BUILD_DIR OUT_DIR
# An X server of its own (Xvfb), Wine's virtual desktop for the window
# frames (there is no window manager), ImageMagick's import for the picture.
set -eu

build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)

export WINEPREFIX="$build/wine"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill $xvfb 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 >"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(cat "$work/display")"

mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then timeout 120 wineboot -i; else timeout 120 wineboot; fi

shot="$build/tools/windows/form_shot.exe"
rect="$work/rect"
# The Windows name of the rectangle file (Wine's Z: drive is the root).
rect_win="Z:$(printf '%s' "$rect" | tr '/' '\\')"

take() {  # FORM NODE FILE
  rm -f "$rect"
  timeout 60 wine explorer /desktop=ravelin,1024x768 "$shot" "$1" "$2" "$rect_win" &
  program=$!
  for _ in $(seq 1 300); do
    [ -s "$rect" ] && break
    sleep 0.1
  done
  if [ ! -s "$rect" ]; then
    echo "$1 $2: no window" >&2
    kill $program 2>/dev/null || true
    return 1
  fi
  sleep 0.5  # drawn
  read -r left top width height <"$rect"
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$3"
  rm -f "$rect"  # the form closes
  wait $program
  echo "$3"
}

timeout 60 wine "$shot" --list | tr -d '\r' >"$work/forms"
while read -r form nodes; do
  if [ -z "$nodes" ]; then
    take "$form" - "$out/$form.png"
  else
    for node in $nodes; do take "$form" "$node" "$out/$form-$node.png"; done
  fi
done <"$work/forms"
