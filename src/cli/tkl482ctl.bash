# bash completion for tkl482ctl
_tkl482ctl() {
    local cur prev words cword
    _init_completion 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
    }
    local commands="scan dump read write default diff card station"
    local options="--port --baud -o --output --all --full --json -q --quiet --version -h --help"

    case $prev in
    --port)
        local names
        if [[ -n ${TKL482_PORTS-} ]]; then
            names=$(tr ';' '\n' <<<"$TKL482_PORTS" | cut -d= -f1)
        else
            names=$(seq -f 'COM%g' 1 16)
        fi
        COMPREPLY=($(compgen -W "$names" -- "$cur"))
        return
        ;;
    --baud)
        COMPREPLY=($(compgen -W "2400 4800 9600 14400 19200" -- "$cur"))
        return
        ;;
    -o | --output)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    esac

    local word command=""
    for word in "${words[@]:1}"; do
        case $word in
        scan | dump | read | write | default | diff | card | station)
            command=$word
            break
            ;;
        esac
    done
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif [[ $command == write || $command == diff || $command == station ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _tkl482ctl tkl482ctl
