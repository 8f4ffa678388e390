/*
 * Builds a modal question window and turns a button press or a window close into one final result.
 * The contents are created inside AddWindow's callback, and their handlers reach the dialog
 * through weak pointers. Both ways of ending, answer and closeRequested, first try to move result
 * away from DialogAlive; only the one that succeeds goes on to ending, which runs the close
 * callback and drops the reference that kept the dialog alive.
 */
#include "panekit/dialogs/dialog.h"

#include <algorithm>
#include <utility>

#include "panekit/controls/button.h"
#include "panekit/controls/frame.h"
#include "panekit/controls/label.h"
#include "panekit/core/composer.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/term/terminal.h"

namespace panekit {

namespace {

constexpr int DialogWidth = 40;
constexpr int DialogHeight = 5;
constexpr std::size_t MaxButtons = 3;

// Returns one to three captions and never an empty list, which is what lets buildContents index
// the created buttons without a check. Five captions, for example, give the first three.
std::vector<std::string> buttonCaptions(const std::vector<std::string>& buttons) {
    if (buttons.empty()) return {"OK"};
    const auto count = std::min(buttons.size(), MaxButtons);
    return {buttons.begin(), buttons.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The button that gets the focus, 0-based: the second or third only when asked for and
// present, the first in every other case.
std::size_t focusedButton(int defaultButton, std::size_t count) {
    // The count checks keep the index in range: DialogButton3 with two captions passes neither
    // test and gives 0.
    if (defaultButton == DialogButton2 && count >= 2) return 1;
    if (defaultButton == DialogButton3 && count >= 3) return 2;
    return 0;
}

}  // namespace

ConfirmationDialogPtr CreateConfirmationDialog(const std::string& title,
                                               const std::string& question,
                                               const std::vector<std::string>& buttons,
                                               int defaultButton, std::atomic<bool>* redraw) {
    auto dlg = std::make_shared<ConfirmationDialog>();
    // On an 80 x 25 terminal the corner comes to (40 - 12, 12 - 8) = (28, 4), with both halves
    // rounded down.
    const auto [screenW, screenH] = term::CurrentTerminal().Size();
    // View is set before the window goes on the stack: a button handler may read it as
    // soon as the window is there.
    WindowManager().AddWindow(screenW / 2 - 12, screenH / 2 - 8, DialogWidth, DialogHeight,
                              title, [&](const std::shared_ptr<Window>& view) {
                                  dlg->View = view;
                                  dlg->buildContents(question, buttonCaptions(buttons),
                                                     defaultButton);
                                  dlg->ending.Hold(dlg);
                              });
    if (redraw != nullptr) redraw->store(true, std::memory_order_relaxed);
    return dlg;
}

void ConfirmationDialog::buildContents(const std::string& question,
                                       const std::vector<std::string>& captions,
                                       int defaultButton) {
    View->SetConstraints(DialogWidth, DialogHeight);
    View->SetModal(true);
    View->SetPack(Vertical);

    CreateFrame(View, 1, 1, BorderNone, Fixed);
    auto questionRow = CreateFrame(View, 1, 1, BorderNone, 1);
    CreateFrame(questionRow, 1, 1, BorderNone, Fixed);
    auto questionLabel = CreateLabel(questionRow, 20, 5, question, 1);
    questionLabel->SetMultiline(true);
    CreateFrame(questionRow, 1, 1, BorderNone, Fixed);
    CreateFrame(View, 1, 1, BorderNone, Fixed);

    auto buttonRow = CreateFrame(View, 16, 4, BorderNone, Fixed);
    std::vector<ButtonPtr> created;
    // The dialog keeps the window through View, so a strong pointer in the window's handlers would
    // form a second cycle, one that End does not break.
    std::weak_ptr<ConfirmationDialog> weak = weak_from_this();
    for (std::size_t i = 0; i < captions.size(); ++i) {
        CreateFrame(buttonRow, 1, 1, BorderNone, 1);
        auto button = CreateButton(buttonRow, 9, AutoSize, captions[i], Fixed);
        const auto number = static_cast<std::int64_t>(i + 1);
        button->OnClick([weak, number](const Event&) {
            if (auto dlg = weak.lock()) dlg->answer(number);
        });
        created.push_back(button);
    }
    CreateFrame(buttonRow, 1, 1, BorderNone, 1);

    ActivateControl(View, created[focusedButton(defaultButton, created.size())]);
    View->OnClose([weak](const Event& ev) {
        auto dlg = weak.lock();
        return dlg ? dlg->closeRequested(ev) : true;
    });
}

void ConfirmationDialog::OnClose(std::function<void()> fn) { ending.Listen(std::move(fn)); }

std::int64_t ConfirmationDialog::Result() const { return result.load(); }

void ConfirmationDialog::answer(std::int64_t button) {
    std::int64_t expected = DialogAlive;
    // A second press, or a press after a close, finds result already changed and stops here, so
    // End is reached only once.
    if (!result.compare_exchange_strong(expected, button)) return;
    // The window's close handler sees the notice of this removal and agrees at once,
    // because the result is set.
    WindowManager().DestroyWindow(View);
    ending.End();
}

bool ConfirmationDialog::closeRequested(const Event& ev) {
    std::int64_t expected = DialogAlive;
    // When answer is destroying the window, this exchange fails because result already holds the
    // button's number; returning true lets the removal go on without a second End.
    if (!result.compare_exchange_strong(expected, DialogClosed)) return true;
    // X = 1: the composer removes the window itself once we agree.
    if (ev.X != 1) WindowManager().DestroyWindow(View);
    // With X = 1 the close callback runs here, before the composer has removed the window.
    ending.End();
    return true;
}

}  // namespace panekit
