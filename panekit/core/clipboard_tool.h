// Running an external clipboard program: spawned directly (no shell), standard error on the
// null device so nothing lands on the full-screen terminal, and killed when it hangs.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace panekit {

struct ToolRun {
    bool succeeded = false;  // started, ended by itself, exit status 0
    std::string output;      // standard output, when asked for
    std::string error;       // why it did not succeed
};

// Runs command (absolute program path first). When input is set it is fed to the
// program's standard input, otherwise standard input is the null device. Standard output is
// collected when captureOutput is true, else it goes to the null device.
ToolRun RunClipboardTool(const std::vector<std::string>& command,
                         const std::optional<std::string>& input, bool captureOutput,
                         std::chrono::milliseconds timeout);

// The absolute path of an executable regular file called name in one of the absolute
// folders of searchPath, or an empty text.
std::string FindExecutable(const std::string& name, const std::string& searchPath);

}  // namespace panekit
