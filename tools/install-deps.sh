#!/bin/sh
# Installs the Debian packages that building and testing Vantorel need, when
# any of them is missing. Safe to run again: it does nothing when all are there.
set -eu

PACKAGES="cmake ninja-build g++ clang libclang-rt-dev libncurses-dev libgtest-dev libgmock-dev \
libbenchmark-dev tmux ncurses-term ncurses-bin make time mandoc groff-base dpkg-dev file git"

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "These packages are missing and this user cannot install them:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
