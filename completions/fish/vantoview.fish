# fish completion for vantoview:
#   vantoview [--ansi | --utf8 | --html] FILE  |  --help  |  --version
# One format at most and one FILE; the display files offered are those named
# *.BBS in any case, and directories, or any file where there is neither.

# True while the line before the word being typed has no FILE yet, nor
# --help or --version, after which nothing more is read.
function __vantoview_wants_file
    set -l words (commandline -opc)
    set -e words[1]
    set -l ended
    for word in $words
        if test -z "$ended"; and string match -q -- '-?*' $word
            switch $word
                case --
                    set ended 1
                case --help -h --version
                    return 1
            end
        else
            return 1
        end
    end
    return 0
end

# The display files and directories that start with the word being typed.
function __vantoview_display_files
    set -l typed (commandline -ct)
    set -l found
    for path in $typed*
        if test -d $path
            set -a found $path/
        else if string match -qir '\.bbs$' -- $path
            set -a found $path
        end
    end
    set -q found[1]; or set found $typed*
    printf '%s\n' $found
end

set -l formats '__fish_seen_argument -l ansi -l utf8 -l html'
complete -c vantoview -f
complete -c vantoview -n "not $formats" -l ansi -d 'ANSI art: SGR colours, code page 437, CR LF'
complete -c vantoview -n "not $formats" -l utf8 -d 'ANSI art with UTF-8 text'
complete -c vantoview -n "not $formats" -l html -d 'One self-contained HTML page'
complete -c vantoview -s h -l help -d 'Show the usage'
complete -c vantoview -n 'test (count (commandline -opc)) -eq 1' -l version -d 'Show the version'
complete -c vantoview -n __vantoview_wants_file -a '(__vantoview_display_files)'
