# fish completion for vantoset:  vantoset  |  vantoset --help  |  vantoset --version
# The editor asks for its node itself and takes no other argument.
complete -c vantoset -f
complete -c vantoset -n 'test (count (commandline -opc)) -eq 1' -l help -d 'Show the help'
complete -c vantoset -n 'test (count (commandline -opc)) -eq 1' -l version -d 'Show the version'
