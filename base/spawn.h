// Starting a child process with posix_spawn: a program path (or a name looked up in PATH)
// and separate arguments, never a shell, with the parent's environment and working folder.
// Standard error always goes to the null device.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct SpawnOptions {
    bool searchPath = false;  // look the program up in PATH
    int stdinFd = -1;         // the child's standard input; -1: the null device
    int stdoutFd = -1;        // the child's standard output; -1: the null device
    // Signals the child starts with the default action for, whatever the parent ignores;
    // nullptr: every signal.
    const sigset_t* defaultSignals = nullptr;
    // The child starts with no blocked signals instead of the calling thread's mask.
    bool unblockSignals = false;
};

// Starts program with argv[0] = program followed by args. Returns 0 and sets *pid, or the
// error number of the failed start.
int SpawnChild(const std::string& program, const std::vector<std::string>& args,
               const SpawnOptions& options, pid_t* pid);

// Waits for the child to end, going on after interruptions. Returns 0 and sets *status (a
// wait status), or the error number of the failed wait.
int WaitForExit(pid_t pid, int* status);
