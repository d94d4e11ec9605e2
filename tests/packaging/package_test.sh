#!/bin/sh
# The Debian package, as `make package` builds it from a clean checkout: the
# files git tracks, as they stand, copied without any build directory or
# untracked file. Its file list holds the programs, the help, the manual
# pages and the examples; its control data the version and the libraries;
# lintian finds nothing to say of it; unpacked into a root of its own, its
# programs are hardened and stripped and its vantorun runs the demo BBS.
# usage: package_test.sh SOURCE_DIR BUILD_DIR VERSION
set -u
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR VERSION" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
version=$3
. "$source_dir/tests/packaging/common.sh"

command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is not installed"
checkout=$scratch/checkout
copy_checkout "$checkout"

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
if ! (cd "$checkout" && cmake --preset package && cmake --build --preset package -j "$jobs" --target package) \
    >"$scratch/build.log" 2>&1; then
  tail -n 40 "$scratch/build.log"
  fail "make package failed"
  exit 1
fi
package_build=$checkout/build-package
set -- "$package_build"/packages/vantorel_"$version"-1_*.deb
[ $# -eq 1 ] && [ -e "$1" ] || { fail "no single vantorel_$version-1 package: $*"; exit 1; }
deb=$1
echo "built $(basename "$deb")"

# The file list.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$scratch/files"
expect_listed() {
  for path in "$@"; do
    grep -qx "$path" "$scratch/files" || fail "the package does not hold $path"
  done
}
programs=$(echo $(built_programs "$package_build"))
for program in $programs; do
  expect_listed "/usr/bin/$program" "/usr/share/man/man1/$program.1.gz"
done
expect_listed /usr/bin/vantorun /usr/share/man/man5/vantorel.5.gz /usr/share/doc/vantorel/copyright \
  /usr/share/doc/vantorel/examples/vantorun@.service /usr/share/doc/vantorel/examples/vantorun@.timer \
  /usr/share/doc/vantorel/examples/001.conf
[ -e "$package_build/VANTOSET.HLP" ] && expect_listed /usr/share/vantorel/VANTOSET.HLP
outside=$(grep -v '^/usr/' "$scratch/files" | grep -v '^/$')
[ -z "$outside" ] || fail "the package holds files outside /usr: $outside"

# The control data: the project's version, and the packages of the libraries
# the programs link (ncursesw and tinfo for the screens, the C and C++
# runtimes).
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vantorel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version), not $version-1"
depends=$(field Depends)
# Each library a packaged program needs comes from a package named there.
for program in $programs; do
  for soname in $(readelf -d "$package_build/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    owner=$(dpkg -S "*/$soname" 2>/dev/null | sed -n '1s/[:,].*//p')
    [ -n "$owner" ] || { fail "no package holds $soname, which $program needs"; continue; }
    echo "$depends" | tr ',' '\n' | grep -q "^ *$owner\( \|$\)" ||
      fail "$program needs $soname of $owner, which Depends lacks: $depends"
  done
done
echo "Depends: $depends"

# lintian, pedantic and with its notes: nothing to say but what the
# package's own overrides answer, and every override used. Without lintian
# the rest is still checked and the test then says it skipped lintian.
lintian_missing=""
if command -v lintian >/dev/null 2>&1; then
  lintian --pedantic --display-info --display-experimental "$deb" >"$scratch/lintian" 2>"$scratch/lintian.err"
  status=$?
  [ "$status" -eq 0 ] && [ ! -s "$scratch/lintian" ] ||
    fail "lintian (exit code $status) says: $(cat "$scratch/lintian" "$scratch/lintian.err")"
  lintian --pedantic --display-info --show-overrides "$deb" 2>/dev/null | grep '^O: ' >"$scratch/overrides"
  grep -q '^O: vantorel: spelling-error-in-binary occured occurred \[usr/bin/vantoset\]$' "$scratch/overrides" ||
    fail "lintian overrode no misspelling in vantoset's fixed message: $(cat "$scratch/overrides")"
else
  lintian_missing="lintian is not installed (sh scripts/install-deps.sh --test installs it)"
fi

# Unpacked into a root of its own, its vantorun runs the demo and writes the
# bulletin the suite's own build writes.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
expect_runs_as_built packaged "$root/usr/bin"
for program in $programs; do
  expect_hardened packaged "$root/usr/bin/$program"
  expect_stripped packaged "$root/usr/bin/$program"
  readelf -S -W "$root/usr/bin/$program" | grep -q ' \.comment ' && fail "the packaged $program has a .comment section"
done
# Its vantoset finds the help the package holds.
if [ -x "$root/usr/bin/vantoset" ] && [ -e "$root/usr/share/vantorel/VANTOSET.HLP" ]; then
  expect_help_found "$root/usr/bin/vantoset"
fi
for program in $programs; do
  said=$("$root/usr/bin/$program" --version 2>&1)
  [ "$said" = "$program (Vantorel) $version" ] || fail "the packaged $program --version says '$said'"
done

[ "$failed" -eq 0 ] && echo "the package holds and runs: $programs"
[ "$failed" -eq 0 ] && [ -n "$lintian_missing" ] && skip "$lintian_missing; the other checks passed"
exit "$failed"
