# fish completion for vantoview:
#   vantoview [--ansi | --utf8 | --html | --text | --png PICTURE] [--ice]
#             [--9px] [--page N] FILE  |  --help  |  --version  |  --drives;
#   --dosbox FILE may stand before the FILE
# One format at most and one FILE; the display files offered are those named
# *.BBS in any case, and directories, or any file where there is neither;
# --9px goes with --png, whose PICTURE is offered among the *.png files.

# True while the line before the word being typed has no FILE yet, nor
# --help or --version, after which nothing more is read.
function __vantoview_wants_file
    set -l words (commandline -opc)
    set -e words[1]
    set -l ended
    set -l skip
    for word in $words
        if test -n "$skip"
            set skip
        else if test -z "$ended"; and string match -q -- '-?*' $word
            switch $word
                case --
                    set ended 1
                case --dosbox --png --page
                    set skip 1
                case --help -h --version --drives
                    return 1
            end
        else
            return 1
        end
    end
    test -z "$skip"
end

function __vantoview_after_dosbox
    set -l words (commandline -opc)
    test (count $words) -gt 1; and test "$words[-1]" = --dosbox
end

function __vantoview_after_png
    set -l words (commandline -opc)
    test (count $words) -gt 1; and test "$words[-1]" = --png
end

# The PNG pictures and directories that start with the word being typed.
function __vantoview_pictures
    set -l typed (commandline -ct)
    for path in $typed*
        if test -d $path
            echo $path/
        else if string match -qir '\.png$' -- $path
            echo $path
        end
    end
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

# The DOSBox configurations (*.conf) and directories that start with the
# word being typed.
function __vantorel_dosbox_files
    set -l typed (commandline -ct)
    for path in $typed*
        if test -d $path
            echo $path/
        else if string match -qr '\.conf$' -- $path
            echo $path
        end
    end
end

set -l formats '__fish_seen_argument -l ansi -l utf8 -l html -l text -l png'
complete -c vantoview -f
complete -c vantoview -n "not $formats" -l ansi -d 'ANSI art: SGR colours, code page 437, CR LF'
complete -c vantoview -n "not $formats" -l utf8 -d 'ANSI art with UTF-8 text'
complete -c vantoview -n "not $formats" -l html -d 'One self-contained HTML page'
complete -c vantoview -n "not $formats" -l text -d "The characters alone, in the locale's encoding"
complete -c vantoview -n "not $formats" -l png -r -d 'A PNG picture of the VGA screen'
complete -c vantoview -n __vantoview_after_png -a '(__vantoview_pictures)'
complete -c vantoview -l ice -d 'iCE colours: the blink bit is a bright background'
complete -c vantoview -n 'not __fish_seen_argument -l ansi -l utf8 -l html -l text' -l 9px -d '9-pixel cells for --png'
complete -c vantoview -l page -x -d 'Write page N alone, or open the pager at page N'
complete -c vantoview -s h -l help -d 'Show the usage'
complete -c vantoview -n 'test (count (commandline -opc)) -eq 1' -l version -d 'Show the version'
complete -c vantoview -n 'test (count (commandline -opc)) -eq 1' -l drives -d 'Show the drive map in force'
complete -c vantoview -n __vantoview_wants_file -l dosbox -r -d 'Take the drive letters from a DOSBox configuration'
complete -c vantoview -n __vantoview_after_dosbox -a '(__vantorel_dosbox_files)'
complete -c vantoview -n __vantoview_wants_file -a '(__vantoview_display_files)'
