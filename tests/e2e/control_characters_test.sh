#!/usr/bin/env bash
# Folder names with control characters, shown by the real installer's folder chooser in
# tmux: an escape sequence in a name must not reach the terminal (it would retitle the
# pane), and a carriage return must not move the cursor out of the list (it would break
# the chooser's frame). Each control shows as one substitute cell.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"
export LC_ALL=C.UTF-8  # so that bash counts the captured rows in characters

mkdir -p /usr/local/setup
make_package "$product" /usr/local/setup/orvantis-installer
# The chooser opens on the folder above the proposed destination, /usr/local/Orvantis.
mkdir "/usr/local/cr"$'\r'"XX" "/usr/local/evil"$'\e'"]2;TITLE"$'\a'"dir"

start_installer chooser /usr/local/setup /usr/local/setup/orvantis-installer
title_before=$(tm display-message -p -t "$pane" '#{pane_title}')
[[ $title_before != TITLE ]] || fail "the pane is titled TITLE before the chooser opened"

keys Enter  # the focus starts on the Destination Folder button
wait_screen "Selected folder:"
wait_screen "setup/"  # the last entry, drawn after the two odd ones

title_after=$(tm display-message -p -t "$pane" '#{pane_title}')
[[ $title_after == "$title_before" ]] ||
    fail "the pane title changed from \"$title_before\" to \"$title_after\""

# The chooser at (10, 3), 62 columns wide (moved up from row 4 so that it fits 24 rows);
# its list from row 6, scroll bar in column 58.
sub=$'\uFFFD'
expected=(
    "| ..                                            ^            |"
    "| cr${sub}XX/                                        O            |"
    "| evil${sub}]2;TITLE${sub}dir/                            |    OK      |"
    "| setup/                                        |            |"
)
mapfile -t rows < <(screen)
for i in "${!expected[@]}"; do
    row=${rows[6 + i]}
    [[ ${row:10:62} == "${expected[i]}" ]] ||
        fail "chooser row $((6 + i)) is \"${row:10:62}\", expected \"${expected[i]}\""
    # The main window's borders, 78 columns apart.
    [[ ${row:0:1} == "|" && ${row:77:1} == "|" ]] ||
        fail "main window row $((6 + i)) is broken: \"$row\""
done

keys C-w C-c  # closes the chooser
wait_gone "Selected folder:"
keys Escape C-q C-q  # Escape ends the Ctrl+W prefix, which a matched command leaves pending
wait_ended 0
finish
