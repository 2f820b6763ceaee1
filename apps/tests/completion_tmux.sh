#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The bash completion as bash itself calls it: an interactive bash at a
# prompt in tmux, a partial command line typed and Tab pressed, and the line
# that bash makes of it. Bash splits "--drive C=FOLDER" and "--display=VALUE"
# at '=' before the completion sees them.
#   completion_tmux.sh COMPLETION PROGRAM_FOLDER
set -euo pipefail

completion=$(realpath "$1")
programs=$(realpath "$2")
installer=$programs/quorlix-install
# shellcheck source=../../tests/support/tmux_cases.sh
. "$(dirname "$0")/../../tests/support/tmux_cases.sh"
mkdir -p "$work/top/onlydir" "$work/top/other" "$work/top/deep/inner"
touch "$work/top/plainfile"

tmux_ -f /dev/null new-session -d -x 150 -y 20 -s shell -c "$work/top" \
    env -i PATH="$programs:/usr/bin:/bin" TERM=xterm HOME="$work" HISTFILE=/dev/null bash --norc --noprofile
tmux_ send-keys -t shell "PS1='$ '; source '$completion'" Enter

# fresh_prompt: the line cleared and the screen with it, and bash shown to
# have done both: the pane holds the bare prompt only, so that what is checked
# next cannot be the last case's line still on the screen.
fresh_prompt() {
    tmux_ send-keys -t shell C-u C-l
    for _ in $(seq 300); do
        [[ $(tmux_ capture-pane -p -t shell | grep -v '^$') == '$' ]] && return 0
        sleep 0.1
    done
    fail "the prompt was not cleared: $(tmux_ capture-pane -p -t shell)"
}

# expect_completion TYPED EXPECTED: TYPED and Tab at a fresh prompt give the line
# EXPECTED (tmux shows no trailing blank, such as bash adds after a whole
# word).
expect_completion() {
    fresh_prompt
    tmux_ send-keys -t shell "$1" Tab
    local line=
    for _ in $(seq 300); do
        line=$(tmux_ capture-pane -p -t shell | grep -v '^$' | tail -n 1)
        [[ $line == "\$ $2" ]] && return 0
        sleep 0.1
    done
    fail "\"$1\" and Tab gave \"$line\", not \"\$ $2\""
}
expect_completion 'quorlix-install --dri' 'quorlix-install --drive'
expect_completion 'quorlix-command --unset' 'quorlix-command --unset-env'
# The folder after "LETTER=", as a separate word and after "--drive=".
expect_completion 'quorlix-install --drive C=on' 'quorlix-install --drive C=onlydir/'
expect_completion 'quorlix-install --drive d=de' 'quorlix-install --drive d=deep/'
expect_completion 'quorlix-install --drive C=deep/i' 'quorlix-install --drive C=deep/inner/'
expect_completion 'quorlix-install --drive C=deep/' 'quorlix-install --drive C=deep/inner/'
expect_completion 'quorlix-command --drive=E=on' 'quorlix-command --drive=E=onlydir/'
expect_completion "quorlix-install --drive C=$work/top/on" "quorlix-install --drive C=$work/top/onlydir/"
# Tab twice right after '=' lists the folders, and only those (no file).
fresh_prompt
tmux_ send-keys -t shell 'quorlix-install --drive C=' Tab Tab
wait_for shell 'onlydir/'
grep -qE '^deep/ +onlydir/ +other/ *$' "$work/shell.screen" ||
    fail "Tab Tab after --drive C= lists: $(cat "$work/shell.screen")"
# The display's two values, after '=' and as a word of their own.
expect_completion 'quorlix-install --display=st' 'quorlix-install --display=stream'
expect_completion 'quorlix-install --display=' 'quorlix-install --display=s'
expect_completion 'quorlix-command --display scr' 'quorlix-command --display screen'
# Files for the screens and the trace.
expect_completion 'quorlix-install --screens pla' 'quorlix-install --screens plainfile'
expect_completion 'quorlix-install --trace=pla' 'quorlix-install --trace=plainfile'
# Options are completed up to the first argument or "--" only: the words
# after them go to DOS. A value (after an abbreviated option too) is no argument.
expect_completion 'quorlix-install --env X=1 --dri' 'quorlix-install --env X=1 --drive'
expect_completion 'quorlix-install --en X=1 --he' 'quorlix-install --en X=1 --help'
expect_completion 'quorlix-command --ho' 'quorlix-command --host-programs'
expect_completion 'quorlix-command --display=stream --unset' 'quorlix-command --display=stream --unset-env'
# Tab there changes nothing: the letter typed after it follows the word.
expect_completion $'quorlix-command /C --dri\tX' 'quorlix-command /C --driX'
expect_completion $'quorlix-install --env X=1 -- --dri\tX' 'quorlix-install --env X=1 -- --driX'
# Tab Tab after "--" lists exactly the options the programs take: each one
# that --help lists, none of the words of its prose (--name, --dr), and each
# listed one is taken by the program.
for program in quorlix-install quorlix-command; do
    fresh_prompt
    tmux_ send-keys -t shell "$program --" Tab Tab
    wait_for shell '--children-on-terminal'
    offered=$(grep -v '^\$' "$work/shell.screen" | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    listed=$("$programs/$program" --help | grep -oE -- '^  (-h, )?--[a-z][a-z-]*' |
        grep -oE -- '--[a-z-]+' | sort -u)
    [[ $offered == "$listed" ]] || fail "$program -- Tab Tab offers: $offered; --help lists: $listed"
    for option in $offered; do
        "$programs/$program" "$option=x" --help >/dev/null 2>&1 ||
            "$programs/$program" "$option" --help >/dev/null 2>&1 ||
            fail "$program does not take the offered $option"
    done
done
expect_completion 'quorlix-install --na' 'quorlix-install --na'
# A value of an abbreviated option is completed as the option's.
expect_completion 'quorlix-install --disp=scr' 'quorlix-install --disp=screen'
expect_completion 'quorlix-install --scr pla' 'quorlix-install --scr plainfile'
echo "PASS"
