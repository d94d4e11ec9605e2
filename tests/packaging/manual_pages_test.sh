#!/bin/sh
# The manual pages pass mandoc's lint and groff's warnings without a single
# message, fit a terminal of 80 columns (examples are not filled, so a long
# one would run off the edge), name the project's version, and every
# Vantorel page they refer to exists.
# usage: manual_pages_test.sh MAN_DIR VERSION
set -u
[ $# -eq 2 ] || { echo "usage: $0 MAN_DIR VERSION" >&2; exit 2; }
dir=$1
version=$2

for tool in mandoc groff; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: scripts/install-deps.sh installs it"
    exit 1
  fi
done

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

pages=$(ls "$dir"/*.[1-9] 2>/dev/null)
[ -n "$pages" ] || fail "no manual pages in $dir"
for page in $pages; do
  name=$(basename "$page")
  out=$(mandoc -T lint "$page" 2>&1)
  status=$?
  [ "$status" -eq 0 ] && [ -z "$out" ] || fail "mandoc -T lint $name (exit $status):
$out"
  for device in "" -Tutf8; do
    out=$(groff -man -ww -z $device "$page" 2>&1)
    [ -z "$out" ] || fail "groff -man -ww -z $device $name:
$out"
  done
  width=$(groff -man -Tutf8 -P-cbou -rLL=78n "$page" 2>/dev/null | LC_ALL=C.UTF-8 wc -L)
  [ "$width" -le 78 ] || fail "$name: a line $width columns wide, shown at 78 columns:
$(groff -man -Tutf8 -P-cbou -rLL=78n "$page" 2>/dev/null | LC_ALL=C.UTF-8 grep -E '^.{79,}')"
  head -n 1 "$page" | grep -q "\"Vantorel $version\"" ||
    fail "$name: its .TH line does not name Vantorel $version: $(head -n 1 "$page")"
  # Every .BR vantoxxx (n) reference has its page.
  for ref in $(sed -n 's/^\.BR \(vanto[a-z]*\) (\([1-9]\)).*/\1.\2/p' "$page" | sort -u); do
    [ -e "$dir/$ref" ] || fail "$name refers to $ref, which is not in $dir"
  done
done

[ "$failed" -eq 0 ] && echo "manual pages clean: $(echo $pages | wc -w) pages"
exit "$failed"
