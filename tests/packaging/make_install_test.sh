#!/bin/sh
# `make && sudo make install` on a clean checkout: `make`, run by a user of
# its own (made for the test when it runs as root, else the caller), builds
# all that `make install` installs; `make install`, run by the caller,
# installs, stripped, what `cmake --install` would and neither creates nor
# changes anything in build/, so that the user's `make clean` then works;
# `make uninstall` removes it again. Without
# a file it needs, `make install` names it, says to run make first and
# installs nothing.
# usage: make_install_test.sh SOURCE_DIR
set -u
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
. "$source_dir/tests/packaging/common.sh"

checkout=$scratch/checkout
copy_checkout "$checkout"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

builder=""
if [ "$(id -u)" -eq 0 ]; then
  command -v useradd >/dev/null 2>&1 && command -v userdel >/dev/null 2>&1 ||
    skip "useradd is not installed"
  command -v runuser >/dev/null 2>&1 || skip "runuser is not installed"
  builder=vantorel-build-$$
  useradd --system --no-create-home --home-dir "$checkout" --shell /bin/sh "$builder" ||
    { fail "useradd $builder failed"; exit 1; }
  trap 'pane_stop; userdel "$builder" 2>/dev/null; rm -rf "$scratch"' EXIT INT TERM
  chmod 755 "$scratch"
  chown -R "$builder" "$checkout"
  runuser -u "$builder" -- test -w "$checkout" ||
    skip "$builder cannot reach $checkout (set TMPDIR to a directory all users can enter)"
fi
# as_builder COMMAND: COMMAND run by the user who builds, in the checkout.
as_builder() {
  if [ -n "$builder" ]; then
    (cd "$checkout" && runuser -u "$builder" -- env HOME="$checkout" sh -c "$1")
  else
    (cd "$checkout" && sh -c "$1")
  fi
}
# make_install DESTDIR: `make install` into DESTDIR by the caller; its output
# goes to DESTDIR.log.
make_install() { make -C "$checkout" install PREFIX=/usr/local DESTDIR="$1" >"$1.log" 2>&1; }
# The files below build/, with their owners and sizes.
listing() { (cd "$checkout" && find build -printf '%u %s %p\n' | sort); }

if ! as_builder "make JOBS=$jobs" >"$scratch/build.log" 2>&1; then
  tail -n 40 "$scratch/build.log"
  fail "make failed"
  exit 1
fi
touch "$scratch/stamp"
listing >"$scratch/built"

make_install "$scratch/root" || fail "make install failed: $(cat "$scratch/root.log")"
expect_file "$scratch/root/usr/local" bin/vantorun bin/vantoset bin/vantoview \
  share/man/man1/vantorun.1.gz share/man/man5/vantorel.5.gz share/vantorel/VANTOSET.HLP
changed=$(cd "$checkout" && find build -newer "$scratch/stamp")
[ -z "$changed" ] || fail "make install created or changed in build/: $changed"
listing | cmp -s - "$scratch/built" ||
  fail "make install changed build/: $(listing | diff "$scratch/built" -)"

for program in vantorun vantoset vantoview; do
  expect_stripped installed "$scratch/root/usr/local/bin/$program"
  expect_hardened installed "$scratch/root/usr/local/bin/$program"
done

# The same files as cmake --install, which installs by every install rule,
# and the list of them for make uninstall.
mkdir "$scratch/by-cmake"
[ -z "$builder" ] || chown "$builder" "$scratch/by-cmake"
as_builder "DESTDIR='$scratch/by-cmake' cmake --install build --prefix /usr/local" \
  >"$scratch/by-cmake.log" 2>&1 || fail "cmake --install failed: $(cat "$scratch/by-cmake.log")"
