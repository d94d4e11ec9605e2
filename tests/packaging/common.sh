# What the packaging tests share; sourced by them.

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
skip() {
  echo "SKIPPED: $*"
  exit 77
}

# A scratch directory, removed at the end.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-packaging.XXXXXX")
trap 'pane_stop; rm -rf "$scratch"' EXIT INT TERM

# The drive map is the test's own: none of the caller's drives count.
for variable in $(env | sed -n 's/^\(VANTOREL_DRIVE_[^=]*\)=.*/\1/p'); do
  unset "$variable"
done

# copy_checkout DIR: the files git tracks in source_dir, as they stand,
# copied to DIR without any build directory or untracked file. Skips the
# test without git or a checkout.
copy_checkout() {
  command -v git >/dev/null 2>&1 || skip "git is not installed"
  # A checkout another user owns is still read (the suite also runs as root).
  source_git() { git -c 'safe.directory=*' -C "$source_dir" "$@"; }
  source_git rev-parse --git-dir >/dev/null 2>&1 || skip "$source_dir is not a git checkout"
  mkdir -p "$1"
  source_git ls-files -z | (cd "$source_dir" && tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) |
    tar -xf - -C "$1" || { fail "could not copy the checkout"; exit 1; }
}

# run_demo PROGRAM DIR: copies the demo BBS of SOURCE_DIR/demo to DIR and runs
# PROGRAM 001 F there, with drive C: at DIR/C and no terminal, as cron would.
# Its output goes to DIR.out; its exit code is the function's. The bulletin
# is DIR/C/WC30/DISP/HELLO9.BBS.
run_demo() {
  mkdir -p "$2"
  cp "$source_dir/demo/VANTOSET.001" "$2/"
  cp -R "$source_dir/demo/C" "$2/"
  (cd "$2" && VANTOREL_DRIVE_C="$2/C" "$1" 001 F </dev/null >"$2.out" 2>&1)
}

# expect_runs_as_built WHAT BIN: the vantorun in BIN, run on the demo BBS
# from a directory of its own, writes the bulletin the build's vantorun
# writes, and the vantoview in BIN, if there is one, writes the web page of
# that bulletin as the build's does. WHAT names BIN's programs in the
# messages ("installed", "packaged"). Needs build_dir.
expect_runs_as_built() {
  run_demo "$2/vantorun" "$scratch/$1"
  status=$?
  [ "$status" -eq 0 ] || fail "the $1 vantorun ended with $status: $(cat "$scratch/$1.out")"
  run_demo "$build_dir/vantorun" "$scratch/built"
  bulletin=C/WC30/DISP/HELLO9.BBS
  grep -q "The list of Carrier Droppings" "$scratch/$1/$bulletin" 2>/dev/null ||
    fail "the $1 vantorun wrote no bulletin"
  cmp -s "$scratch/$1/$bulletin" "$scratch/built/$bulletin" ||
    fail "the $1 vantorun's bulletin differs from the built one's"
  [ -x "$2/vantoview" ] || return 0
  "$2/vantoview" --html "$scratch/$1/$bulletin" >"$scratch/$1.html" ||
    fail "the $1 vantoview --html failed"
  "$build_dir/vantoview" --html "$scratch/$1/$bulletin" >"$scratch/built.html"
  grep -q "<title>HELLO9.BBS</title>" "$scratch/$1.html" ||
    fail "the $1 vantoview wrote no page titled HELLO9.BBS"
  cmp -s "$scratch/$1.html" "$scratch/built.html" ||
    fail "the $1 vantoview's page differs from the built one's"
}

# expect_file ROOT PATH...: each PATH is there below ROOT.
expect_file() {
  below=$1
  shift
  for path in "$@"; do
    [ -e "$below/$path" ] || fail "$path is not in $below"
  done
}

