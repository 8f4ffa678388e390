// Runs the service registration against the real /etc for tests/e2e/service_test.sh, which
// starts it inside a private mount namespace with a throwaway copy bound over /etc. It
// refuses to run unless something is mounted at /etc, so the host's /etc is never written.
//
//   service_host_driver SetupInitd|StopOrvantis DESTINATION REPORT
//
// REPORT receives the log lines the step wrote, one a line, then "result: ok" or
// "result: " and the step's error text. Exit status 0 once the report is written, 2 when
// the driver could not run the step (usage, no private /etc, unwritable report).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/run/installer_ui.h"
#include "installer/run/service.h"

namespace {

// True when something is mounted at /etc (the test script's bind mount).
bool EtcIsAMountPoint() {
    std::ifstream mountinfo("/proc/self/mountinfo");
    for (std::string line; std::getline(mountinfo, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        fields >> id >> parent >> device >> root >> mountPoint;
        if (mountPoint == "/etc") return true;
    }
    return false;
}

// Keeps every log line; the registration asks no questions and shows no boxes, so those
// only log.
class LogRecorder : public InstallerUi {
  public:
    std::vector<std::string> lines;

    void PutLog(const std::string& str_Msg) override { lines.push_back(str_Msg); }
    void PutErrorLog(const std::string& str_Msg) override { lines.push_back("[ERROR]" + str_Msg); }
    void PutWarningLog(const std::string& str_Msg) override {
        lines.push_back("[WARNING]" + str_Msg);
    }
    void SetProgress(int) override {}
    void ErrorMsgBox(const std::string& str_Msg) override { PutErrorLog(str_Msg); }
    void WarningMsgBox(const std::string& str_Msg) override { PutWarningLog(str_Msg); }
    int ConfirmationMsgBox2(const std::string&, int) override { return -1; }
};

// The step's outcome: "ok" or its error text.
std::string RunStep(const std::string& step, const std::string& destination, LogRecorder& ui) {
    if (step == "SetupInitd") {
        const std::string err = SetupInitd(ui, destination);
        return err.empty() ? "ok" : err;
    }
    StopOrvantis(destination);
    return "ok";
}

bool WriteReport(const std::string& path, const LogRecorder& ui, const std::string& outcome) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : ui.lines) out << line << "\n";
    out << "result: " << outcome << "\n";
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 3 || (args[0] != "SetupInitd" && args[0] != "StopOrvantis")) {
        std::cerr << "usage: service_host_driver SetupInitd|StopOrvantis DESTINATION REPORT\n";
        return 2;
    }
    if (!EtcIsAMountPoint()) {
        std::cerr << "service_host_driver: refusing to run without a private /etc mounted\n";
        return 2;
    }
    LogRecorder ui;
    const std::string outcome = RunStep(args[0], args[1], ui);
    if (!WriteReport(args[2], ui, outcome)) {
        std::cerr << "service_host_driver: cannot write " << args[2] << "\n";
        return 2;
    }
    return 0;
}
