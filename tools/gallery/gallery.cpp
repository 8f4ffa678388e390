// panekit-gallery: every toolkit control in one window, to try the toolkit by hand in a
// real terminal with the keyboard and the mouse.
//
// Tab and the arrow keys move the focus, Enter presses a button, Space toggles a check
// box. The buttons open a confirmation dialog and the file select dialog; a progress bar
// moves from a task of its own. Ctrl+Q Ctrl+Q or the Quit button ends the program.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "panekit/controls/button.h"
#include "panekit/controls/checkbox.h"
#include "panekit/controls/edit.h"
#include "panekit/controls/frame.h"
#include "panekit/controls/label.h"
#include "panekit/controls/listbox.h"
#include "panekit/controls/progressbar.h"
#include "panekit/core/composer.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/dialogs/dialog.h"
#include "panekit/dialogs/fileselectdlg.h"

namespace {

using namespace panekit;

// Raised by the controls that change from other tasks; the ticker turns it into a
// redraw event, as the installer's ticker does.
std::atomic<bool> redrawWanted{false};
// Both worker tasks poll this flag, and main clears it once the main loop has ended. That is the
// only signal that lets the two joins return.
std::atomic<bool> running{true};

// Owns the window and the controls that later calls touch again. The handlers and the progress
// task hold a bare this pointer, so the object must outlive the main loop and the mover thread.
class Gallery {
  public:
    void Build();
    void MoveProgress();

  private:
    void buildControls(const ControlPtr& parent);
    void buildButtons(const ControlPtr& parent);
    void askQuestion();
    void chooseFile(bool folders);
    std::string startFolder();
    // Safe from any task: the label is changed under the composer's update lock.
    void showStatus(const std::string& text);

