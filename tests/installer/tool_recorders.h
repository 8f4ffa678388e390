// Test doubles for the companion tools and service tests: an InstallerUi that records what
// the installer shows, a process runner that records command lines instead of running them,
// and a throwaway folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "installer/host/process.h"
#include "installer/run/installer_ui.h"
#include "process_results.h"

namespace tooltest {

class RecordingUi : public InstallerUi {
  public:
    std::vector<std::string> logs;  // every log line, errors and warnings with their prefix
    std::vector<std::string> errorBoxes;
    std::vector<std::string> warningBoxes;

    void PutLog(const std::string& str_Msg) override { logs.push_back(str_Msg); }
    void PutErrorLog(const std::string& str_Msg) override { logs.push_back("[ERROR]" + str_Msg); }
    void PutWarningLog(const std::string& str_Msg) override {
        logs.push_back("[WARNING]" + str_Msg);
    }
    void SetProgress(int) override {}
    void ErrorMsgBox(const std::string& str_Msg) override {
        PutErrorLog(str_Msg);
        errorBoxes.push_back(str_Msg);
    }
    void WarningMsgBox(const std::string& str_Msg) override {
        PutWarningLog(str_Msg);
        warningBoxes.push_back(str_Msg);
    }
    int ConfirmationMsgBox2(const std::string&, int) override { return -1; }
    void PauseUi(bool bl_Pause) override { paused = bl_Pause; }

    bool paused = false;  // as the last PauseUi left it
};

struct RecordedCall {
    std::string program;
    std::vector<std::string> args;
    ProcessOptions options;
};

// Installs itself as the process runner for its lifetime. Every call is recorded and
// answered by `answer` (by default: started and exited with status 0).
class RecordingRunner {
  public:
    std::vector<RecordedCall> calls;
    std::function<ProcessResult(const RecordedCall&)> answer = [](const RecordedCall&) {
        return processresults::ExitedWith(0);
    };

    RecordingRunner() : override_(Recorder()) {}
    RecordingRunner(const RecordingRunner&) = delete;
    RecordingRunner& operator=(const RecordingRunner&) = delete;

  private:
    ProcessRunner Recorder() {
        return [this](const std::string& program, const std::vector<std::string>& args,
                      const ProcessOptions& options) {
            calls.push_back({program, args, options});
            return answer(calls.back());
        };
    }
    ScopedProcessRunner override_;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvantis-test-XXXXXX");
        if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& text,
                      std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, perms);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline constexpr auto EXECUTABLE = std::filesystem::perms::owner_all;

}  // namespace tooltest
