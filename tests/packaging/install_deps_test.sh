#!/bin/sh
# scripts/install-deps.sh: the build set holds what building the programs
# needs and nothing that only the tests, the fuzzers or the benchmarks need;
# the test set holds both. Run against a package database that has nothing
# (or everything) installed, through stand-ins for dpkg-query, id, sudo and
# apt-get, so that the machine's own packages do not count and nothing is
# installed.
# usage: install_deps_test.sh SOURCE_DIR
set -u
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
. "$source_dir/tests/packaging/common.sh"

script=$source_dir/scripts/install-deps.sh
build_needs="cmake ninja-build g++ make libncurses-dev libpng-dev gzip"
test_only="libgtest-dev libgmock-dev libbenchmark-dev tmux chromium fonts-dejavu-core tidy \
mandoc groff-base lintian systemd clang libclang-rt-dev console-data"

# The stand-ins: dpkg-query lists the packages of $installed_db as
# installed, id says root, apt-get and sudo write their arguments to
# $scratch/ran.
stubs=$scratch/stubs
mkdir -p "$stubs"
cat >"$stubs/dpkg-query" <<'STUB'
#!/bin/sh
[ -f "$VANTOREL_INSTALLED_DB" ] || exit 0
while read -r package; do echo "$package ii "; done <"$VANTOREL_INSTALLED_DB"
STUB
cat >"$stubs/id" <<'STUB'
#!/bin/sh
echo 0
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$VANTOREL_RAN"
STUB
cp "$stubs/apt-get" "$stubs/sudo"
sed -i 's/apt-get \$\*/sudo $*/' "$stubs/sudo"
chmod +x "$stubs"/*
# deps ARGUMENTS...: the script with the stand-ins and the database of
# $scratch/db; its output in $scratch/out, its exit code the function's.
deps() {
  PATH="$stubs:$PATH" VANTOREL_INSTALLED_DB=$scratch/db VANTOREL_RAN=$scratch/ran \
    sh "$script" "$@" >"$scratch/out" 2>&1
}
# words FILE: FILE's words, one a line.
words() { tr ' \t' '\n\n' <"$1" | grep -v '^$'; }
# expect_holds WHAT FILE PACKAGE...: each PACKAGE is a word of FILE.
expect_holds() {
  what=$1
  file=$2
  shift 2
  for package in "$@"; do
    words "$file" | grep -qx -- "$package" || fail "$what lacks $package: $(cat "$file")"
  done
}
# expect_lacks WHAT FILE PACKAGE...: no PACKAGE is a word of FILE.
expect_lacks() {
  what=$1
  file=$2
  shift 2
  for package in "$@"; do
    ! words "$file" | grep -qx -- "$package" || fail "$what holds $package: $(cat "$file")"
  done
}

# --list: the sets, whatever is installed.
for arguments in "--build --list" "--list"; do
  # shellcheck disable=SC2086
  deps $arguments || fail "install-deps.sh $arguments failed: $(cat "$scratch/out")"
  # shellcheck disable=SC2086
  expect_holds "the list of '$arguments'" "$scratch/out" $build_needs
  # shellcheck disable=SC2086
  expect_lacks "the list of '$arguments'" "$scratch/out" $test_only
done
deps --test --list || fail "install-deps.sh --test --list failed: $(cat "$scratch/out")"
# shellcheck disable=SC2086
expect_holds "the list of '--test --list'" "$scratch/out" $build_needs $test_only

# Nothing installed: --dry-run names the set as missing and installs nothing.
: >"$scratch/db"
rm -f "$scratch/ran"
deps --build --dry-run || fail "install-deps.sh --build --dry-run failed: $(cat "$scratch/out")"
# shellcheck disable=SC2086
expect_holds "the dry run of the build set" "$scratch/out" $build_needs
# shellcheck disable=SC2086
expect_lacks "the dry run of the build set" "$scratch/out" $test_only
deps --test --dry-run || fail "install-deps.sh --test --dry-run failed: $(cat "$scratch/out")"
# shellcheck disable=SC2086
expect_holds "the dry run of the test set" "$scratch/out" $build_needs $test_only
[ ! -e "$scratch/ran" ] || fail "a dry run ran: $(cat "$scratch/ran")"

# --check: fails while something is missing, and says nothing.
deps --check && fail "install-deps.sh --check with nothing installed succeeded"
[ ! -s "$scratch/out" ] || fail "install-deps.sh --check said: $(cat "$scratch/out")"

# As root, without an option: apt-get installs the build set and no test package.
deps || fail "install-deps.sh as root failed: $(cat "$scratch/out")"
grep '^apt-get install' "$scratch/ran" >"$scratch/installed" 2>/dev/null ||
  fail "install-deps.sh as root installed nothing: $(cat "$scratch/out")"
# shellcheck disable=SC2086
expect_holds "what root installs for the build" "$scratch/installed" $build_needs
# shellcheck disable=SC2086
expect_lacks "what root installs for the build" "$scratch/installed" $test_only

# The build set installed: the build's run and --check say nothing and
# succeed; the test set is still missing.
sh "$script" --build --list >"$scratch/db"
rm -f "$scratch/ran"
deps --build || fail "install-deps.sh with the build set installed failed: $(cat "$scratch/out")"
[ ! -s "$scratch/out" ] || fail "install-deps.sh with the build set installed said: $(cat "$scratch/out")"
[ ! -e "$scratch/ran" ] || fail "install-deps.sh with the build set installed ran: $(cat "$scratch/ran")"
deps --build --check || fail "install-deps.sh --build --check with the build set installed failed"
deps --test --check && fail "install-deps.sh --test --check with only the build set installed succeeded"

# A wrong option: the usage, exit code 2.
deps --tests
status=$?
[ "$status" -eq 2 ] && grep -q '^usage:' "$scratch/out" ||
  fail "install-deps.sh --tests ended with $status: $(cat "$scratch/out")"

# The build set is enough to configure the programs: the `programs` preset,
# which `make` takes without the test set, looks for neither GoogleTest nor
# Google Benchmark.
if command -v cmake >/dev/null 2>&1 && command -v git >/dev/null 2>&1; then
  copy_checkout "$scratch/checkout"
  (cd "$scratch/checkout" && cmake --preset programs -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON) \
    >"$scratch/configure.log" 2>&1 ||
    fail "the programs preset does not configure without the test set: $(tail -n 20 "$scratch/configure.log")"
  grep -q '^VANTOREL_TESTS:BOOL=OFF$' "$scratch/checkout/build/CMakeCache.txt" 2>/dev/null ||
    fail "the programs preset configures the tests"
fi

[ "$failed" -eq 0 ] && echo "the build set holds no test package; the test set holds both"
exit "$failed"
