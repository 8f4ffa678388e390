// ConfirmationDialog: the toolkit's modal question box. A window with a multi-line
// question and one to three buttons; the caller learns the answer through Result and
// a close callback.
//
//   auto dlg = CreateConfirmationDialog(" Setup ", "Quit now?", {"Yes", "No"}, 2, &redraw);
//   dlg->OnClose([dlg] { if (dlg->Result() == DialogButton1) Stop(); });
//
// The dialog may be created from any task. Its handlers, and the close callback, run
// on the main loop's task; a callback that wakes a waiting task must not block. The
// dialog object stays alive while its window is on the screen, whether or not the
// caller keeps the returned pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panekit/consts.h"
#include "panekit/dialogs/dialog_ending.h"

namespace panekit {

class Window;

class ConfirmationDialog : public std::enable_shared_from_this<ConfirmationDialog> {
  public:
    // Use CreateConfirmationDialog.
    ConfirmationDialog() = default;
    ConfirmationDialog(const ConfirmationDialog&) = delete;
    ConfirmationDialog& operator=(const ConfirmationDialog&) = delete;

    // Called once, on the main loop's task, after the dialog was answered or closed and
    // Result holds its final value. Replaces an earlier callback. When the dialog ended
    // before any callback was installed, fn runs at once on the calling task; after a
    // callback has run, later ones are dropped.
    void OnClose(std::function<void()> fn);
    // DialogAlive while open; DialogButton1..3 after that button; DialogClosed after the
    // window was closed without a button.
    std::int64_t Result() const;

    // The dialog's window; it belongs to the composer from creation on.
    std::shared_ptr<Window> View;

  private:
    friend std::shared_ptr<ConfirmationDialog> CreateConfirmationDialog(
        const std::string& title, const std::string& question,
        const std::vector<std::string>& buttons, int defaultButton, std::atomic<bool>* redraw);

    void buildContents(const std::string& question, const std::vector<std::string>& captions,
                       int defaultButton);
    void answer(std::int64_t button);
    bool closeRequested(const Event& ev);

    std::atomic<std::int64_t> result{DialogAlive};
    // The close callback, and the reference that keeps the dialog alive while its window
    // is up.
    DialogEnding ending;
};

using ConfirmationDialogPtr = std::shared_ptr<ConfirmationDialog>;

// Opens the dialog on top of every window, centred by the terminal size: its corner at
// (width / 2 - 12, height / 2 - 8). An empty button list gives one "OK" button; captions
// after the third are ignored. defaultButton (1..3) names the button that has the focus;
// any other value, or a number beyond the buttons, gives it to the first. When redraw is
// not null, *redraw is set to true once the dialog is built.
ConfirmationDialogPtr CreateConfirmationDialog(const std::string& title,
                                               const std::string& question,
                                               const std::vector<std::string>& buttons,
                                               int defaultButton, std::atomic<bool>* redraw);

}  // namespace panekit
