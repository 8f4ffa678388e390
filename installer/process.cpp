#include "installer/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace {

std::vector<char*> ArgvFor(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (options.captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }

    // The child starts with the default action for every signal, whatever the installer
    // has installed or ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    auto argv = ArgvFor(program, args);
    pid_t pid = 0;
    int rc = options.searchPath
                 ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                 : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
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
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        result.error = std::strerror(errno);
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

// Returned by reference, so that ScopedProcessRunner replaces the stored runner itself.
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
    // Reached when the program started but waiting for it failed, which leaves both flags unset.
    return result.error;
}
