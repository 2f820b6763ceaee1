# SPDX-License-Identifier: GPL-2.0-or-later
# Bash completion for quorlix-install and quorlix-command: the options, and
# folders or files for the values that name them.
_quorlix() {
    local current=${COMP_WORDS[COMP_CWORD]}
    local previous=${COMP_WORDS[COMP_CWORD-1]}
    case $previous in
    --screens | --trace)
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
        return
        ;;
    --drive)
        # LETTER=FOLDER: the folder after the letter.
        if [[ $current == [A-Ya-y]=* ]]; then
            mapfile -t COMPREPLY < <(compgen -d -P "${current:0:2}" -- "${current:2}")
        fi
        return
        ;;
    --display)
        mapfile -t COMPREPLY < <(compgen -W "screen stream" -- "$current")
        return
        ;;
    --env | --unset-env) return ;;
    esac
    if [[ $current == -* ]]; then
        local options
        options=$("$1" --help 2>/dev/null | grep -o -- '--[a-z-]*' | sort -u)
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    fi
}
complete -o filenames -F _quorlix quorlix-install quorlix-command
