# Completes one command line in an interactive zsh driven through a pseudo
# terminal (zsh/zpty), for completion_test.sh: the completion system is
# started with FPATH_DIR first on fpath, compadd is wrapped to print each
# match it adds, and LINE is typed with a Tab after it.
# usage: zsh -f complete_zsh.zsh FPATH_DIR SCRATCH_DIR LINE
# Prints the matches, one a line; exit 3 without zsh/zpty.
zmodload zsh/zpty 2>/dev/null || exit 3
fpath_dir=$1 scratch=$2 line=$3
init=$scratch/complete_init.zsh
cat >$init <<INIT
PS1='' PROMPT='' RPROMPT=''
fpath=(${(q)fpath_dir} \$fpath)
autoload -U compinit
compinit -u -D
zstyle ':completion:*' menu no
compadd() {
  # The calls that only ask for matches (-O, -A, -D) add none.
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then
    builtin compadd "\$@"
    return
  fi
  local -a hits
  builtin compadd -A hits "\$@"
  (( \$#hits )) && print -rl -- '<match>'\${^hits}
  builtin compadd "\$@"
}
# Tab completes, then prints a marker: the driver waits for it before it
# types anything more, so no key is pending while the completion runs.
complete-and-mark() {
  zle complete-word
  print -rn -- '<comp''leted>'
}
zle -N complete-and-mark
bindkey '^I' complete-and-mark
INIT
# The lines typed stay short, so that the terminal does not wrap them; the
# markers waited for are printed, and their echo differs from them.
zpty shell env COMPLETE_INIT=$init zsh -f -i
zpty -w shell "source \$COMPLETE_INIT; print -r -- '<rea''dy>'"
zpty -r shell out '*<ready>*' || exit 4
zpty -n -w shell "$line"$'\t'
zpty -r shell completed '*<completed>*' || exit 4
zpty -w shell $'\C-u'"print -r -- '<do''ne>'"
zpty -r shell out '*<done>*' || exit 4
zpty -d shell
print -r -- "$completed" | tr -d '\r' | sed -n 's/.*<match>//p'