installed() { (cd "$1" && find . | sort); }
manifest=share/vantorel/install-manifest
installed "$scratch/root" | grep -vx "./usr/local/$manifest" >"$scratch/root.files"
installed "$scratch/by-cmake" >"$scratch/by-cmake.files"
cmp -s "$scratch/root.files" "$scratch/by-cmake.files" ||
  fail "make install and cmake --install differ: $(diff "$scratch/root.files" "$scratch/by-cmake.files")"
(cd "$scratch/root/usr/local" && find . ! -type d | sed 's|^\./||' | sort) >"$scratch/root.installed"
grep -v '/$' "$scratch/root/usr/local/$manifest" | sort | cmp -s - "$scratch/root.installed" ||
  fail "the install manifest lists other files than make install installed: $(cat "$scratch/root/usr/local/$manifest")"

# make uninstall removes every file make install put there and the
# project's own directories, and leaves the directories others share.
(cd "$scratch" && cp -R root reinstalled)
make -C "$checkout" uninstall PREFIX=/usr/local DESTDIR="$scratch/root" >"$scratch/uninstall.log" 2>&1 ||
  fail "make uninstall failed: $(cat "$scratch/uninstall.log")"
left=$(cd "$scratch/root" && find . ! -type d)
[ -z "$left" ] || fail "make uninstall left files: $left"
left=$(cd "$scratch/root" && find . -name 'vantorel*')
[ -z "$left" ] || fail "make uninstall left the project's directories: $left"
expect_file "$scratch/root/usr/local" bin share/man/man1 share/man/man5 share/doc
# A file of the sysop's in an installed directory stays, and so does the directory.
echo "own notes" >"$scratch/reinstalled/usr/local/share/doc/vantorel/NOTES"
make -C "$checkout" uninstall PREFIX=/usr/local DESTDIR="$scratch/reinstalled" >"$scratch/uninstall.log" 2>&1 ||
  fail "make uninstall beside a file of the sysop's failed: $(cat "$scratch/uninstall.log")"
left=$(cd "$scratch/reinstalled" && find . ! -type d)
[ "$left" = ./usr/local/share/doc/vantorel/NOTES ] || fail "make uninstall beside a file of the sysop's left: $left"
# Nothing installed: make uninstall says so and fails.
if make -C "$checkout" uninstall PREFIX=/usr/local DESTDIR="$scratch/root" >"$scratch/uninstall.log" 2>&1; then
  fail "make uninstall with nothing installed succeeded"
else
  grep -q "make install put nothing there" "$scratch/uninstall.log" ||
    fail "make uninstall with nothing installed said: $(cat "$scratch/uninstall.log")"
fi

# A built file gone: make install names it and installs nothing.
missing=build/packaging/man/vantoview.1.gz
as_builder "rm $missing"
if make_install "$scratch/without-page"; then
  fail "make install without $missing succeeded"
else
  grep -q "$missing.*run 'make' first" "$scratch/without-page.log" ||
    fail "make install without $missing said: $(cat "$scratch/without-page.log")"
fi
[ ! -e "$scratch/without-page" ] || fail "make install without $missing installed: $(installed "$scratch/without-page")"

# The builder's make clean removes build/; make install then says to run
# make first, and builds nothing either.
as_builder "make clean" >"$scratch/clean.log" 2>&1 || fail "make clean failed: $(cat "$scratch/clean.log")"
[ ! -e "$checkout/build" ] || fail "make clean left build/"
if make_install "$scratch/unbuilt"; then
  fail "make install without a build succeeded"
else
  grep -q "run 'make' first" "$scratch/unbuilt.log" ||
    fail "make install without a build said: $(cat "$scratch/unbuilt.log")"
fi
[ ! -e "$checkout/build" ] || fail "make install without a build made build/: $(listing)"
[ ! -e "$scratch/unbuilt" ] || fail "make install without a build installed: $(installed "$scratch/unbuilt")"

[ "$failed" -eq 0 ] && echo "make${builder:+ by $builder}, then make install by $(id -un): build/ untouched"
exit "$failed"
