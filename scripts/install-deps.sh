#!/bin/sh
# Makes sure the tools and libraries Vantorel needs are there.
#
#   sh scripts/install-deps.sh [--build | --test] [--list | --dry-run | --check]
#
# --build (the default) is what building, installing and packaging the
# programs needs: `make`, `make demo`, `make install` and `make package` ask
# for it. --test adds what the tests, the fuzzers and the benchmarks need:
# `make test`, `make sanitize`, `make fuzz`, `make bench` and .ci/run.
#
# On Debian (and its derivatives) it installs what is missing, as root or
# through sudo when sudo needs no password; it never asks for one. When it
# cannot install, it names the packages and the command that installs them,
# and fails. When nothing is missing it says nothing and asks the package
# database once. Elsewhere it looks for the tools themselves and warns about
# any it cannot find; the build then says what it lacks.
#
# --list prints the set's Debian packages, one a line, and --dry-run the
# missing ones and the command that would install them; neither installs
# anything. --check installs and prints nothing: its exit code is 0 when
# nothing of the set is missing, 1 otherwise.
set -eu

BUILD_PACKAGES="cmake ninja-build g++ make libncurses-dev libpng-dev gzip dpkg-dev file"
# The tests' tools: tmux drives the programs in a terminal, chromium, libpng,
# fonts-dejavu-core and tidy check the viewer's web pages, ansilove draws
# ANSI art as a reference, mandoc and groff the manual pages, systemd
# (systemd-analyze) the units, lintian the package, git copies the
# checkout; locales and ncurses-term give the locales and terminal types the
# tests run in. clang builds the fuzzers, python3 and time run the
# benchmarks. strace checks the systemd unit's system call filter; bash, zsh
# and fish the shell completions.
TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev libpng-dev tmux ncurses-term ncurses-bin \
locales chromium fonts-dejavu-core console-data tidy mandoc groff-base systemd lintian git \
clang libclang-rt-dev python3 time strace zsh fish ansilove"

usage() {
  echo "usage: $0 [--build | --test] [--list | --dry-run | --check]" >&2
  exit 2
}

set_name=build
mode=install
for argument in "$@"; do
  case "$argument" in
    --build) set_name=build ;;
    --test) set_name=test ;;
    --list) mode=list ;;
    --dry-run) mode=dry-run ;;
    --check) mode=check ;;
    *) usage ;;
  esac
done
PACKAGES=$BUILD_PACKAGES
[ "$set_name" = build ] || PACKAGES="$BUILD_PACKAGES $TEST_PACKAGES"

if [ "$mode" = list ]; then
  for package in $PACKAGES; do
    echo "$package"
  done
  exit 0
fi

warn() { [ "$mode" = check ] || echo "install-deps: $*" >&2; }

# Without dpkg: check the tools and headers directly, and only warn (with
# --check: fail on the first thing missing).
lacking=0
lacks() {
  lacking=1
  warn "$@"
}
check_without_dpkg() {
  command -v cmake >/dev/null 2>&1 || lacks "cmake (3.22 or later) is not on PATH"
  command -v ninja >/dev/null 2>&1 || command -v ninja-build >/dev/null 2>&1 ||
    lacks "ninja is not on PATH (the CMake presets use the Ninja generator)"
  compiler=""
  for candidate in "${CXX:-}" c++ g++ clang++; do
    if [ -n "$candidate" ] && command -v "$candidate" >/dev/null 2>&1; then
      compiler=$candidate
      break
    fi
  done
  if [ -z "$compiler" ]; then
    lacks "no C++20 compiler found (set CXX, or install g++ or clang++)"
    return 0
  fi
  # A header counts as there when the compiler finds it.
  has_header() { printf '#include <%s>\n' "$1" | "$compiler" -x c++ -E - >/dev/null 2>&1; }
  has_header ncursesw/curses.h || lacks "the ncursesw headers (ncursesw/curses.h) are missing"
  has_header png.h || lacks "the libpng headers (png.h) are missing"
  [ "$set_name" = test ] || return 0
  if ! pkg-config --exists gtest 2>/dev/null && ! has_header gtest/gtest.h; then
    lacks "GoogleTest (gtest/gtest.h) is missing"
  fi
  if ! pkg-config --exists benchmark 2>/dev/null && ! has_header benchmark/benchmark.h; then
    lacks "Google Benchmark (benchmark/benchmark.h) is missing"
  fi
  command -v tmux >/dev/null 2>&1 || lacks "tmux is missing: the end-to-end tests will be skipped"
  command -v chromium >/dev/null 2>&1 ||
    lacks "chromium is missing: the HTML page's screenshot test will be skipped"
  command -v tidy >/dev/null 2>&1 || lacks "tidy is missing: the HTML page's validity test will be skipped"
  font=${VANTOREL_VGA_FONT:-/usr/share/consolefonts/default8x16.psf.gz}
  [ -r "$font" ] ||
    lacks "the VGA font $font (console-data) is missing: the PNG picture tests will be skipped"
  for tool in mandoc groff; do
    command -v "$tool" >/dev/null 2>&1 || lacks "$tool is missing: the manual pages' test will fail"
  done
  command -v systemd-analyze >/dev/null 2>&1 ||
    lacks "systemd-analyze is missing: the systemd units' test will be skipped"
  command -v lintian >/dev/null 2>&1 || lacks "lintian is missing: the package test will skip it"
  command -v ansilove >/dev/null 2>&1 || lacks "ansilove is missing: the ANSI art comparisons will be skipped"
  return 0
}

if ! command -v dpkg-query >/dev/null 2>&1; then
  check_without_dpkg
  [ "$mode" = check ] && exit "$lacking"
  exit 0
fi

# One query for all packages; a package never installed is not listed.
# shellcheck disable=SC2086
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' $PACKAGES 2>/dev/null |
  awk '$2 == "ii" { print $1 }') || true
installed=" $(echo $installed) "
missing=""
for package in $PACKAGES; do
  case "$installed" in
    *" $package "*) ;;
    *) missing="$missing $package" ;;
  esac
done
[ -z "$missing" ] && exit 0
[ "$mode" = check ] && exit 1

if [ "$mode" = dry-run ]; then
  echo "missing:$missing"
  echo "would run: apt-get install --no-install-recommends$missing"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO="sudo -n"
else
  warn "these Debian packages are missing:$missing"
  warn "install them with:"
  warn "  sudo apt-get install --no-install-recommends$missing"
  exit 1
fi

echo "Installing missing packages:$missing"
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
