/*
 * Changes the dialog's end state under the composer's update lock, but calls the callback only
 * after that block has released it, whether the callback came before the end or after it.
 */
#include "panekit/dialogs/dialog_ending.h"

#include "panekit/core/composer.h"
#include "panekit/core/panekit2_api.h"

namespace panekit {

void DialogEnding::Hold(std::shared_ptr<void> dialog) { self = std::move(dialog); }

void DialogEnding::Listen(std::function<void()> fn) {
    std::function<void()> callNow;
    {
        ScopedUpdate update(WindowManager());
        if (!ended) {
            onClose = std::move(fn);
        } else if (!callbackCalled && fn) {
            callbackCalled = true;
            callNow = std::move(fn);
        }
    }
    if (callNow) callNow();
}

void DialogEnding::End() {
    std::function<void()> callback;
    // Declared outside the locked block so that the dialog, and this object inside it, outlive the
    // callback even when self was the last reference.
    std::shared_ptr<void> keep;
    {
        ScopedUpdate update(WindowManager());
        ended = true;
        // Not kept once called: a callback that holds the dialog would keep it for good.
        callback = std::move(onClose);
        onClose = nullptr;
        callbackCalled = static_cast<bool>(callback);
        keep = std::move(self);
    }
    if (callback) callback();
}

}  // namespace panekit
