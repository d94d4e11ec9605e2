#!/bin/sh
# Makes sure the tools and libraries that building and testing Vantorel need
# are there. Every `make` runs it, so when nothing is missing it says nothing
# and asks the package database once.
#
# On Debian (and its derivatives) it installs what is missing, as root or
# through sudo when sudo needs no password; it never asks for one. When it
# cannot install, it names the packages and the command that installs them,
# and fails. Elsewhere it looks for the tools themselves and warns about any
# it cannot find; the build then says what it lacks.
set -eu

PACKAGES="cmake ninja-build g++ clang libclang-rt-dev libncurses-dev libgtest-dev libgmock-dev \
libbenchmark-dev tmux ncurses-term ncurses-bin locales make time \
libpng-dev chromium fonts-dejavu-core tidy \
mandoc groff-base dpkg-dev file git"

warn() { echo "install-deps: $*" >&2; }

# Without dpkg: check the tools and headers directly, and only warn.
check_without_dpkg() {
  command -v cmake >/dev/null 2>&1 || warn "cmake (3.22 or later) is not on PATH"
  command -v ninja >/dev/null 2>&1 || command -v ninja-build >/dev/null 2>&1 ||
    warn "ninja is not on PATH (the CMake presets use the Ninja generator)"
  compiler=""
  for candidate in "${CXX:-}" c++ g++ clang++; do
    if [ -n "$candidate" ] && command -v "$candidate" >/dev/null 2>&1; then
      compiler=$candidate
      break
    fi
  done
  if [ -z "$compiler" ]; then
    warn "no C++20 compiler found (set CXX, or install g++ or clang++)"
    return 0
  fi
  # A header counts as there when the compiler finds it.
  has_header() { printf '#include <%s>\n' "$1" | "$compiler" -x c++ -E - >/dev/null 2>&1; }
  has_header ncursesw/curses.h || warn "the ncursesw headers (ncursesw/curses.h) are missing"
  if ! pkg-config --exists gtest 2>/dev/null && ! has_header gtest/gtest.h; then
    warn "GoogleTest (gtest/gtest.h) is missing"
  fi
  if ! pkg-config --exists benchmark 2>/dev/null && ! has_header benchmark/benchmark.h; then
    warn "Google Benchmark (benchmark/benchmark.h) is missing"
  fi
  has_header png.h || warn "the libpng headers (png.h) are missing"
  command -v tmux >/dev/null 2>&1 || warn "tmux is missing: the end-to-end tests will be skipped"
  command -v chromium >/dev/null 2>&1 ||
    warn "chromium is missing: the HTML page's screenshot test will be skipped"
  command -v tidy >/dev/null 2>&1 || warn "tidy is missing: the HTML page's validity test will be skipped"
  for tool in mandoc groff; do
    command -v "$tool" >/dev/null 2>&1 || warn "$tool is missing: the manual pages' test will fail"
  done
  return 0
}

if ! command -v dpkg-query >/dev/null 2>&1; then
  check_without_dpkg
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
