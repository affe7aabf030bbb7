#!/bin/sh
# Runs the demo against a build and checks what a person would look at: the
# outline names the imported topics with their notes, the saved map is a
# valid MindManager map and the picture is a JPEG.
# usage: tools/demo/check_demo.sh BUILD_DIR DESKTOP_DIR [LANG]
#   LANG   the user's locale for the run (LANG set, the LC_ variables that
#          would override it unset), e.g. de_DE.UTF-8: dates are then read and
#          written in the German way. It need not be installed on the machine.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=${1:?usage: check_demo.sh BUILD_DIR DESKTOP_DIR [LANG]}
desk=${2:?usage: check_demo.sh BUILD_DIR DESKTOP_DIR [LANG]}
if [ $# -ge 3 ]; then
  export LANG="$3"
  unset LC_ALL LC_TIME LC_NUMERIC 2>/dev/null || true
fi
# The kick-off memo's date in the user's short date format.
case "${LC_ALL:-${LC_TIME:-${LANG:-}}}" in
  de_* | de) memo_date='11.01.2027 09:15:00' ;;
  en_GB*) memo_date='11/01/2027 09:15:00' ;;
  *) memo_date='01/11/2027 09:15:00' ;;
esac
output="$desk.out"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

if ! "$here/demo.sh" --build "$build" --desktop "$desk" >"$output" 2>&1; then
  cat "$output" >&2
  echo "FAILED: the demo did not finish" >&2
  exit 1
fi
cat "$output"

# The lines the outline shows for one topic: from its title line to the
# next topic line.
block() {
  awk -v title="$1" '
    index($0, "- " title "   [from Notes]") { inside = 1; print; next }
    inside && /^ *- / { exit }
    inside { print }' "$output"
}
# expect TITLE LINE...: the topic was imported, and its block holds each line.
expect() {
  title=$1
  shift
  topic=$(block "$title")
  if [ -z "$topic" ]; then
    fail "no imported topic '$title' in the outline"
    return
  fi
  for line in "$@"; do
    printf '%s\n' "$topic" | sed 's/^ *//' | grep -qxF -- "$line" ||
      fail "the topic '$title' lacks the line '$line'"
  done
}

expect 'Apollo kick-off: agenda and room' \
  'link    notes:///C1257A11002B3C50//0A1B2C3D4E5F60718293A4B5C6D7E801' \
  'notes   Apollo kick-off: agenda and room' 'From Paul Keller/Design/RavelinDemo' \
  'To Anna Berger/Projects/RavelinDemo' 'Cc Mia Wong/Finance/RavelinDemo' \
  "Date $memo_date" 'Hello Anna,' \
  "file    $desk/Documents/Projects/0A1B2C3D4E5F60718293A4B5C6D7E801/agenda.txt"
expect 'Re: Apollo kick-off: agenda and room' 'From Mia Wong/Finance/RavelinDemo' 'Paul,'
expect 'Apollo brochure: first layout' \
  'From Lena Fischer <lena.fischer@print.example.com>' 'Dear Ms Berger,' \
  "file    $desk/Documents/Projects/0A1B2C3D4E5F60718293A4B5C6D7E803/layout-draft.png"
expect 'Apollo: draft the project plan' \
  'task    start 2027-01-12, due 2027-01-22, priority 1, categories Apollo,Planning, resources Anna Berger/Projects/RavelinDemo' \
  'Owner Paul Keller/Design/RavelinDemo' 'Assigned to Anna Berger/Projects/RavelinDemo'
expect 'Apollo steering committee' 'task    start 2027-01-19 14:00:00, due 2027-01-19 15:30:00' \
  'Location Orion, 3rd floor' 'Chair Anna Berger/Projects/RavelinDemo'
expect 'Lena Fischer' 'link    notes:///C1257A11002B3C4D//3C000000000000000000000000000001' \
  'Account manager' 'Example Print Ltd'
expect 'Name for the product launch event' 'From Paul Keller/Design/RavelinDemo'
expect 'Test plan for the website' 'From Tom Richter/IT/RavelinDemo'
for line in \
  'first run:     welcome dialog, interface check Check1=OK Check2=OK Check3=OK Check4=OK ' \
  'selected:      Apollo: draft the project plan'; do
  grep -qxF -- "$line" "$output" || fail "the demo's output lacks the line '$line'"
done

# The extracted attachments, byte for byte what the memos carry.
files="$desk/Documents/Projects"
grep -q '^Project Apollo - kick-off agenda' "$files/0A1B2C3D4E5F60718293A4B5C6D7E801/agenda.txt" ||
  fail "agenda.txt was not extracted next to the map"
png=$(od -An -tx1 -N8 "$files/0A1B2C3D4E5F60718293A4B5C6D7E803/layout-draft.png" 2>/dev/null | tr -d ' \n')
[ "$png" = 89504e470d0a1a0a ] || fail "layout-draft.png was not extracted as a PNG"

# The saved map: Document.xml first, valid against the MindManager schema.
map="$desk/Documents/Projects.mmap"
xml="$desk.Document.xml"
if ziptool "$map" stat 0 | grep -q "name: 'Document.xml'" && ziptool "$map" cat 0 >"$xml"; then
  xmllint --noout --schema "$source_dir/platform/mindmanager/tests/data/MindManagerApplication.xsd" \
    "$xml" || fail "the saved map does not validate"
  grep -q 'PlainText="Apollo: draft the project plan"' "$xml" || fail "the saved map lacks the task"
else
  fail "$map is no map with Document.xml first"
fi

# The picture: a JPEG of a size that holds the map's boxes readably.
size=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 2 if data[:3] == b"\xff\xd8\xff" else len(data)
while at + 9 < len(data):
    marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
    if marker in (0xC0, 0xC1, 0xC2):
        height, width = struct.unpack(">HH", data[at + 5:at + 9])
        print(width, height)
        break
    at += 2 + length
' "$desk/Documents/Projects.jpg" 2>/dev/null) || size=""
case "$size" in
  "") fail "the picture is no JPEG" ;;
  *) set -- $size
     { [ "$1" -ge 300 ] && [ "$1" -le 2000 ] && [ "$2" -ge 200 ] && [ "$2" -le 2000 ]; } ||
       fail "the picture is $1 x $2 pixels" ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "demo checked"
