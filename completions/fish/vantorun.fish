# fish completion for vantorun:  vantorun NODE [F]  |  vantorun --help  |  vantorun --version
#   |  vantorun --drives;  --dosbox FILE may stand anywhere
# The node ids are those of the VANTOSET.<node> records in the current
# directory, where vantorun reads them; F turns the timed key waits off.

# The node ids of the records here: extensions of one to three characters,
# the editor's help VANTOSET.HLP left out.
function __vantorun_nodes
    for file in VANTOSET.?*
        test -f $file; or continue
        set -l node (string replace -- VANTOSET. '' $file)
        if test (string length -- $node) -le 3; and test "$node" != HLP
            echo $node
        end
    end
end

# The number of words on the line before the one being completed.
function __vantorun_words_before
    count (commandline -opc)
end

# The place of the word being typed among NODE and F, the drive options left
# out; 0 after --help, --version or --drives, and while a FILE of --dosbox
# is typed.
function __vantorun_position
    set -l words (commandline -opc)
    set -e words[1]
    set -l position 1
    set -l skip
    for word in $words
        if test -n "$skip"
            set skip
            continue
        end
        switch $word
            case --dosbox
                set skip 1
            case '--dosbox=*'
            case --help --version --drives
                echo 0
                return
            case '*'
                set position (math $position + 1)
        end
    end
    test -n "$skip"; and set position 0
    echo $position
end

function __vantorun_after_dosbox
    set -l words (commandline -opc)
    test (count $words) -gt 1; and test "$words[-1]" = --dosbox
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

complete -c vantorun -f
complete -c vantorun -n 'test (__vantorun_words_before) -eq 1' -l help -d 'Show the help'
complete -c vantorun -n 'test (__vantorun_words_before) -eq 1' -l version -d 'Show the version'
complete -c vantorun -n 'test (__vantorun_words_before) -eq 1' -l drives -d 'Show the drive map in force'
complete -c vantorun -n 'test (__vantorun_position) -eq 1' -l dosbox -r \
    -d 'Take the drive letters from a DOSBox configuration'
complete -c vantorun -n 'test (__vantorun_position) -eq 1' -a '(__vantorun_nodes)' -d 'Node'
complete -c vantorun -n 'test (__vantorun_position) -eq 2' -a F -d 'No timed key waits'
complete -c vantorun -n __vantorun_after_dosbox -a '(__vantorel_dosbox_files)'
