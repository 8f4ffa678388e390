#!/usr/bin/env bash
# Quitting the installer, driven by keys in tmux in a sandbox: the quit question's default
# is "No" (Enter leaves the installer running), "Yes" ends it with status 0; Ctrl+Q Ctrl+Q
# ends it too. Both give the terminal back as it was and install nothing.
set -euo pipefail
source "$SOURCE_DIR/tests/e2e/lib.sh"
enter_sandbox "$@"

mkdir -p /usr/local/setup
make_package "$product" /usr/local/setup/orvantis-installer

start_installer quit-question /usr/local/setup /usr/local/setup/orvantis-installer
keys Tab Tab Tab Tab
main_enter
wait_screen "Are you sure you want to quit  Orvan"
keys Enter
wait_gone "Are you sure you want to quit"
[[ ! -e $state/rc ]] || fail "Enter on the quit question ended the installer"
# Still running and the focus back on Cancel: ask again and answer Yes.
main_enter
answer_quit_yes
wait_ended 0

start_installer ctrl-q /usr/local/setup /usr/local/setup/orvantis-installer
keys C-q C-q
wait_ended 0

[[ ! -e /usr/local/Orvantis && ! -e /usr/local/setup/OrvantisTemp.zip ]] || fail "quitting installed something"
finish
