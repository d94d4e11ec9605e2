#!/bin/sh
# Runs a unit's command in the file system a sandboxed service sees, for
# systemd_sandbox_test.sh; started by it in new mount, network and IPC
# namespaces (unshare -m -n -i), so that no mount here reaches the machine.
#
# usage: systemd_sandbox.sh PREFIX DEMO WORKDIR DRIVE UMASK COMMAND ENV RW UID GID
#   PREFIX   the installation to mount on /usr/local
#   DEMO     the demo BBS: VANTOSET.001 goes to WORKDIR, C/ to DRIVE
#   COMMAND  run in WORKDIR with the umask UMASK and the assignments ENV, as
#            UID:GID without capabilities, on the search path of systemd
#   RW       the ReadWritePaths= values, one a line
# Standard output: the command's output and what went wrong here. Descriptor
# 3: the bulletin after the first run; 4: the files that run created or
# changed; 5: "STATUS1 STATUS2 same|changed", the exit codes of that run and
# of a second with the writable paths made read-only too, and whether the
# second left the bulletin as the first wrote it.
set -u
[ $# -eq 10 ] || { echo "usage: $0 PREFIX DEMO WORKDIR DRIVE UMASK COMMAND ENV RW UID GID"; exit 2; }
prefix=$1 demo=$2 workdir=$3 drive=$4 mask=$5 command=$6 environment=$7 rw_paths=$8
uid=$9 gid=${10}
die() {
  echo "sandbox: $*"
  exit 1
}

mount --bind "$prefix" /usr/local || die "cannot mount $prefix on /usr/local"

# The BBS tree, on a file system of its own at the unit's paths.
top=/${workdir#/}
top=/$(echo "${top#/}" | cut -d/ -f1)
mount -t tmpfs -o mode=0755 tmpfs "$top" || die "cannot mount a tmpfs on $top"
mkdir -p "$workdir" "$drive" && cp "$demo/VANTOSET.001" "$workdir/" && cp -R "$demo/C/." "$drive/" &&
  chown -R "$uid:$gid" "$workdir" "$drive" || die "cannot copy the demo BBS to $workdir"
bulletin=$drive/WC30/DISP/HELLO9.BBS

# PrivateDevices=: a /dev of the pseudo devices only.
staging=$top/.dev
mkdir "$staging" && mount -t tmpfs -o mode=0755 tmpfs "$staging" || die "cannot mount a tmpfs for /dev"
for device in null zero full random urandom tty; do
  touch "$staging/$device" && mount --bind "/dev/$device" "$staging/$device" || die "cannot bind /dev/$device"
done
mount --move "$staging" /dev || die "cannot move the new /dev in place"
rmdir "$staging"

# ReadWritePaths=: each a mount of its own, which stays writable; a path
# with a leading "-" may be missing.
writable=""
for path in $rw_paths; do
  case $path in
    -*) path=${path#-}; [ -d "$path" ] || continue ;;
  esac
  mount --bind "$path" "$path" || die "cannot bind $path"
  writable="$writable $path"
done

# ProtectSystem=strict: every other mount read-only, the API file systems
# /proc and /dev aside.
for point in $(awk '{ print $5 }' /proc/self/mountinfo | sort -u); do
  case $point in /proc | /proc/* | /dev | /dev/*) continue ;; esac
  case " $writable " in *" $point "*) continue ;; esac
  mount -o remount,bind,ro "$point" 2>/dev/null
done
touch /usr/.sandbox 2>/dev/null && die "/usr is still writable"
touch "$workdir/.sandbox" 2>/dev/null && die "$workdir is still writable"

# PrivateTmp= and ProtectHome=yes.
for dir in /tmp /var/tmp; do
  [ -d "$dir" ] && { mount -t tmpfs -o mode=1777 tmpfs "$dir" || die "cannot mount a tmpfs on $dir"; }
done
for dir in /home /root /run/user; do
  [ -d "$dir" ] && { mount -t tmpfs -o ro,mode=0000 tmpfs "$dir" || die "cannot hide $dir"; }
done

files() { find "$top" -type f -exec cksum {} + | sort; }
run() {
  # systemd's search path for ExecStart=, and no other environment.
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin $environment \
    setpriv --reuid="$uid" --regid="$gid" --clear-groups --no-new-privs --inh-caps=-all \
      --bounding-set=-all -- sh -c 'umask "$1" && cd "$2" && exec $3' sh "$mask" "$workdir" "$command" \
    </dev/null
}

before=$(files)
run
first=$?
cat "$bulletin" >&3 2>/dev/null
after=$(files)
printf '%s\n' "$after" | while read -r line; do
  printf '%s\n' "$before" | grep -qxF -- "$line" || echo "${line#* * }"
done >&4

for path in $writable; do
  mount -o remount,bind,ro "$path" || die "cannot make $path read-only"
done
run
second=$?
[ "$(cksum <"$bulletin" 2>/dev/null)" = "$(printf '%s\n' "$after" | awk -v file="$bulletin" '$3 == file { print $1, $2 }')" ] &&
  kept=same || kept=changed
echo "$first $second $kept" >&5
