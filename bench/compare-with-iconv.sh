#!/bin/sh
# Whole-process comparison: vantoview --utf8, --ansi and --html on two 10 MiB
# display files (a bulletin, ANSI art of many colours) against iconv -f CP437
# -t UTF-8 on the same files, with medians and
# ratios; with --pager-memory, the pager's peak memory on a 100 MiB bulletin
# (--compare VANTOVIEW: the same for another build).
# usage: compare-with-iconv.sh BUILD_DIR [--pager-memory [--compare VANTOVIEW]]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
for program in vantorun vantoview; do
  [ -x "$1/$program" ] || { echo "no $program in $1: build it first" >&2; exit 1; }
done
exec python3 "$here/compare-with-iconv.py" "$@"
