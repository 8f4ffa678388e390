// Drives the service registration against the real /etc for tests/e2e/service_test.sh,
// which runs it inside a private mount namespace with a throwaway copy bound over /etc.
// Outside that setting every test here is skipped, so the host's /etc is never written.
//
// Environment: ORVANTIS_SERVICE_HOST_DRIVER=1, ORVANTIS_E2E_DST (the destination),
// ORVANTIS_E2E_OUT (file that receives the log lines and the outcome).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "installer/service.h"
#include "tool_recorders.h"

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

class ServiceOnHost : public testing::Test {
  protected:
    void SetUp() override {
        const char* enabled = std::getenv("ORVANTIS_SERVICE_HOST_DRIVER");
        if (enabled == nullptr || std::string(enabled) != "1" || !EtcIsAMountPoint()) {
            GTEST_SKIP() << "run by tests/e2e/service_test.sh with a private /etc only";
        }
        dst_ = std::getenv("ORVANTIS_E2E_DST") ? std::getenv("ORVANTIS_E2E_DST") : "";
        out_ = std::getenv("ORVANTIS_E2E_OUT") ? std::getenv("ORVANTIS_E2E_OUT") : "";
        ASSERT_FALSE(out_.empty());
    }

    void Report(const tooltest::RecordingUi& ui, const std::string& outcome) {
        std::ofstream out(out_, std::ios::binary);
        for (const std::string& line : ui.logs) out << line << "\n";
        out << outcome << "\n";
    }

    std::string dst_;
    std::string out_;
};

TEST_F(ServiceOnHost, SetupInitd) {
    tooltest::RecordingUi ui;
    const std::string err = SetupInitd(ui, dst_);
    Report(ui, err.empty() ? "result: ok" : "result: " + err);
}

TEST_F(ServiceOnHost, StopOrvantis) {
    tooltest::RecordingUi ui;
    StopOrvantis(dst_);
    Report(ui, "result: ok");
}

}  // namespace
