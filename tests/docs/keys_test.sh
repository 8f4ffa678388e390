#!/usr/bin/env bash
# The keys and mouse actions that docs/installing.md names, tried on the real installer in
# tmux inside a sandbox, each seen by its effect on the screen: Arrow Down and Up, Tab
# (also round from Cancel),
# Ctrl+R, Left, Home, Backspace and Delete in the destination field, Enter on Cancel and
# on the Destination Folder button, Enter answering the quit question's default (No), Esc
# closing nothing and cancelling a first Ctrl+Q, Backspace going up in the folder chooser,
# a click on a button and on the [X] of a dialog, and the [X] of the main window ending
# the installer. (Space on the check box and Ctrl+Q Ctrl+Q are tried by the screen
# capture behind the docs.screens_test test.)
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

mkdir -p /usr/local/setup
make_package "$product" /usr/local/setup/orvantis-installer

# click X Y: a left press and release at a cell (0-based), as the terminal reports them.
click() {
    local x y
    x=$(printf '\\x%x' $(($1 + 33)))
    y=$(printf '\\x%x' $(($2 + 33)))
    keys -l "$(printf "\e[M %b%b" "$x" "$y")"
    keys -l "$(printf "\e[M#%b%b" "$x" "$y")"
}
field() { screen | sed -n 4p | cut -c 27-76 | sed 's/ *$//'; }
field_is() { [[ $(field) == "$1" ]]; }
wait_field() { wait_for "the destination field to read \"$1\"" field_is "$1"; }
# The chooser's folder label: its first row inside the window, which starts on row 3.
chooser_folder_is() { screen | sed -n 5p | grep -qE "^\|\s+\|$1\s+\|"; }

start_installer keys /usr/local/setup /usr/local/setup/orvantis-installer
wait_field /usr/local/Orvantis

# The focus starts on the Destination Folder button; Arrow Down reaches the field.
keys Down C-r
wait_field ""
keys -l /opt/Orvantis
wait_field /opt/Orvantis
keys Left Left BSpace
wait_field /opt/Orvanis
keys Home
keys -l X
wait_field X/opt/Orvanis
keys Home DC
wait_field /opt/Orvanis

# Tab: the log, OK, Cancel; Enter on Cancel asks, Enter answers the default No.
keys Tab Tab Tab
main_enter
wait_screen "Are you sure you want to quit"
keys Enter
wait_gone "Are you sure you want to quit"

# The focus is back on Cancel; Tab wraps round to the Destination Folder button. The
# field kept its cursor (at the start, after Home).
keys Tab Down
keys -l Z
wait_field Z/opt/Orvanis

# Esc cancels a first Ctrl+Q: the installer goes on and the field still takes keys.
keys C-q Escape C-q
keys -l Y
wait_field ZY/opt/Orvanis

# Arrow Up goes back to the button; Enter on it opens the chooser on the proposed folder's
# parent; Esc leaves it open; Backspace in its list goes up; its [X] closes it.
keys Up Enter
wait_screen "Destination Folder  (*)"
wait_for "the chooser to list /usr/local" chooser_folder_is /usr/local
keys Escape BSpace
wait_for "the chooser to list /usr" chooser_folder_is /usr
shows "Destination Folder  (*)" || fail "Esc closed the folder chooser"
click 70 3  # the chooser's [X], on its top row
wait_gone "Destination Folder  (*)"

# A click on the button opens it again; the main window's [X] is not reachable under it.
click 6 3
wait_screen "Destination Folder  (*)"
click 70 3  # the chooser's [X], on its top row
wait_gone "Destination Folder  (*)"

# The [X] of the main window ends the installer at once, without a question.
click 76 0
wait_ended 0

finish
