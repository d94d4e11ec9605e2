#!/bin/sh
# Runs every libFuzzer target of a build for a bounded time each.
# usage: run-fuzzers.sh BUILD_DIR SECONDS
set -eu
build_dir=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
found=0
for target in "$build_dir"/tests/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  corpus="$build_dir/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="$here/seeds/$name"
  echo "== $name for ${seconds}s"
  if [ -d "$seeds" ]; then
    "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$corpus" "$seeds"
  else
    "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$corpus"
  fi
done
[ "$found" -eq 1 ] || echo "no fuzz targets built"