# expect_hardened WHAT PROGRAM: PROGRAM is built as Debian hardens its
# programs: position-independent, its relocations read-only (relro) and bound
# at load (BIND_NOW), and calling glibc's fortified __*_chk functions. WHAT
# names it in the messages.
expect_hardened() {
  command -v readelf >/dev/null 2>&1 || { fail "readelf is not installed"; return; }
  readelf -h "$2" | grep -q 'Type: *DYN' || fail "the $1 $(basename "$2") is not position-independent"
  readelf -l "$2" | grep -q GNU_RELRO || fail "the $1 $(basename "$2") has no relro segment"
  readelf -d "$2" | grep -q 'BIND_NOW\|Flags:.* NOW' || fail "the $1 $(basename "$2") is not bound now"
  readelf --dyn-syms -W "$2" | grep -q '__[a-z_]*_chk@' ||
    fail "the $1 $(basename "$2") calls no fortified function"
}
# expect_stripped WHAT PROGRAM: PROGRAM has no symbol table.
expect_stripped() {
  ! readelf -S -W "$2" | grep -q ' \.symtab ' || fail "the $1 $(basename "$2") is not stripped"
}

# The programs this build has, of the three.
built_programs() {
  for program in vantorun vantoset vantoview; do
    [ -x "$1/$program" ] && echo "$program"
  done
}

# In a tmux pane of 80 x 25 on a server of the test's own (socket in the
# scratch directory, so no other tmux is touched). Each pane has a server
# and socket of its own: kill-server returns before the old server has
# exited, and a new-session on its socket can reach it while it goes down
# ("server exited unexpectedly").
panes=0
pane_socket=$scratch/tmux.0.socket
pane() { tmux -S "$pane_socket" "$@"; }
# pane_start DIR COMMAND: runs COMMAND in DIR in a new pane.
pane_start() {
  panes=$((panes + 1))
  pane_socket=$scratch/tmux.$panes.socket
  pane -f /dev/null new-session -d -x 80 -y 25 -s test \
    "cd '$1' && unset NO_COLOR && export TERM=xterm-256color LANG=C.UTF-8 && exec $2"
}
pane_text() { pane capture-pane -p -t test 2>/dev/null; }
# pane_wait TEXT: true once the pane shows TEXT, within thirty seconds (a
# machine busy with other builds can take that long to start a pane). False
# at once when the pane's server is gone (the program ended, or the pane
# never started); pane_gone then says so.
pane_wait() {
  pane_gone=""
  tries=0
  while [ "$tries" -lt 3000 ]; do
    if ! pane_shows=$(pane_text); then
      pane_gone="the pane's tmux server is gone"
      return 1
    fi
    printf '%s\n' "$pane_shows" | grep -qF -- "$1" && return 0
    sleep 0.01
    tries=$((tries + 1))
  done
  return 1
}
pane_stop() { pane kill-server 2>/dev/null; }

# help_on_f1 PROGRAM TEXT: F1 at PROGRAM's node prompt, then waits for the
# help window to show TEXT; what the pane then showed is in $scratch/pane.
help_on_f1() {
  mkdir -p "$scratch/no-help-here"
  if ! pane_start "$scratch/no-help-here" "'$1'" >"$scratch/pane" 2>&1; then
    fail "no tmux pane for $1: $(cat "$scratch/pane")"
    return 1
  fi
  if ! pane_wait "What Node are you configuring?"; then
    pane_text >"$scratch/pane"
    pane_stop
    fail "$1 showed no node prompt${pane_gone:+ ($pane_gone)}: $(cat "$scratch/pane")"
    return 1
  fi
  pane send-keys -t test F1
  pane_wait "[ Help ]" && pane_wait "$2"
  shown=$?
  pane_text >"$scratch/pane"
  pane send-keys -t test Escape
  pane_stop
  [ "$shown" -eq 0 ] ||
    fail "F1 in $1 did not show '$2' in a help window${pane_gone:+ ($pane_gone)}: $(cat "$scratch/pane")"
  return "$shown"
}
# expect_help_found PROGRAM: PROGRAM, run in a directory without a help
# file, shows the node field's help on F1 (category 7, which begins with the
# line after its heading in the help source).
expect_help_found() {
  command -v tmux >/dev/null 2>&1 || { fail "tmux is not installed: scripts/install-deps.sh installs it"; return; }
  node_help=$(sed -n '/^\.category 7 /{n;p;q;}' "$source_dir/help/vantoset-help.txt")
  [ -n "$node_help" ] || { fail "the help source has no category 7"; return; }
  help_on_f1 "$1" "$node_help"
}
