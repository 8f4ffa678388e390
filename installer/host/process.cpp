#include "installer/host/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/spawn.h"

namespace {

std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return out;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    ProcessResult result;
    int pipeFds[2] = {-1, -1};
    if (options.captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }

    // The child starts with the default action for every signal, whatever the installer
    // has installed or ignored.
    SpawnOptions spawn;
    spawn.searchPath = options.searchPath;
    spawn.stdoutFd = pipeFds[1];
    pid_t pid = 0;
    const int rc = SpawnChild(program, args, spawn, &pid);
    if (options.captureOutput) close(pipeFds[1]);
    if (rc != 0) {
        if (options.captureOutput) close(pipeFds[0]);
        result.error = "fork/exec " + program + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;
    if (options.captureOutput) {
        result.output = ReadAll(pipeFds[0]);
        close(pipeFds[0]);
    }

    int status = 0;
    if (const int err = WaitForExit(pid, &status); err != 0) {
        result.error = std::strerror(err);
        return result;
    }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.termSignal = WTERMSIG(status);
    }
    return result;
}

static ProcessRunner& CurrentProcessRunner() {
    static ProcessRunner runner = RunProcess;
    return runner;
}

ScopedProcessRunner::ScopedProcessRunner(ProcessRunner runner)
    : saved_(std::exchange(CurrentProcessRunner(), std::move(runner))) {}

ScopedProcessRunner::~ScopedProcessRunner() { CurrentProcessRunner() = std::move(saved_); }

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    return CurrentProcessRunner()(program, args, options);
}

std::string DescribeFailure(const ProcessResult& result) {
    if (!result.started) return result.error;
    if (result.signaled) return std::string("signal: ") + strsignal(result.termSignal);
    if (result.exited) return "exit status " + std::to_string(result.exitStatus);
    return result.error;
}
