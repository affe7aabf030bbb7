#!/bin/sh
# A short run of every fuzz target of a fuzz build: each gets a few seconds
# from its seed corpus (the fuzz/corpus folder beside its source, when there
# is one) in a scratch copy, so the tree's corpus is never written. A crash,
# a leak or a timeout fails the run and leaves the input that caused it.
#
#   fuzz_smoke.sh BUILD_DIR [SECONDS]
set -eu
build=$(cd "${1:?usage: fuzz_smoke.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-3}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rv-fuzz-smoke-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

targets=$(find "$build" -type f -name '*_fuzz' -perm -u+x | sort)
if [ -z "$targets" ]; then
  echo "fuzz smoke: no fuzz targets in $build" >&2
  exit 1
fi
failed=0
for target in $targets; do
  name=$(basename "$target")
  # The seeds sit in the corpus folder beside the target's source file
  # (fuzz/NAME.cpp), wherever the target is built.
  source=$(find "$source_dir" -path "$source_dir/build" -prune -o -path "*/fuzz/$name.cpp" -print |
    head -n 1)
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  if [ -n "$source" ] && [ -d "$(dirname "$source")/corpus" ]; then
    cp -R "$(dirname "$source")/corpus/." "$corpus/"
  fi
  log="$scratch/$name.log"
  if (cd "$scratch" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$corpus") >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz smoke: $name: ${runs:-?} runs in ${seconds} s, clean"
  else
    echo "fuzz smoke: $name FAILED" >&2
    tail -n 40 "$log" >&2
    mkdir -p "$build/fuzz-failures"
    cp "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$build/fuzz-failures/" 2>/dev/null || true
    failed=1
  fi
done
exit $failed
