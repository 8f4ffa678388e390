#!/usr/bin/env bash
# The real installer package with every terminal type an administrator is likely to have,
# each in its own tmux pane in a sandbox. For each type the window is drawn, the pane's
# modes show the sequence set in use (alternate screen, mouse reporting and cursor-key mode
# for emulators, none of them for the VT100 family), Arrow Up (whose bytes depend on that
# set) moves the focus to Cancel and Enter there asks the quit question, Ctrl+Q Ctrl+Q
# quits with status 0, and the terminal's modes are as before. A TERM that is not set, empty
# or "dumb" is refused with one line that says what to set. A management setup started
# under a terminal type that needed a fallback still sees that type in its TERM.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

test_product=$work/product
cp -a "$product" "$test_product"
cat >"$test_product/OrvantisMan" <<'TOOL'
#!/bin/sh
. "$(dirname -- "$0")/lib/orvantis.sh"
printf 'TERM=%s TERMINFO=%s\n' "${TERM-<unset>}" "${TERMINFO-<unset>}" >"$orvantis_home/Log/setup.env"
TOOL
chmod 755 "$test_product/OrvantisMan"
mkdir -p /usr/local/setup
package=/usr/local/setup/orvantis-installer
make_package "$test_product" $package

# alternate screen, mouse button and SGR reporting, application cursor keys
pane_modes() {
    tm display-message -p -t "$pane" \
        '#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}#{keypad_cursor_flag}'
}
quit_question_shown() { shows "Are you sure you want to quit"; }

# The modes column: 1111 for a set with the alternate screen, mouse reporting and the
# cursor keys' application mode (rxvt-unicode's set leaves them in normal mode); 0000 for
# the VT100 family's set, which has none of them.
while read -r term modes lang; do
    start_installer "term-$term${lang:+-$lang}" /usr/local/setup $package \
        -u TERMINFO TERM="$term" LANG="${lang:-C.UTF-8}" LC_ALL="${lang:-C.UTF-8}" || continue
    wait_for "OK and Cancel to be drawn" main_buttons_up || continue
    [[ $(pane_modes) == "$modes" ]] ||
        fail "pane modes $(pane_modes) (alternate, mouse, SGR mouse, cursor keys), expected $modes"
    # From the first control, Arrow Up moves the focus round to the last one, Cancel.
    keys Up
    main_enter
    wait_for "the quit question" quit_question_shown || continue
    keys Enter
    wait_gone "Are you sure you want to quit" || continue
    keys C-q C-q
    wait_ended 0
done <<'TABLE'
xterm 1111
xterm-256color 1111
xterm-kitty 1111
screen 1111
tmux 1111
tmux-256color 1111
rxvt-unicode 1110
putty 1111
putty-256color 1111
alacritty 1111
no-such-terminal 1111
linux 0000
vt100 0000
vt102 0000
vt220 0000
xterm-256color 1111 C
vt100 0000 C
TABLE

advice="set TERM=xterm (or the name of your terminal) and start again"
refusal() {
    launch_installer "$1" /usr/local/setup $package "${@:3}"
    wait_for "the line \"Cannot take over the terminal: $2; $advice\"" \
        shows_line "Cannot take over the terminal: $2; $advice" || true
    wait_ended 1
}
refusal term-unset "TERM is not set" -u TERM
refusal term-empty "TERM is not set" TERM=
refusal term-dumb 'TERM is "dumb", which cannot show a window' TERM=dumb

# A fresh install under a type that needed a fallback: the management setup, a child of
# the installer, inherits TERM exactly as the installer was given it.
start_installer setup-env /usr/local/setup $package -u TERMINFO TERM=putty
press_ok
wait_screen "Run as Linux service to start ?"
keys Enter
wait_screen "[X] Run Orvantis Management"
keys Enter
wait_ended 0
setup_env=$(cat /usr/local/Orvantis/Log/setup.env 2>/dev/null || echo "nothing recorded")
[[ $setup_env == "TERM=putty TERMINFO=<unset>" ]] ||
    fail "the management setup saw \"$setup_env\", expected \"TERM=putty TERMINFO=<unset>\""

finish
