#!/bin/sh
# `make install` into a temporary DESTDIR: every file lands below it and
# nowhere else, and the installed programs work from another directory.
# usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -u
[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR VERSION" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
version=$3
. "$source_dir/tests/packaging/common.sh"

destdir=$scratch/root
prefix=/usr/local
if ! DESTDIR=$destdir cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  fail "cmake --install failed"
  exit 1
fi
installed=$destdir$prefix

# What is installed: each program the build has with its manual page, the
# page of the files, the copyright file and the examples.
programs=$(echo $(built_programs "$build_dir"))
for program in $programs; do
  expect_file "$installed" "bin/$program" "share/man/man1/$program.1.gz"
done
expect_file "$installed" share/man/man5/vantorel.5.gz share/doc/vantorel/copyright \
  share/doc/vantorel/examples/vantorun@.service share/doc/vantorel/examples/vantorun@.timer \
  share/doc/vantorel/examples/001.conf
if [ -e "$build_dir/VANTOSET.HLP" ]; then
  expect_file "$installed" share/vantorel/VANTOSET.HLP
fi

# Nothing outside DESTDIR and PREFIX.
outside=$(cd "$destdir" && find . ! -type d | grep -v "^\.$prefix/")
[ -z "$outside" ] || fail "installed outside $prefix: $outside"

# The installed manual pages are the pages of the source, compressed.
for page in $(cd "$installed/share/man" && find . -name '*.gz' | sed 's|^\./||'); do
  name=$(basename "$page" .gz)
  gzip -dc "$installed/share/man/$page" | cmp -s - "$source_dir/man/$name" ||
    fail "share/man/$page is not man/$name"
done

# The installed vantorun and vantoview, run on the demo BBS from a directory
# of their own, write what the built ones write.
expect_runs_as_built installed "$installed/bin"
# Every installed program reports the project's version.
for program in $programs; do
  said=$("$installed/bin/$program" --version 2>&1)
  [ "$said" = "$program (Vantorel) $version" ] ||
    fail "$program --version says '$said', not '$program (Vantorel) $version'"
done

# The installed vantoset, run in a directory without a help file, finds the
# help installed with it: F1 at the node prompt opens the help window on it.
# The built one, which belongs to no installation, does not find it there.
if [ -x "$installed/bin/vantoset" ] && [ -e "$installed/share/vantorel/VANTOSET.HLP" ]; then
  expect_help_found "$installed/bin/vantoset"
  help_on_f1 "$build_dir/vantoset" "Help file not found:  VANTOSET.HLP"
fi

[ "$failed" -eq 0 ] && echo "installed and ran: $programs"
exit "$failed"
