#!/bin/sh
# Whole-process comparison: vantoview --png against ansilove on ANSI art (a
# realistic file of 300 KiB, a large one of 10 MiB of repeated screens with a
# colour change every few characters), with medians and the ratio, and the
# peak memory of --png on 1 MiB and 10 MiB of art.
# usage: compare-with-ansilove.sh BUILD_DIR [--runs N] [--mib 10]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
[ -x "$1/vantoview" ] || { echo "no vantoview in $1: build it first" >&2; exit 1; }
exec python3 "$here/compare-with-ansilove.py" "$@"
