#!/bin/sh
# The shell completion of vantorun, vantoset and vantoview for one shell:
# installed where that shell looks for it (cmake --install, as make install
# and the package do), and completing command lines in a directory of node
# records and display files as the table below says.
# usage: completion_test.sh bash|zsh|fish BUILD_DIR SOURCE_DIR
set -u
[ $# -eq 3 ] || { echo "usage: $0 bash|zsh|fish BUILD_DIR SOURCE_DIR" >&2; exit 2; }
shell=$1
build_dir=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
. "$source_dir/tests/packaging/common.sh"

command -v "$shell" >/dev/null 2>&1 || skip "$shell is not installed"

root=$scratch/root
prefix=/usr/local
DESTDIR=$root cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install failed"; exit 1; }
share=$root$prefix/share
case $shell in
  bash) dir=bash-completion/completions names="vantorun vantoset vantoview" ;;
  zsh) dir=zsh/vendor-completions names="_vantorun _vantoset _vantoview" ;;
  fish) dir=fish/vendor_completions.d names="vantorun.fish vantoset.fish vantoview.fish" ;;
  *) echo "usage: $0 bash|zsh|fish BUILD_DIR SOURCE_DIR" >&2; exit 2 ;;
esac
for name in $names; do
  cmp -s "$share/$dir/$name" "$source_dir/completions/$shell/$name" ||
    fail "share/$dir/$name is not installed as completions/$shell/$name"
done

# The current directory of the completions: two node records, the editor's
# help (not a node), a record-like name too long to be a node id and a
# directory of that form, display files in both cases, another file, and a
# directory with a display file, and a DOSBox configuration.
tree=$scratch/bbs
mkdir -p "$tree/sub" "$tree/VANTOSET.DIR"
(cd "$tree" && touch VANTOSET.001 VANTOSET.002 VANTOSET.HLP VANTOSET.1234 HELLO9.BBS hello.bbs \
   notes.txt sub/a.BBS dosbox.conf)

# complete LINE: the completions of LINE, sorted, on one line.
complete() {
  case $shell in
    bash)
      (cd "$tree" && bash --norc --noprofile "$source_dir/tests/packaging/complete_bash.sh" "$share/$dir" "$1")
      ;;
    zsh)
      (cd "$tree" && timeout 20 zsh -f "$source_dir/tests/packaging/complete_zsh.zsh" "$share/$dir" "$scratch" "$1" </dev/null)
      ;;
    fish)
      # fish finds vendor completions through XDG_DATA_DIRS, for a command
      # on PATH; no configuration of the caller's counts.
      (cd "$tree" && PATH="$root$prefix/bin:$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" \
         XDG_DATA_HOME="$scratch/home/data" XDG_DATA_DIRS="$share" fish -c 'complete -C $argv[1]' "$1" |
         cut -f1)
      ;;
  esac | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

if [ "$shell" = zsh ]; then
  zsh -f -c 'zmodload zsh/zpty' 2>/dev/null || skip "this zsh has no zsh/zpty module to drive it with"
fi
if [ "$shell" = bash ]; then
  for program in vantorun vantoset vantoview; do
    registered=$(bash --norc --noprofile -c '. "$1" && complete -p "$2"' sh "$share/$dir/$program" "$program" 2>&1)
    [ "$registered" = "complete -F _$program $program" ] || fail "complete -p $program after loading it: $registered"
  done
  # bash-completion, where installed, loads them on demand from the
  # installation's share directory.
  loader=/usr/share/bash-completion/bash_completion
  if [ -r "$loader" ]; then
    registered=$(XDG_DATA_DIRS="$share" bash --norc --noprofile -c \
      '. "$1" && __load_completion vantorun && complete -p vantorun' sh "$loader" 2>&1)
    [ "$registered" = "complete -F _vantorun vantorun" ] || fail "bash-completion did not load vantorun's: $registered"
  fi
fi

