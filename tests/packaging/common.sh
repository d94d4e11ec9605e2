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
trap 'rm -rf "$scratch"' EXIT INT TERM

# The drive map is the test's own: none of the caller's drives count.
for variable in $(env | sed -n 's/^\(VANTOREL_DRIVE_[^=]*\)=.*/\1/p'); do
  unset "$variable"
done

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

# expect_file ROOT PATH...: each PATH is there below ROOT.
expect_file() {
  below=$1
  shift
  for path in "$@"; do
    [ -e "$below/$path" ] || fail "$path is not in $below"
  done
}

# The programs this build has, of the three.
built_programs() {
  for program in vantorun vantoset vantoview; do
    [ -x "$1/$program" ] && echo "$program"
  done
}
