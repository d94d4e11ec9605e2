#!/bin/sh
# The tmux panes the packaging tests drive programs in: a hundred panes
# started and stopped one after another each start and show their text, and
# waiting on a pane whose server is gone fails at once and says so.
# usage: panes_test.sh SOURCE_DIR
set -u
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
. "$source_dir/tests/packaging/common.sh"

command -v tmux >/dev/null 2>&1 || skip "tmux is not installed"

mkdir -p "$scratch/panes"
pane=1
while [ "$pane" -le 100 ]; do
  if ! pane_start "$scratch/panes" "sh -c 'echo pane $pane is up; exec sleep 60'" >"$scratch/start" 2>&1; then
    fail "pane $pane did not start: $(cat "$scratch/start")"
  elif ! pane_wait "pane $pane is up"; then
    fail "pane $pane did not show its text${pane_gone:+ ($pane_gone)}: $(pane_text)"
  fi
  pane_stop
  pane=$((pane + 1))
done

# A program that ends at once takes its pane and server with it; so does
# pane_stop.
for program in true "sh -c 'echo pane up; exec sleep 60'"; do
  pane_start "$scratch/panes" "$program" >"$scratch/start" 2>&1 ||
    fail "no pane for $program: $(cat "$scratch/start")"
  [ "$program" = true ] || { pane_wait "pane up" || fail "the pane of $program did not show its text"; pane_stop; }
  if pane_wait "text no pane shows"; then
    fail "pane_wait found its text on a pane that is gone ($program)"
  elif [ -z "$pane_gone" ]; then
    fail "pane_wait gave up on the pane of $program without finding its server gone"
  fi
done

[ "$failed" -eq 0 ] && echo "$panes panes started, stopped and found gone"
exit "$failed"