# LINE | bash | zsh | fish: what each shell completes; "=" is bash's answer,
# "-" nothing. zsh offers options only after a "-" and, as fish does, also
# -h; bash offers --version alone and "--" before the FILE; zsh and fish
# show directories as they list them.
cases='vantorun |001 002|=|=
vantorun 0|001 002|=|=
vantorun -|--dosbox --drives --help --version|=|=
vantorun --dosbox |VANTOSET.DIR dosbox.conf sub|=|VANTOSET.DIR/ dosbox.conf sub/
vantorun --dosbox dosbox.conf |001 002|=|=
vantorun --dosbox dosbox.conf 001 |F|=|=
vantorun 001 --dosbox dosbox.conf |F|=|=
vantorun --drives |-|=|=
vantorun --help |-|=|=
vantorun 001 |F|=|=
vantorun --version |-|=|=
vantorun 001 F |-|=|=
vantoset |--dosbox --drives --help --version|-|-
vantoset -|--dosbox --drives --help --version|=|=
vantoset --dosbox d|dosbox.conf|=|=
vantoset x |-|=|=
vantoview -|-- --9px --ansi --dosbox --drives --help --html --ice --page --png --text --utf8 --version|--9px --ansi --dosbox --drives --help --html --ice --page --png --text --utf8 --version -h|--9px --ansi --dosbox --drives --help --html --ice --page --png --text --utf8 --version -h
vantoview --dosbox |VANTOSET.DIR dosbox.conf sub|=|VANTOSET.DIR/ dosbox.conf sub/
vantoview --dosbox dosbox.conf |HELLO9.BBS VANTOSET.DIR hello.bbs sub|=|HELLO9.BBS VANTOSET.DIR/ hello.bbs sub/
vantoview --u|--utf8|=|=
vantoview --ansi -|-- --dosbox --help --ice --page|--dosbox --help --ice --page -h|--dosbox --help --ice --page -h
vantoview --png |VANTOSET.DIR sub|=|VANTOSET.DIR/ sub/
vantoview --png a.png -|-- --9px --dosbox --help --ice --page|--9px --dosbox --help --ice --page -h|--9px --dosbox --help --ice --page -h
vantoview --page 2 |HELLO9.BBS VANTOSET.DIR hello.bbs sub|=|HELLO9.BBS VANTOSET.DIR/ hello.bbs sub/
vantoview --ansi |HELLO9.BBS VANTOSET.DIR hello.bbs sub|=|HELLO9.BBS VANTOSET.DIR/ hello.bbs sub/
vantoview -- |HELLO9.BBS VANTOSET.DIR hello.bbs sub|=|HELLO9.BBS VANTOSET.DIR/ hello.bbs sub/
vantoview HELLO9.BBS |-|--9px --ansi --help --html --ice --page --png --text --utf8 -h|-
vantoview HELLO9.BBS -|--9px --ansi --help --html --ice --page --png --text --utf8|--9px --ansi --help --html --ice --page --png --text --utf8 -h|--9px --ansi --help --html --ice --page --png --text --utf8 -h
vantoview sub/|sub/a.BBS|a.BBS|sub/a.BBS
vantoview no|notes.txt|=|=
vantoview --version |-|=|='
column=$(case $shell in bash) echo 2 ;; zsh) echo 3 ;; fish) echo 4 ;; esac)
checked=0
while IFS='|' read -r line bash_wants zsh_wants fish_wants; do
  case $column in 2) wants=$bash_wants ;; 3) wants=$zsh_wants ;; 4) wants=$fish_wants ;; esac
  [ "$wants" = "=" ] && wants=$bash_wants
  [ "$wants" = "-" ] && wants=""
  got=$(complete "$line")
  [ "$got" = "$wants" ] || fail "$shell completes '$line' as '$got', not '$wants'"
  checked=$((checked + 1))
done <<EOF
$cases
EOF

[ "$failed" -eq 0 ] && echo "$shell completes all $checked command lines as expected"
exit "$failed"
