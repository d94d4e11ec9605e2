#!/bin/sh
# Runs the lister on the sample BBS of demo/ and shows the bulletin it wrote
# with vantoview, as callers see it (in a terminal: paged; otherwise as ANSI
# text), after writing it as a web page beside it.
# usage: run-demo.sh BUILD_DIR
#
# The tree is copied to BUILD_DIR/demo, so demo/ itself never changes. Drive
# C: is mapped to BUILD_DIR/demo/C, where the record's C:\WC30 paths lead.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
for program in vantorun vantoview; do
  [ -x "$build/$program" ] || { echo "no $program in $build: build it first" >&2; exit 1; }
done

tree=$build/demo
rm -rf "$tree"
mkdir -p "$tree"
cp "$here/VANTOSET.001" "$tree/"
cp -R "$here/C" "$tree/"
# The editor's help, so that vantoset run in the tree has its F1 help.
[ ! -f "$build/VANTOSET.HLP" ] || cp "$build/VANTOSET.HLP" "$tree/"

# In a terminal the lister shows its screens, with both pauses (a key ends
# each one early, Alt-X asks whether to quit); elsewhere it runs without them.
status=0
if [ -t 0 ] && [ -t 1 ]; then
  echo "== vantorun 001   (in $tree, C: = $tree/C)"
  (cd "$tree" && VANTOREL_DRIVE_C="$tree/C" "$build/vantorun" 001) || status=$?
else
  echo "== vantorun 001 F   (in $tree, C: = $tree/C)"
  (cd "$tree" && VANTOREL_DRIVE_C="$tree/C" "$build/vantorun" 001 F </dev/null) || status=$?
fi
echo "== exit code $status"
[ "$status" -eq 0 ] || exit "$status"

bulletin=$tree/C/WC30/DISP/HELLO9.BBS
page=$tree/C/WC30/DISP/HELLO9.html
"$build/vantoview" --html "$bulletin" >"$page"
echo "== C:\\WC30\\DISP\\HELLO9.BBS: $(wc -c <"$bulletin") bytes; as a web page: $page"
if [ -t 1 ]; then
  echo "== vantoview HELLO9.BBS   (as callers see it: Space next page, b back, q quit)"
else
  echo "== vantoview HELLO9.BBS   (as callers see it, in ANSI colours)"
fi
exec "$build/vantoview" "$bulletin"
