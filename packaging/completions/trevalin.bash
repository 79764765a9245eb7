# bash completion for trevalin(1): commands, options, day words, and project
# names as `trevalin list --names` prints them, quoted as the shell needs.

_trevalin_projects()
{
    # A lock held by a long command must not freeze the prompt.
    timeout 5 "${1:-trevalin}" list --names 2>/dev/null
}

_trevalin()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="mark note list show export import help"
    local days="today yesterday tomorrow"
    COMPREPLY=()

    # The command, and how many arguments it has before the word completed.
    local command="" index=0 word i
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        --from | --to) ((i++)) ;;
        --) ;;
        -*) ;;
        *)
            if [[ -z $command ]]; then
                command=$word
            else
                ((index++))
            fi
            ;;
        esac
    done

    case $prev in
    --from | --to)
        mapfile -t COMPREPLY < <(compgen -W "$days" -- "$cur")
        return
        ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--help --version --demo --demo-large" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local options="--help --force-unlock"
        case $command in
        mark) options+=" --zero --verbose" ;;
        note) options+=" --verbose" ;;
        list) options+=" --json --names" ;;
        show) options+=" --json --plain --from --to" ;;
        export) options+=" --csv" ;;
        import) options+=" --dry-run" ;;
        help) options="" ;;
        esac
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi

    case $command in
    mark | note)
        if ((index == 0)); then
            # What was typed, without its quote or backslashes, is matched
            # against the names; an unquoted word gets the names escaped.
            local typed=$cur quote=""
            if [[ $typed == [\"\']* ]]; then
                quote=${typed:0:1}
                typed=${typed:1}
            else
                typed=${typed//\\/}
            fi
            local name
            while IFS= read -r name; do
                [[ $name == "$typed"* ]] || continue
                if [[ -n $quote ]]; then
                    COMPREPLY+=("$name")
                else
                    COMPREPLY+=("$(printf '%q' "$name")")
                fi
            done < <(_trevalin_projects "${COMP_WORDS[0]}")
        elif ((index == 1)); then
            mapfile -t COMPREPLY < <(compgen -W "$days" -- "$cur")
        fi
        ;;
    export | import)
        if ((index == 0)); then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        fi
        ;;
    help)
        ((index == 0)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        ;;
    esac
}

complete -F _trevalin trevalin
