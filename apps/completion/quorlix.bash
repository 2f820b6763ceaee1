# SPDX-License-Identifier: GPL-2.0-or-later
# Bash completion for quorlix-install and quorlix-command: the options, and
# folders or files for the values that name them.
#
# Bash splits the line into COMP_WORDS at the characters of COMP_WORDBREAKS,
# '=' among them, so "--drive C=/tm" reaches a completion function as
# "--drive", "C", "=", "/tm". The words are taken from the line itself here,
# split at blanks only; the candidates then lose what bash keeps of its own
# current word's start.

# _quorlix_words: sets cur (the word under the cursor, up to it) and prev (the
# one before it) as split at blanks.
_quorlix_words() {
    local line=${COMP_LINE:0:COMP_POINT}
    cur=${line##*[[:space:]]}
    local rest=${line%"$cur"}
    rest=${rest%"${rest##*[![:space:]]}"}
    prev=${rest##*[[:space:]]}
}

# _quorlix_after_options: true when a word before cur ends the options: the
# first argument or "--" (the programs read options up to there only). A
# value-taking option, also abbreviated, takes the next word as its value.
_quorlix_after_options() {
    local line=${COMP_LINE:0:COMP_POINT} word name takes_value=
    local -a words
    read -r -a words <<<"${line%"$cur"}"
    for word in "${words[@]:1}"; do
        if [[ -n $takes_value ]]; then
            takes_value=
        elif [[ $word == -- || $word != -?* ]]; then
            return 0
        elif [[ $word == --?* && $word != *=* ]]; then
            for name in drive env unset-env screens display trace; do
                [[ --$name == "$word"* ]] && takes_value=1
            done
        fi
    done
    return 1
}

# _quorlix_reply CANDIDATES...: COMPREPLY from candidates for all of cur,
# each without the part that bash keeps: up to the last break character.
_quorlix_reply() {
    local kept=${cur%"${cur##*[$COMP_WORDBREAKS]}"} candidate
    COMPREPLY=()
    for candidate in "$@"; do COMPREPLY+=("${candidate#"$kept"}"); done
}

_quorlix() {
    local cur prev option value
    _quorlix_words
    _quorlix_after_options && return 0
    # "--option=value" as one word, or "--option" "value".
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        value=${cur#*=}
    else
        option=$prev
        value=$cur
    fi
    local head=${cur%"$value"} letter
    local -a found=()
    case $option in
    --screens | --trace)
        mapfile -t found < <(compgen -f -- "$value")
        ;;
    --drive)
        # LETTER=FOLDER: the folder after the letter.
        [[ $value == [A-Ya-y]=* ]] || return 0
        letter=${value:0:2}
        mapfile -t found < <(compgen -d -- "${value:2}")
        found=("${found[@]/#/$letter}")
        ;;
    --display)
        mapfile -t found < <(compgen -W "screen stream" -- "$value")
        ;;
    --env | --unset-env) return 0 ;;
    *)
        [[ $cur == -* ]] || return 0
        local options
        options=$("$1" --help 2>/dev/null | grep -o -- '--[a-z-]*' | sort -u)
        mapfile -t found < <(compgen -W "$options" -- "$cur")
        head=
        ;;
    esac
    _quorlix_reply "${found[@]/#/$head}"
}
complete -o filenames -F _quorlix quorlix-install quorlix-command
