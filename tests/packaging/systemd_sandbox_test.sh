#!/bin/sh
# vantorun@001.service, sandboxed as it is, writes its bulletin. Without a
# running systemd, the unit's ExecStart= line is run as systemd would run it
# (its WorkingDirectory=, EnvironmentFile= and UMask=, an unprivileged user
# without capabilities or new privileges) in new mount, network and IPC
# namespaces that apply the unit's file system settings: ProtectSystem=strict
# with its ReadWritePaths=, PrivateTmp=, ProtectHome=, PrivateDevices=. The
# demo BBS lies where the unit and its 001.conf look for it. The run writes
# the bulletin the build writes and changes no file outside ReadWritePaths=;
# with those read-only as well, a run fails and keeps the old bulletin.
# usage: systemd_sandbox_test.sh BUILD_DIR SOURCE_DIR
set -u
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
. "$source_dir/tests/packaging/common.sh"
. "$source_dir/tests/packaging/unit_settings.sh"

[ "$(id -u)" -eq 0 ] || skip "the sandbox's mounts need root"
for tool in unshare setpriv mount; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (package util-linux or mount)"
done
unshare -m -n -i true 2>/dev/null || skip "this machine allows no new mount namespaces"
user=$(id -u nobody 2>/dev/null) && group=$(id -g nobody 2>/dev/null) || skip "there is no user nobody"

root=$scratch/root
DESTDIR=$root cmake --install "$build_dir" --prefix /usr/local >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install failed"; exit 1; }
examples=$root/usr/local/share/doc/vantorel/examples
unit=$examples/vantorun@.service

workdir=$(unit_value "$unit" WorkingDirectory 001)
command=$(unit_value "$unit" ExecStart 001)
mask=$(unit_value "$unit" UMask 001)
rw_paths=$(unit_setting "$unit" ReadWritePaths)
environment_file=$(unit_value "$unit" EnvironmentFile 001)
[ "$environment_file" = "-/etc/vantorel/001.conf" ] ||
  { fail "the unit reads its drive map from $environment_file, not /etc/vantorel/001.conf"; exit 1; }
# The example settings file stands where the unit reads it.
environment=$(grep -v '^#' "$examples/001.conf" | grep .)
drive=$(printf '%s\n' "$environment" | sed -n 's/^VANTOREL_DRIVE_C=//p')
for value in "$workdir" "$command" "$mask" "$rw_paths" "$drive"; do
  [ -n "$value" ] || { fail "the unit or 001.conf lacks a setting the run needs"; exit 1; }
done
top=/$(echo "${workdir#/}" | cut -d/ -f1)
case $drive in "$top"/*) ;; *) fail "drive C: $drive is not below $top"; exit 1 ;; esac
[ -d "$top" ] && [ -d /usr/local ] || skip "$top or /usr/local, on which the sandbox mounts, is not here"

unshare -m -n -i --propagation private sh "$source_dir/tests/packaging/systemd_sandbox.sh" \
  "$root/usr/local" "$source_dir/demo" "$workdir" "$drive" "$mask" "$command" "$environment" \
  "$rw_paths" "$user" "$group" >"$scratch/sandbox.log" 2>&1 3>"$scratch/bulletin" 4>"$scratch/changed" \
  5>"$scratch/status"
read -r first second kept <"$scratch/status" ||
  { fail "the sandbox did not run: $(cat "$scratch/sandbox.log")"; exit 1; }

[ "$first" -eq 0 ] || fail "$command in the sandbox ended with $first: $(cat "$scratch/sandbox.log")"
run_demo "$build_dir/vantorun" "$scratch/built"
cmp -s "$scratch/bulletin" "$scratch/built/C/WC30/DISP/HELLO9.BBS" ||
  fail "the sandboxed run's bulletin differs from the built one's"
grep -qxF "$drive/WC30/DISP/HELLO9.BBS" "$scratch/changed" ||
  fail "the sandboxed run did not write $drive/WC30/DISP/HELLO9.BBS"
while read -r path; do
  inside=no
  for dir in $rw_paths; do
    case $path in "${dir#-}"/*) inside=yes ;; esac
  done
  [ "$inside" = yes ] || fail "the sandboxed run wrote $path, outside ReadWritePaths="
done <"$scratch/changed"

[ "$second" -eq 1 ] || fail "with its directory read-only the run ended with $second, not 1"
[ "$kept" = same ] || fail "the run that could not write changed the bulletin"

[ "$failed" -eq 0 ] && echo "vantorun@001.service's sandbox writes $(wc -l <"$scratch/changed") files, all in $rw_paths"
exit "$failed"
