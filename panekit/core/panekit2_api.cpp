#include "panekit/core/panekit2_api.h"

#include "panekit/core/composer.h"
#include "panekit/core/mainloop.h"
#include "panekit/draw/canvas.h"
#include "panekit/draw/fatal.h"
#include "panekit/draw/theme.h"
#include "panekit/term/terminal.h"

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
