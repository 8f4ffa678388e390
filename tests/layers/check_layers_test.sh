#!/usr/bin/env bash
# scripts/check_layers.py, which the build runs before it compiles panekit and the installer,
# on two small trees: one whose includes all point down (passes silently) and one with an
# upward include from every kind of place in both (fails, naming each file, line and include).
set -uo pipefail
fixtures=$SOURCE_DIR/tests/fixtures/layers
failed=0

check() {  # FIXTURE EXPECTED_STATUS EXPECTED_OUTPUT
    local output status
    output=$(python3 "$SOURCE_DIR/scripts/check_layers.py" "$fixtures/$1" 2>&1)
    status=$?
    if [[ $status != "$2" || $output != "$3" ]]; then
        echo "FAIL: $1: status $status (expected $2), output:"
        echo "$output"
        echo "expected:"
        echo "$3"
        failed=1
    else
        echo "ok: $1"
    fi
}

check downward 0 ""

order="consts, term, draw, core, controls, dialogs"
steps="engine, host, run, window"
check upward 1 "\
panekit/consts.h:3: includes \"panekit/term/screen.h\" of the term layer, above its own consts layer (layers from the bottom: $order)
panekit/core/window.cpp:3: includes \"installer/installer.h\" of installer/, which stands above every panekit layer
panekit/core/window.cpp:4: includes \"tools/pack/pack.h\" of tools/, which stands above every panekit layer
panekit/draw/pen.h:3: includes \"panekit/controls/button.h\" of the controls layer, above its own draw layer (layers from the bottom: $order)
panekit/draw/pen.h:5: includes \"panekit/extras/shade.h\", which is in no panekit layer (layers: $order)
panekit/term/screen.cpp:4: includes \"panekit/draw/textutil.h\" of the draw layer, above its own term layer (layers from the bottom: $order)
panekit/widgets/gauge.h: widgets/ is not a panekit layer (layers: $order)
installer/loose.cpp: in no installer layer (layers: $steps)
installer/engine/reader.cpp:2: includes \"installer/run/step.h\" of the run layer, above its own engine layer (layers from the bottom: $steps)
installer/engine/reader.cpp:3: includes \"panekit/core/window.h\" of panekit, which only the window layer may use
installer/engine/reader.cpp:4: includes \"tools/pack/pack.h\" of tools/, which stands above every installer layer
installer/extras/shade.h: extras/ is not an installer layer (layers: $steps)
installer/host/mover.cpp:2: includes \"installer/window/view.h\" of the window layer, above its own host layer (layers from the bottom: $steps)
installer/host/mover.cpp:3: includes \"installer/gui/box.h\", which is in no installer layer (layers: $steps)
installer/run/step.cpp:2: includes \"panekit/controls/button.h\" of panekit, which only the window layer may use
layer check failed (15 above): a file may include only its own layer and the layers below it"

# The real tree, as the build checks it.
check ../../.. 0 ""  # the repository itself

exit $failed
