#!/bin/sh
# Checks that Windows programs are 32-bit PE files that load no DLL beyond
# Windows' own (no MinGW runtime DLL, no outside library):
#   sh tools/windows/check_imports.sh OBJDUMP PROGRAM.exe ...
set -eu

objdump=$1
shift
# Windows' own DLLs a program of ours may load (compared in lower case).
allowed=" advapi32.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll kernel32.dll msvcrt.dll"
allowed="$allowed ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll"
allowed="$allowed ws2_32.dll "

status=0
for program in "$@"; do
  if [ ! -f "$program" ]; then
    echo "$program: missing"
    status=1
    continue
  fi
  if ! headers=$("$objdump" -p "$program" 2>/dev/null) ||
     ! printf '%s\n' "$headers" | grep -q "^Magic.*010b"; then
    echo "$program: not a PE32 (32-bit Windows) program"
    status=1
    continue
  fi
  good=yes
  for dll in $(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case "$allowed" in
      *" $dll "*) ;;
      *)
        echo "$program: loads $dll, which is not part of Windows"
        good=no
        ;;
    esac
  done
  if [ $good = yes ]; then
    echo "$(basename "$program"): PE32, Windows' own DLLs only"
  else
    status=1
  fi
done
exit $status
