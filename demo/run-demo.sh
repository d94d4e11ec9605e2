#!/bin/sh
# Runs the lister on the sample BBS of demo/ and shows the bulletin it wrote.
# usage: run-demo.sh BUILD_DIR
#
# The tree is copied to BUILD_DIR/demo, so demo/ itself never changes. Drive
# C: is mapped to BUILD_DIR/demo/C, where the record's C:\WC30 paths lead.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
[ -x "$build/vantorun" ] || { echo "no vantorun in $build: build it first" >&2; exit 1; }

tree=$build/demo
rm -rf "$tree"
mkdir -p "$tree"
cp "$here/VANTOSET.001" "$tree/"
cp -R "$here/C" "$tree/"
# The editor's help, so that vantoset run in the tree has its F1 help.
[ ! -f "$build/VANTOSET.HLP" ] || cp "$build/VANTOSET.HLP" "$tree/"

echo "== vantorun 001 F   (in $tree, C: = $tree/C)"
status=0
(cd "$tree" && VANTOREL_DRIVE_C="$tree/C" "$build/vantorun" 001 F </dev/null) || status=$?
echo "== exit code $status"
[ "$status" -eq 0 ] || exit "$status"

bulletin=$tree/C/WC30/DISP/HELLO9.BBS
echo "== C:\\WC30\\DISP\\HELLO9.BBS ($(wc -c <"$bulletin") bytes, code page 437 shown as UTF-8;"
echo "   the @xx@ codes are Wildcat's colours, @CLS@ clears the caller's screen)"
tr -d '\r' <"$bulletin" | iconv -f CP437 -t UTF-8
