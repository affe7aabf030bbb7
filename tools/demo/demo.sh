#!/bin/sh
# The main job on the example desktop, as a person would do it.
#
# Anna Berger of Ravelin Demo AG keeps Project Apollo in a MindManager map
# and her mail in Lotus Notes. She selects a topic in the map, selects
# documents in Notes and clicks the Ravelin icon in the Notes toolbar: each
# document becomes a subtopic with its title, task data, a summary as notes,
# its attachments and a link back to Notes.
#
# usage: tools/demo/demo.sh [--build DIR] [--desktop DIR]
#   --build DIR     the build with bin/ and tools/rvdesk/ (default build/release)
#   --desktop DIR   the desktop to make (default build/demo-desktop); a folder
#                   that is there already is wiped first, but only when it is
#                   a desktop made before (or empty)
set -eu

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build="$source_dir/build/release"
desk="$source_dir/build/demo-desktop"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=${2:?--build needs a folder}; shift 2 ;;
    --desktop) desk=${2:?--desktop needs a folder}; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "demo: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done

if [ ! -d "$build" ]; then
  echo "demo: there is no build in $build (make demo builds one)" >&2
  exit 1
fi
build=$(cd "$build" && pwd)
rvdesk="$build/tools/rvdesk/rvdesk"
ravelin="$build/bin/Ravelin31"
for program in "$rvdesk" "$ravelin" "$build/bin/Glyphset"; do
  if [ ! -x "$program" ]; then
    echo "demo: $program is not built (make demo builds it)" >&2
    exit 1
  fi
done

# Wipe only what a demo made: a folder with other content stays untouched.
if [ -e "$desk" ]; then
  if [ -n "$(ls -A "$desk")" ] && [ ! -f "$desk/journal.jsonl" ]; then
    echo "demo: $desk holds something that is no desktop; not wiping it" >&2
    exit 1
  fi
  rm -rf "$desk"
fi
mkdir -p "$desk"
desk=$(cd "$desk" && pwd)

start_ns=$(date +%s%N)
export RAVELIN_DESKTOP="$desk" RAVELIN_UI=headless RV_SOURCE_DIR="$source_dir"
export RAVELIN_UI_SCRIPT="$desk/demo-answers.jsonl"
unset RAVELIN_SECRET_KEY_FILE TEMP 2>/dev/null || true
# Anna works in Berlin (a POSIX zone rule: no time zone data needed).
export TZ="CET-1CEST,M3.5.0,M10.5.0/3"
# Ours and nobody else's: the secret key of the password dialog.
export XDG_CONFIG_HOME="$desk/.config"

step() { printf '\n== %s\n' "$*"; }
quietly() {
  if ! out=$("$@" 2>&1); then
    printf '%s\n' "$out" >&2
    echo "demo: '$*' failed" >&2
    exit 1
  fi
}
run_ravelin() {
  # Exit code 1: the run reported an error (its message is on stderr, as
  # every dialog of a headless run, and in the journal).
  if ! "$ravelin"; then
    echo "demo: Ravelin31 reported an error; the journal says:" >&2
    grep '"event":"msgbox"' "$desk/journal.jsonl" >&2 || true
    exit 1
  fi
}
imported() {
  "$rvdesk" mm outline --topic "$1" --notes-lines 0 | grep -c '\[from Notes\]' || true
}

step "A fresh desktop from examples/demo, with the installation"
quietly "$rvdesk" init --example demo
quietly "$rvdesk" install
echo "desktop:       $desk"
printf '%s\n' 'Notes user:    Anna Berger/Projects/RavelinDemo (mail: mail\aberger.nsf)'
echo "MindManager:   Projects.mmap open ($desk/Documents/Projects.mmap)"

# The answers a person gives on the first run: the welcome dialog's OK (the
# interface check runs automatically) and Yes, the inbox is shown.
cat >"$RAVELIN_UI_SCRIPT" <<'EOF'
{"form": "dlgNotesTest", "actions": [{"choose": "rbCheck(0)"}, {"click": "cmdOK"}]}
{"msgbox": "yes", "match": "inbox"}
EOF

