# Completes one command line the way bash's programmable completion does,
# for completion_test.sh: sources every completion file of a directory,
# splits LINE into COMP_WORDS (a trailing blank starts an empty word) and
# calls the function that `complete -p` names for its command.
# usage: bash --norc --noprofile complete_bash.sh COMPLETIONS_DIR LINE
# Prints the completions, one a line; exit 3 when the command has no
# completion function.
dir=$1 line=$2
for file in "$dir"/*; do
  . "$file"
done
read -ra COMP_WORDS <<<"$line"
[[ $line == *' ' ]] && COMP_WORDS+=('')
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
registered=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null) || exit 3
[[ $registered == *' -F '* ]] || exit 3
function=${registered#* -F }
function=${function%% *}
COMPREPLY=()
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
(( ${#COMPREPLY[@]} )) && printf '%s\n' "${COMPREPLY[@]}"
exit 0
