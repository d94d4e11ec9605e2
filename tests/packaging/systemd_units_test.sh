#!/bin/sh
# The example systemd units, installed as a sysop would install them, pass
# `systemd-analyze verify` without a message, and the service's sandbox
# rates as exposed 2.0 or less: in a root of their own that holds this
# build's installation, so that the vantorun they start is found where
# systemd looks for it.
# usage: systemd_units_test.sh BUILD_DIR SOURCE_DIR
set -u
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
. "$source_dir/tests/packaging/common.sh"

command -v systemd-analyze >/dev/null 2>&1 || skip "systemd-analyze is not installed (package systemd)"
system_units=""
for dir in /usr/lib/systemd/system /lib/systemd/system; do
  [ -e "$dir/sysinit.target" ] && { system_units=$dir; break; }
done
[ -n "$system_units" ] || skip "this machine has no systemd units to verify against"

root=$scratch/root
DESTDIR=$root cmake --install "$build_dir" --prefix /usr/local >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install failed"; exit 1; }
examples=$root/usr/local/share/doc/vantorel/examples
mkdir -p "$root/usr/lib/systemd" "$root/etc/systemd/system" "$root/etc/vantorel"
cp -R "$system_units" "$root/usr/lib/systemd/system"
cp "$examples/vantorun@.service" "$examples/vantorun@.timer" "$root/etc/systemd/system/"
cp "$examples/001.conf" "$root/etc/vantorel/001.conf"

out=$(systemd-analyze verify --root="$root" --man=no vantorun@001.service vantorun@001.timer 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "systemd-analyze verify (exit $status):
$out"

# The service's sandbox: an exposure of at most 2.0 out of 10 by the
# systemd-analyze security score (its threshold counts in tenths).
if systemd-analyze security --help 2>/dev/null | grep -q -- '--offline'; then
  out=$(systemd-analyze security --offline=yes --root="$root" --threshold=20 --no-pager \
        vantorun@001.service 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "systemd-analyze security rates vantorun@001.service above 2.0 (exit $status):
$out"
else
  echo "systemd-analyze security --offline is not in this systemd: the exposure is not rated"
fi

# The pages the units name in Documentation= are installed.
for page in $(sed -n 's/^Documentation=//p' "$examples"/vantorun@.* | tr ' ' '\n' |
              sed -n 's/^man:\(.*\)(\([1-9]\))$/\1.\2/p' | sort -u); do
  section=${page##*.}
  expect_file "$root/usr/local/share/man" "man$section/$page.gz"
done

# The settings file sets only the drive map (drive letters or the DOSBox
# configuration), in the form systemd reads.
grep -v '^#' "$examples/001.conf" | grep -v '^VANTOREL_DRIVE_[A-Z]=/' |
  grep -v '^VANTOREL_DOSBOX_CONF=/' | grep -q . &&
  fail "001.conf sets more than the drive map: $(grep -v '^#' "$examples/001.conf")"

[ "$failed" -eq 0 ] && echo "vantorun@001.service and vantorun@001.timer verified"
exit "$failed"