    std::shared_ptr<Window> view;
    std::shared_ptr<Label> status;
    std::shared_ptr<ProgressBar> progress;
    std::shared_ptr<EditField> edit;
    std::shared_ptr<ListBox> list;
};

// Builds the window from top to bottom in creation order. The handlers hooked up on the way write
// to status, which is created near the end, so none of them may run before this method has
// finished.
void Gallery::Build() {
    view = WindowManager().AddWindow(0, 0, 76, 22, " panekit gallery ");
    ScopedUpdate update(WindowManager());
    view->SetPack(Vertical);
    view->SetGaps(KeepValue, 1);

    CreateLabel(view, 72, 1,
                "Tab/arrows: focus  Enter: press  Space: toggle  <c:red bold>Ctrl+Q "
                "Ctrl+Q<t:default>: quit",
                Fixed);
    auto middle = CreateFrame(view, 1, 10, BorderNone, 1);
    middle->SetGaps(2, KeepValue);
    buildControls(middle);

    list = CreateListBox(middle, 24, 10, 1);
    // With the coloured line the list holds 31 items at a height of 10, so there is something to
    // scroll.
    for (int i = 1; i <= 30; ++i) list->AddItem("List line " + std::to_string(i));
    list->AddItem("<c:yellow bold>A coloured line");
    list->OnSelectItem([this](Event ev) { showStatus("List: " + ev.Msg); });

    progress = CreateProgressBar(view, 70, 1, Fixed);
    // These limits match the values 0 to 100 that MoveProgress cycles through; change both
    // together.
    progress->SetLimits(0, 100);
    progress->SetTitle("{{percent}}% from a task of its own");

    auto buttons = CreateFrame(view, 1, 4, BorderNone, Fixed);
    buttons->SetGaps(1, KeepValue);
    buildButtons(buttons);

    status = CreateLabel(view, 70, 1, "Status: nothing happened yet", Fixed);
    status->SetTextDisplay(AlignRight);
    ActivateControl(view, list);
}

void Gallery::buildControls(const ControlPtr& parent) {
    auto box = CreateFrame(parent, 40, 10, BorderThin, Fixed);
    box->SetTitle("Controls");
    box->SetPack(Vertical);
    box->SetGaps(KeepValue, 1);

    auto check = CreateCheckBox(box, AutoSize, "A check box", Fixed);
    check->OnChange(
        [this](std::int64_t state) { showStatus("Check box state " + std::to_string(state)); });
    auto threeState = CreateCheckBox(box, AutoSize, "A three-state check box", Fixed);
    threeState->SetAllow3State(true);
    threeState->OnChange([this](std::int64_t state) {
        showStatus("Three-state box state " + std::to_string(state));
    });
    // Kept in a member because startFolder reads its text later. The initial text does not begin
    // with a slash, so the file dialogs start in the working folder until a path is typed here.
    edit = CreateEditField(box, 36, "Type here; Ctrl+C/Ctrl+V copy and paste", Fixed);
    edit->OnChange([this](const Event& ev) { showStatus("Edit: " + ev.Msg); });
    auto disabled = CreateEditField(box, 36, "A disabled edit field", Fixed);
    disabled->SetEnabled(false);
}

void Gallery::buildButtons(const ControlPtr& parent) {
    auto question = CreateButton(parent, AutoSize, AutoSize, "Question", Fixed);
    question->OnClick([this](const Event&) { askQuestion(); });
    auto file = CreateButton(parent, AutoSize, AutoSize, "Open file", Fixed);
    file->OnClick([this](const Event&) { chooseFile(false); });
    auto folder = CreateButton(parent, AutoSize, AutoSize, "Folder", Fixed);
    folder->OnClick([this](const Event&) { chooseFile(true); });
    auto shadowed = CreateButton(parent, AutoSize, AutoSize, "Shadow", Fixed);
    shadowed->SetShadowType(ShadowHalf);
    shadowed->OnClick([this](const Event&) { showStatus("The shadowed button was pressed"); });
    auto quit = CreateButton(parent, AutoSize, AutoSize, "Quit", Fixed);
    quit->OnClick([](const Event&) { Stop(); });
}

// Only opens the dialog. The answer is reported later, from the close handler.
void Gallery::askQuestion() {
    auto dlg = CreateConfirmationDialog(
        " Question ", "Do you like this toolkit?\nThe dialog wraps long questions over its lines.",
        {"Yes", "No", "Maybe"}, 1, &redrawWanted);
    dlg->OnClose([this, dlg] {
        // Indexed by Result() + 1: -1 gives the first text, 1 gives "Yes" at index 2 and 3 gives
        // "Maybe" at index 4. Result 0 has an empty text. A further button needs a further entry
        // here.
        static const char* const answers[] = {"closed without an answer", "", "Yes", "No", "Maybe"};
        showStatus(std::string("Question answered: ") + answers[dlg->Result() + 1]);
    });
}

void Gallery::chooseFile(bool folders) {
    auto dlg = CreateFileSelectDialog(
        folders ? " Choose a folder " : " Open a file ", folders ? "*" : "*.txt,*.md,*.cpp,*.h",
        startFolder(), folders, folders, folders ? "Selected folder:" : "", "", "", "");
    dlg->OnClose([this, dlg] {
        // The path and the Exists flag are read only after a choice has been made.
        if (!dlg->Selected) {
            showStatus("Nothing chosen");
            return;
        }
        showStatus("Chosen: " + dlg->FilePath + (dlg->Exists ? " (exists)" : " (new)"));
    });
}

// The edit field's text when it is an absolute path, else the working folder.
std::string Gallery::startFolder() {
    const std::string typed = edit->Title();
    return typed.starts_with('/') ? typed : std::string();
}

void Gallery::showStatus(const std::string& text) {
    {
        // The inner block ends the update before the flag below is raised. Raised earlier, the
        // flag could be consumed by the ticker before the new text was in place.
        ScopedUpdate update(WindowManager());
        status->SetTitle("Status: " + text);
    }
    redrawWanted.store(true);
}

void Gallery::MoveProgress() {
    // The modulo by 101 lets 100 itself be shown before the value wraps to 0. At 100 ms a step,
    // one pass takes about ten seconds.
    for (int value = 0; running.load(); value = (value + 1) % 101) {
        progress->SetValue(value, &redrawWanted);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void tickRedraws() {
    while (running.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The exchange reads and clears the flag in one step, so a request raised in between is
        // not lost. Several changes within one 200 ms period lead to a single redraw event.
        if (redrawWanted.exchange(false)) PutEvent(BareEvent(EventRedraw));
    }
}

}  // namespace

int main() {
    // Must come before any control is created. On failure no thread has been started yet, so
    // returning at once is enough.
    if (!InitLibrary()) {
        std::fprintf(stderr, "panekit-gallery: %s\n", InitError().c_str());
        return 1;
    }
    Gallery gallery;
    gallery.Build();
    std::thread mover(&Gallery::MoveProgress, &gallery);
    std::thread ticker(tickRedraws);

    MainLoop(nullptr);

    // The order matters: clear the flag, wait for both tasks, and only then shut the library down,
    // because both tasks call into the toolkit until they end. Each task notices the flag after
    // its current sleep, at most about 200 ms.
    running.store(false);
    mover.join();
    ticker.join();
    DeinitLibrary();
    return 0;
}
