/*
 * Starts a child through posix_spawn and waits for it. SpawnChild turns the options into two
 * wrappers, one for the child's descriptors and one for its signals, whose destructors free the
 * library's objects on return. Errors come back as numbers, and the pid it sets is what
 * WaitForExit takes.
 */
#include "base/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

class FileActions {
  public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    // fd, or the null device when fd is -1, becomes the child's target descriptor.
    void Stream(int fd, int target, int nullFlags) {
        // These calls only record an action; it is carried out in the child, before the program
        // starts.
        if (fd >= 0) {
            posix_spawn_file_actions_adddup2(&actions_, fd, target);
        } else {
            posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", nullFlags, 0);
        }
    }
    const posix_spawn_file_actions_t* Get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

class Attributes {
  public:
    explicit Attributes(const SpawnOptions& options) {
        posix_spawnattr_init(&attr_);
        // Ignored signals stay ignored across exec, so the default action has to be asked for
        // explicitly.
        short flags = POSIX_SPAWN_SETSIGDEF;
        if (options.unblockSignals) {
            sigset_t none;
            sigemptyset(&none);
            posix_spawnattr_setsigmask(&attr_, &none);
            flags |= POSIX_SPAWN_SETSIGMASK;
        }
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attr_,
                                      options.defaultSignals ? options.defaultSignals : &all);
        // The mask and the default set take effect only when their flags are set here.
        posix_spawnattr_setflags(&attr_, flags);
    }
    ~Attributes() { posix_spawnattr_destroy(&attr_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    const posix_spawnattr_t* Get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_;
};

}  // namespace

int SpawnChild(const std::string& program, const std::vector<std::string>& args,
               const SpawnOptions& options, pid_t* pid) {
    FileActions actions;
    // Actions run in the order added, so stdoutFd must not be 0: by its turn, 0 is already the
    // child's new input.
    actions.Stream(options.stdinFd, STDIN_FILENO, O_RDONLY);
    actions.Stream(options.stdoutFd, STDOUT_FILENO, O_WRONLY);
    actions.Stream(-1, STDERR_FILENO, O_WRONLY);
    Attributes attributes(options);

    std::vector<char*> argv;
    // posix_spawn wants char* but leaves the strings unchanged. The pointers borrow from program
    // and args, which outlive the call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);

    // Both calls return the error number itself rather than setting errno.
    return options.searchPath ? posix_spawnp(pid, program.c_str(), actions.Get(), attributes.Get(),
                                             argv.data(), environ)
                              : posix_spawn(pid, program.c_str(), actions.Get(), attributes.Get(),
                                            argv.data(), environ);
}

int WaitForExit(pid_t pid, int* status) {
    pid_t waited;
    // A signal handler can interrupt the wait with EINTR while the child still runs.
    do {
        waited = waitpid(pid, status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited < 0 ? errno : 0;
}
