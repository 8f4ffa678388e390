#include "installer/window/startup.h"

#include <langinfo.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <thread>

#include "installer/host/process.h"
#include "installer/run/globals.h"
#include "installer/window/installer_view.h"
#include "installer/window/ui_flags.h"
#include "panekit/core/panekit2_api.h"

namespace {

// Gives the terminal back on every way out of start-up's own task.
class LibraryGuard {
  public:
    LibraryGuard() = default;
    ~LibraryGuard() { panekit::DeinitLibrary(); }
    LibraryGuard(const LibraryGuard&) = delete;
    LibraryGuard& operator=(const LibraryGuard&) = delete;
};

void StartRedrawTicker() { std::thread(UiRedraw).detach(); }

}  // namespace

std::string Banner() {
    char line[256];
    std::snprintf(line, sizeof line, "Orvantis Linux Installer %s", VERSION.c_str());
    return std::string(line) + "  (c) Orvantis Software\n";
}

bool IsRootIdOutput(const std::string& str_Output) {
    if (str_Output.empty()) return false;
    const std::string str_Id = str_Output.substr(0, str_Output.size() - 1);
    if (str_Id.empty()) return false;
    long long i_Uid = -1;
    const char* first = str_Id.data();
    const char* last = first + str_Id.size();
    auto [end, ec] = std::from_chars(first, last, i_Uid, 10);
    if (ec != std::errc() || end != last) return false;
    return i_Uid == 0;
}

bool IsRootUser() {
    ProcessOptions options;
    options.searchPath = true;
    options.captureOutput = true;
    const ProcessResult result = RunProgram("id", {"-u"}, options);
    if (!result.Succeeded()) return false;
    return IsRootIdOutput(result.output);
}

void UiRedraw() {
    using clock = std::chrono::steady_clock;
    constexpr auto kPeriod = std::chrono::milliseconds(200);
    auto next = clock::now() + kPeriod;
    for (;;) {
        std::this_thread::sleep_until(next);
        next += kPeriod;
        UiRedrawTick();
    }
}

bool UiRedrawTick() {
    // Lowered in the same step as it is read, before the redraw is posted: a raise that
    // comes after this point asks for the next tick's redraw instead of being lost.
    if (!bl_UiRedraw.exchange(false, std::memory_order_relaxed)) return false;
    panekit::PutEvent(panekit::BareEvent(panekit::EventRedraw));
    return true;
}

void UseUtf8CharacterType() {
    if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    // glibc reads C.UTF-8 from the host's locale files; a host without them may still
    // have the common English one.
    for (const char* name : {"C.UTF-8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name)) return;
    }
    std::setlocale(LC_CTYPE, "C");
}

void StartInstaller(const std::function<void()>& fun_BeforeMainLoop) {
    UseUtf8CharacterType();
    InitProcessValues(BuiltVersion());
    const std::string str_Banner = Banner();
    std::fputs(str_Banner.c_str(), stdout);
    std::fflush(stdout);

    if (!IsRootUser()) {
        std::fputs("This program must be run as root! (sudo)\n", stderr);
        std::fflush(stderr);
        _exit(0);
    }

    {
        LibraryGuard library;
        if (!panekit::InitLibrary()) {
            std::fprintf(stderr, "Cannot take over the terminal: %s\n",
                         panekit::InitError().c_str());
            std::fflush(stderr);
            _exit(1);
        }
        StartRedrawTicker();
        CreateInstallerView();
        ListenForTerminalLoss();
        if (fun_BeforeMainLoop) fun_BeforeMainLoop();
        panekit::MainLoop(&bl_UiPause);
        WaitForUnattendedEnd();
    }

    // Other tasks may still be blocked or running: end without running destructors.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}
