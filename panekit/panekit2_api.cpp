#include "panekit/panekit2_api.h"

#include "panekit/canvas.h"
#include "panekit/composer.h"
#include "panekit/fatal.h"
#include "panekit/mainloop.h"
#include "panekit/term/terminal.h"
#include "panekit/theme.h"

namespace panekit {

namespace {
// Written by InitLibrary only, on the start-up task.
std::string initError;
}  // namespace

bool InitLibrary() {
    initThemeManager();
    initComposer();
    initMainLoop();
    // A fatal error, wherever it happens, gives the terminal back before its message.
    SetFatalCleanup(DeinitLibrary);

    std::string error;
    const bool started = initCanvas(&error);
    initError =
        started ? std::string() : (error.empty() ? "the terminal could not be initialised" : error);
    return started;
}

const std::string& InitError() { return initError; }

void DeinitLibrary() {
    auto& terminal = term::CurrentTerminal();
    terminal.SetCursor(3, 3);
    terminal.Close();
}

Composer& WindowManager() { return comp; }

}  // namespace panekit
