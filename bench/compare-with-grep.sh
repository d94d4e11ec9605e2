#!/bin/sh
# Whole-process comparison: vantorun on generated logs (realistic ones of
# 1,000,000 and 4,000,000 lines, a dense one of 1,000,000) against grep -c and
# wc -l on the same files, with medians, ratios and peak memory.
# usage: compare-with-grep.sh BUILD_DIR [--baseline BINARY] [--logs KIND:LINES,...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
[ -x "$1/vantorun" ] || { echo "no vantorun in $1: build it first" >&2; exit 1; }
exec python3 "$here/compare-with-grep.py" "$@"
