# fish completion for trevalin(1): commands, options, day words, and project
# names as `trevalin list --names` prints them.

set -l commands mark note list show export import help

function __trevalin_projects
    # A lock held by a long command must not freeze the prompt.
    timeout 5 trevalin list --names 2>/dev/null
end

# Whether the command line has its command and then exactly `count` arguments.
function __trevalin_argument_count --argument-names count
    set -l positional
    set -l index 0
    for argument in (commandline -opc)
        set index (math $index + 1)
        # The program and its command.
        test $index -le 2; and continue
        string match -q -- '-*' $argument; or set -a positional $argument
    end
    test (count $positional) -eq $count
end

complete -c trevalin -f
complete -c trevalin -n __fish_use_subcommand -s h -l help -d 'print the help'
complete -c trevalin -n __fish_use_subcommand -s v -l version -d 'print the version'
complete -c trevalin -n __fish_use_subcommand -l demo -d 'open the window on sample data'
complete -c trevalin -n __fish_use_subcommand -l demo-large -d 'the same with 21 projects'

complete -c trevalin -n __fish_use_subcommand -a mark -d "set a day's mark to 1, or 0 with --zero"
complete -c trevalin -n __fish_use_subcommand -a note -d "set a day's note; - reads standard input"
complete -c trevalin -n __fish_use_subcommand -a list -d 'projects in window order'
complete -c trevalin -n __fish_use_subcommand -a show -d 'marks and notes per project and day'
complete -c trevalin -n __fish_use_subcommand -a export -d 'write the data file or a CSV table'
complete -c trevalin -n __fish_use_subcommand -a import -d "import a CSV table or Loop Habit Tracker's export"
complete -c trevalin -n __fish_use_subcommand -a help -d 'the help of the program or of a command'

complete -c trevalin -n "__fish_seen_subcommand_from $commands; and not __fish_seen_subcommand_from help" \
    -s h -l help -d "print the command's help"
complete -c trevalin -n "__fish_seen_subcommand_from mark note list show export import" \
    -l force-unlock -d 'take over a lock another computer left'

complete -c trevalin -n '__fish_seen_subcommand_from mark note; and __trevalin_argument_count 0' \
    -a '(__trevalin_projects)' -d project
complete -c trevalin -n '__fish_seen_subcommand_from mark note; and __trevalin_argument_count 1' \
    -a 'today yesterday tomorrow' -d day
complete -c trevalin -n '__fish_seen_subcommand_from mark' -l zero -d 'set the mark to 0'
complete -c trevalin -n '__fish_seen_subcommand_from mark note' -l verbose -d 'list every project for an unknown name'
complete -c trevalin -n '__fish_seen_subcommand_from list' -l json -d 'print JSON'
complete -c trevalin -n '__fish_seen_subcommand_from list' -l names -d 'print only the names'
complete -c trevalin -n '__fish_seen_subcommand_from show' -l json -d 'print JSON'
complete -c trevalin -n '__fish_seen_subcommand_from show' -l plain -d 'print lines, not a grid'
complete -c trevalin -n '__fish_seen_subcommand_from show' -l from -x -a 'today yesterday tomorrow' -d 'first day'
complete -c trevalin -n '__fish_seen_subcommand_from show' -l to -x -a 'today yesterday tomorrow' -d 'last day'
complete -c trevalin -n '__fish_seen_subcommand_from export' -l csv -d 'write a CSV table'
complete -c trevalin -n '__fish_seen_subcommand_from import' -l dry-run -d 'print what would change, write nothing'
complete -c trevalin -n '__fish_seen_subcommand_from export import' -F
complete -c trevalin -n '__fish_seen_subcommand_from help; and __trevalin_argument_count 0' -a "$commands"
