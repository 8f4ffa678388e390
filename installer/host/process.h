// Child processes: a program path (or a name looked up in PATH) and separate arguments,
// never a shell. Standard streams go to the null device unless output is captured.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
    bool started = false;   // false: the program could not be started (see error)
    bool exited = false;    // ended normally; exitStatus is valid
    int exitStatus = -1;
    bool signaled = false;  // killed by a signal; termSignal is valid
    int termSignal = 0;
    std::string output;     // captured standard output, when asked for
    std::string error;      // why it could not be started or waited for

    bool Succeeded() const { return started && exited && exitStatus == 0; }
};

struct ProcessOptions {
    bool searchPath = false;     // look the program up in PATH
    bool captureOutput = false;  // collect standard output into ProcessResult::output
};

// Starts the program and waits for it.
using ProcessRunner = std::function<ProcessResult(
    const std::string& program, const std::vector<std::string>& args, const ProcessOptions&)>;

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// Puts another runner in place of RunProcess for its lifetime (tests record command lines
// with it) and puts the one before back when it goes. Overrides nest: the last one made is
// the first one to go.
class ScopedProcessRunner {
  public:
    explicit ScopedProcessRunner(ProcessRunner runner);
    ~ScopedProcessRunner();
    ScopedProcessRunner(const ScopedProcessRunner&) = delete;
    ScopedProcessRunner& operator=(const ScopedProcessRunner&) = delete;

  private:
    ProcessRunner saved_;
};

// Runs the program through the runner in place (RunProcess unless overridden).
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// A text for the user: "exit status N", "signal: killed" style.
std::string DescribeFailure(const ProcessResult& result);
