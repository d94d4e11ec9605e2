# fish completion for vantorun:  vantorun NODE [F]  |  vantorun --help  |  vantorun --version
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

complete -c vantorun -f
complete -c vantorun -n 'test (__vantorun_words_before) -eq 1' -l help -d 'Show the help'
complete -c vantorun -n 'test (__vantorun_words_before) -eq 1' -l version -d 'Show the version'
complete -c vantorun -n 'test (__vantorun_words_before) -eq 1' -a '(__vantorun_nodes)' -d 'Node'
complete -c vantorun -n 'test (__vantorun_words_before) -eq 2; and not __fish_seen_argument -l version -l help' \
    -a F -d 'No timed key waits'