step "Import 1: five documents of the inbox onto 'Planning'"
quietly "$rvdesk" mm select "Project Apollo/Planning"
# Two memos with attachments, a reply, a task and an appointment; two other
# memos of the inbox stay unselected.
quietly "$rvdesk" notes select 'mail\aberger.nsf' '($Inbox)' \
  0A1B2C3D4E5F60718293A4B5C6D7E801 0A1B2C3D4E5F60718293A4B5C6D7E802 \
  0A1B2C3D4E5F60718293A4B5C6D7E803 0A1B2C3D4E5F60718293A4B5C6D7E804 \
  0A1B2C3D4E5F60718293A4B5C6D7E805
quietly "$rvdesk" journal --clear
run_ravelin
# The first run shows the welcome dialog, runs the interface check and
# starts the icon installer, which runs on its own: wait for it.
echo "first run:     welcome dialog, interface check" \
  "$(for n in 1 2 3 4; do printf 'Check%s=%s ' "$n" \
    "$("$rvdesk" reg get HKCU 'Software\Ravelin3\Settings' "Check$n" 2>/dev/null || echo '?')"; done)"
pid=$(sed -n 's/.*"event":"process_started".*"pid":\([0-9]*\).*/\1/p' "$desk/journal.jsonl" | head -n 1)
if [ -n "$pid" ]; then
  # Not our child: it has ended when it is gone or a zombie nobody reaped yet.
  running() {
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ]
  }
  i=0
  while running "$pid" && [ "$i" -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
  echo "icon installer: Glyphset /SILENT put" \
    "$(grep -c 'label="RV' "$desk/notes/data/bookmark.nsf") Ravelin entries into the Notes toolbar"
fi
count=$(imported "Project Apollo/Planning")
echo "new topics:    $count under Planning"
if [ "$count" -ne 5 ]; then
  echo "demo: expected 5 new topics under Planning; the journal says:" >&2
  cat "$desk/journal.jsonl" >&2
  exit 1
fi

# The selection spans one view, so the contact comes from the address book
# in a second click, as a person would do it: Team selected in the map, the
# contact selected in the address book's Contacts view.
step "Import 2: a contact of the address book onto 'Team'"
quietly "$rvdesk" mm select "Project Apollo/Team"
quietly "$rvdesk" notes select names.nsf 'Contacts' 3C000000000000000000000000000001
run_ravelin
echo "new topics:    $(imported "Project Apollo/Team") under Team"

step "Import 3: two topics of the discussion database onto 'Discussion'"
quietly "$rvdesk" mm select "Project Apollo/Discussion"
quietly "$rvdesk" notes select apollo.nsf 'By Category' \
  6B000000000000000000000000000001 6B000000000000000000000000000003
run_ravelin
echo "new topics:    $(imported "Project Apollo/Discussion") under Discussion"

# A link in a Notes document back to the map: Notes-side code sets three
# variables and starts Ravelin31, which opens the map and selects the topic.
step "Back-link: from Notes to the topic of the task"
task=$("$rvdesk" --json mm show |
  awk -F'"' '/^ *"id": /{id=$4} /^ *"title": "Apollo: draft the project plan"/{print id; exit}')
quietly "$rvdesk" notes env set RVCommand MMAPP
quietly "$rvdesk" notes env set RVMap "$desk/Documents/Projects.mmap"
quietly "$rvdesk" notes env set RVTopic "$task"
run_ravelin
show=$("$rvdesk" --json mm show)
selected=$(printf '%s\n' "$show" | awk -F'"' '/^  "selection"/{getline; print $2; exit}')
echo "selected:      $(printf '%s\n' "$show" |
  awk -F'"' -v want="$selected" '/^ *"id": /{id=$4} /^ *"title": /{if (id == want) {print $4; exit}}')"

step "The map"
"$rvdesk" mm outline --notes-lines 6

picture="$desk/Documents/Projects.jpg"
quietly "$rvdesk" mm picture "$picture"
quietly "$rvdesk" mm save
end_ns=$(date +%s%N)

step "Where things are"
echo "map (saved):   $desk/Documents/Projects.mmap"
echo "picture:       $picture"
echo "attachments:   $desk/Documents/Projects/<document ID>/"
echo "journal:       $desk/journal.jsonl (what the programs showed and did)"
echo "look further:  RAVELIN_DESKTOP=$desk $rvdesk mm show"
printf 'took:          %d ms\n' $(((end_ns - start_ns) / 1000000))
