#!/bin/sh
# Every system call a run of vantorun makes passes vantorun@.service's
# SystemCallFilter=, and no memory is mapped both writable and executable
# (MemoryDenyWriteExecute=). The runs, traced with strace -f, are the unit's
# ExecStart= command on the demo BBS: one that writes a new bulletin and one
# that replaces it. The filter's groups are expanded by systemd-analyze
# syscall-filter, as the systemd on this machine knows them.
# usage: systemd_syscalls_test.sh BUILD_DIR SOURCE_DIR
set -u
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
. "$source_dir/tests/packaging/common.sh"
. "$source_dir/tests/packaging/unit_settings.sh"

command -v systemd-analyze >/dev/null 2>&1 || skip "systemd-analyze is not installed (package systemd)"
command -v strace >/dev/null 2>&1 || skip "strace is not installed (package strace)"
strace -f -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here (ptrace is not allowed)"
# A sanitizer build makes system calls of its own, and LeakSanitizer refuses
# to run under ptrace: only the real program's calls are worth checking.
if nm -D "$build_dir/vantorun" 2>/dev/null | grep -q ' __asan_init'; then
  skip "vantorun is built with AddressSanitizer"
fi

unit=$source_dir/packaging/systemd/vantorun@.service

# expand NAME...: the system calls of each name, groups (@name) expanded.
expand() {
  for name in "$@"; do
    case $name in
      @*)
        members=$(systemd-analyze syscall-filter --no-pager "$name" 2>/dev/null |
                  sed -n 's/^  *\([@a-z0-9_-]*\)$/\1/p')
        [ -n "$members" ] || { echo "UNKNOWN-GROUP-$name"; continue; }
        expand $members
        ;;
      *) echo "$name" ;;
    esac
  done
}

# The filter as systemd builds it: the first list allows (or denies, with a
# leading ~) what it names; each later one adds to it or takes from it.
: >"$scratch/allowed"
filters=$(unit_setting "$unit" SystemCallFilter)
[ -n "$filters" ] || { fail "the unit has no SystemCallFilter="; exit 1; }
printf '%s\n' "$filters" | head -n 1 | grep -q '^~' &&
  { fail "the unit's first SystemCallFilter= is a deny list: this test reads allow lists"; exit 1; }
printf '%s\n' "$filters" | while read -r line; do
  case $line in
    ~*) expand ${line#\~} | sort -u >"$scratch/taken"
        grep -vxF -f "$scratch/taken" "$scratch/allowed" >"$scratch/kept"
        mv "$scratch/kept" "$scratch/allowed" ;;
    *) { cat "$scratch/allowed"; expand $line; } | sort -u >"$scratch/added"
       mv "$scratch/added" "$scratch/allowed" ;;
  esac
done
grep -q UNKNOWN-GROUP "$scratch/allowed" "$scratch/taken" 2>/dev/null &&
  { fail "systemd-analyze does not know a group of the filter: $(grep -h UNKNOWN-GROUP "$scratch/allowed" "$scratch/taken")"; exit 1; }
grep -qx openat "$scratch/allowed" || { fail "the filter read as $(wc -l <"$scratch/allowed") calls, without openat"; exit 1; }

# The runs, as the unit's ExecStart= (vantorun NODE F) without a terminal.
set -- $(unit_value "$unit" ExecStart 001)
[ "$1" = vantorun ] || { fail "ExecStart= runs $1, not vantorun"; exit 1; }
shift
tree=$scratch/bbs
mkdir -p "$tree"
cp "$source_dir/demo/VANTOSET.001" "$tree/"
cp -R "$source_dir/demo/C" "$tree/"
for run in 1 2; do
  (cd "$tree" && VANTOREL_DRIVE_C="$tree/C" strace -f -qq -o "$scratch/trace.$run" \
     "$build_dir/vantorun" "$@" </dev/null >"$scratch/run.$run" 2>&1) ||
    fail "run $run of vantorun $* ended with $?: $(cat "$scratch/run.$run")"
done
grep -q "The list of Carrier Droppings" "$tree/C/WC30/DISP/HELLO9.BBS" 2>/dev/null ||
  fail "the traced runs wrote no bulletin"

cat "$scratch/trace.1" "$scratch/trace.2" |
  sed -n 's/^\([0-9][0-9]* *\)\{0,1\}\([a-z0-9_]*\)(.*/\2/p' | sort -u >"$scratch/used"
grep -qx execve "$scratch/used" && grep -qx rename "$scratch/used" ||
  fail "the trace holds neither the execve nor the rename of a run: $(cat "$scratch/used")"
for call in $(cat "$scratch/used"); do
  grep -qxF "$call" "$scratch/allowed" || fail "vantorun calls $call, which the unit's SystemCallFilter= refuses"
done

grep -E '^([0-9]+ +)?(mmap|mprotect|pkey_mprotect)\(.*PROT_WRITE\|PROT_EXEC|PROT_EXEC\|PROT_WRITE' \
  "$scratch/trace.1" "$scratch/trace.2" >"$scratch/wx" &&
  fail "vantorun maps memory writable and executable: $(cat "$scratch/wx")"

[ "$failed" -eq 0 ] && echo "the $(wc -l <"$scratch/used") system calls of vantorun $* pass the unit's filter of $(wc -l <"$scratch/allowed")"
exit "$failed"
