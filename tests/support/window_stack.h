// The one way the toolkit's tests put a window of their own making (a recording window,
// a window without a builder) on the composer's stack: on top, under the composer's
// write lock, without drawing or activating it. Everything else changes the stack through
// AddWindow and DestroyWindow.
#pragma once

#include "panekit/core/composer.h"

namespace testsupport {

inline void PushWindow(const panekit::ControlPtr& window) {
    panekit::ScopedUpdate update(panekit::comp);
    panekit::comp.windows.push_back(window);
}

}  // namespace testsupport
