# fish completion for vantoset:  vantoset  |  vantoset --help  |  vantoset --version
#   |  vantoset --drives  |  vantoset --dosbox FILE
# The editor asks for its node itself and takes no other argument.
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

complete -c vantoset -f
complete -c vantoset -n 'test (count (commandline -opc)) -eq 1' -l help -d 'Show the help'
complete -c vantoset -n 'test (count (commandline -opc)) -eq 1' -l version -d 'Show the version'
complete -c vantoset -n 'test (count (commandline -opc)) -eq 1' -l drives -d 'Show the drive map in force'
complete -c vantoset -n 'test (count (commandline -opc)) -eq 1' -l dosbox -r \
    -d 'Take the drive letters from a DOSBox configuration'
complete -c vantoset -n 'test (count (commandline -opc)) -eq 2; and test (commandline -opc)[-1] = --dosbox' \
    -a '(__vantorel_dosbox_files)'
