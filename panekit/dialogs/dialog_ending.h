// How the owner of a dialog hears that it ended, shared by the toolkit's dialogs: one
// close callback, called once, and the reference that keeps the dialog alive while its
// window is up.
#pragma once

#include <functional>
#include <memory>

namespace panekit {

class DialogEnding {
  public:
    // Keeps the dialog alive until End; set once, before the dialog is handed out.
    void Hold(std::shared_ptr<void> dialog);
    // Replaces the callback. When the dialog has ended and no callback has run yet, fn runs
    // at once on the calling task, so a caller that installs it right after creation never
    // misses the answer; after a callback has run, later ones are dropped.
    void Listen(std::function<void()> fn);
    // Marks the dialog ended, runs the callback and lets the dialog go; the dialog may be
    // destroyed before this returns.
    void End();

  private:
    // Guarded by the composer's update lock.
    std::function<void()> onClose;
    bool ended = false;
    bool callbackCalled = false;
    std::shared_ptr<void> self;
};

}  // namespace panekit
