// hello_panekit: a window with a greeting and a Quit button; Quit asks before it ends.
#include <cstdio>

#include "panekit/controls/button.h"
#include "panekit/controls/label.h"
#include "panekit/core/composer.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/dialogs/dialog.h"

using namespace panekit;

// Called on the main loop's task when Quit is pressed.
void AskToQuit() {
    auto dlg = CreateConfirmationDialog(" Hello ", "Quit hello_panekit?", {"Yes", "No"}, 2,
                                        nullptr);
    dlg->OnClose([dlg] {
        if (dlg->Result() == DialogButton1) Stop();
    });
}

// Fills the window before it goes on the screen, so no task ever draws it half built.
void BuildHelloWindow() {
    WindowManager().AddWindow(0, 0, 40, 10, " Hello ", [](const WindowPtr& view) {
        view->SetPack(Vertical);
        view->SetPaddings(2, 2);
        view->SetGaps(KeepValue, 1);

        CreateLabel(view, 30, 1, "Hello from <c:blue bold>panekit<t:default>.", Fixed);
        auto quit = CreateButton(view, AutoSize, AutoSize, "Quit", Fixed);
        quit->OnClick([](const Event&) { AskToQuit(); });
        ActivateControl(view, quit);
    });
}

int main() {
    if (!InitLibrary()) {
        std::fprintf(stderr, "hello_panekit: %s\n", InitError().c_str());
        return 1;
    }
    BuildHelloWindow();
    MainLoop(nullptr);
    DeinitLibrary();
    return 0;
}
