// The installer image for the terminal restore test: the shipped installer plus a fault
// hook. With ORVANTIS_TEST_FAULT set to "fatal" or "throw", a task raises a fatal error or
// lets an exception escape half a second after the main loop has started. Unset, the
// image behaves as the shipped one. The shipped image is built without this file.
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "installer/window/startup.h"
#include "panekit/draw/fatal.h"

namespace {

void StartTestFault() {
    const char* fault = std::getenv("ORVANTIS_TEST_FAULT");
    if (!fault) return;
    const std::string kind = fault;
    if (kind != "fatal" && kind != "throw") return;
    std::thread([kind] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (kind == "fatal") panekit::Fatal("Test fault: fatal error");
        throw std::runtime_error("Test fault: uncaught exception");
    }).detach();
}

}  // namespace

int main() { StartInstaller(StartTestFault); }
