// Child processes through SpawnChild: exit status and death by a signal, the standard
// streams, the search path, and the signal state a child starts with.
#include "base/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/file_descriptor.h"
#include "support/pipe.h"

namespace {

using testsupport::Pipe;
using testsupport::ReadToEnd;

// Runs the program with options, its standard output captured; returns the output and
// sets *status to the wait status.
std::string RunChild(const std::string& program, const std::vector<std::string>& args,
                     SpawnOptions options, int* status) {
    Pipe out;
    options.stdoutFd = out.out.Get();
    pid_t pid = 0;
    EXPECT_EQ(SpawnChild(program, args, options, &pid), 0) << program;
    out.out.Reset();
    std::string got = ReadToEnd(out.in.Get());
    EXPECT_EQ(WaitForExit(pid, status), 0);
    return got;
}

TEST(Spawn, ReportsTheExitStatusAndDeathByASignal) {
    struct Case {
        std::string script;
        bool exited;
        int value;  // exit status or signal
    };
    for (const Case& c :
         {Case{"exit 0", true, 0}, Case{"exit 3", true, 3}, Case{"kill -KILL $$", false, SIGKILL},
          Case{"kill -TERM $$", false, SIGTERM}}) {
        int status = 0;
        RunChild("/bin/sh", {"-c", c.script}, {}, &status);
        EXPECT_EQ(WIFEXITED(status), c.exited) << c.script;
        EXPECT_EQ(c.exited ? WEXITSTATUS(status) : WTERMSIG(status), c.value) << c.script;
    }
}

TEST(Spawn, PassesArgumentsWithoutAShell) {
    int status = 0;
    EXPECT_EQ(RunChild("/bin/echo", {"a b", "$HOME", "*"}, {}, &status), "a b $HOME *\n");
}

TEST(Spawn, StandardStreamsAreTheGivenDescriptorsOrTheNullDevice) {
    int status = 0;
    // Standard input is the null device: cat ends at once instead of waiting.
    EXPECT_EQ(RunChild("/bin/cat", {}, {}, &status), "");
    // Standard error is the null device too.
    EXPECT_EQ(RunChild("/bin/sh", {"-c", "ls -l /proc/self/fd/2 | sed 's/.*-> //'"}, {}, &status),
              "/dev/null\n");

    Pipe in;
    ASSERT_EQ(write(in.out.Get(), "fed text", 8), 8);
    in.out.Reset();
    SpawnOptions options;
    options.stdinFd = in.in.Get();
    EXPECT_EQ(RunChild("/bin/cat", {}, options, &status), "fed text");
}

TEST(Spawn, LooksTheProgramUpInThePathOnlyWhenAsked) {
    pid_t pid = 0;
    EXPECT_EQ(SpawnChild("true", {}, {}, &pid), ENOENT);
    EXPECT_EQ(SpawnChild("/no/such/program", {}, {}, &pid), ENOENT);
    SpawnOptions search;
    search.searchPath = true;
    int status = 0;
    RunChild("true", {}, search, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Spawn, WaitingForAProcessThatIsNoChildFails) {
    int status = 0;
    EXPECT_EQ(WaitForExit(getpid(), &status), ECHILD);
}

// The SigIgn and SigBlk masks of the child, as it reports them itself.
struct ChildSignals {
    unsigned long long ignored = 0, blocked = 0;
};

ChildSignals SignalsOfChild(const SpawnOptions& options) {
    int status = 0;
    std::istringstream lines(RunChild("/bin/cat", {"/proc/self/status"}, options, &status));
    ChildSignals got;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("SigIgn:", 0) == 0) got.ignored = std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("SigBlk:", 0) == 0) got.blocked = std::stoull(line.substr(7), nullptr, 16);
    }
    return got;
}

constexpr unsigned long long Bit(int sig) { return 1ull << (sig - 1); }

TEST(Spawn, ChildSignalStateFollowsTheOptions) {
    struct sigaction ignore {
    }, oldUsr1{}, oldUsr2{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR1, &ignore, &oldUsr1);
    sigaction(SIGUSR2, &ignore, &oldUsr2);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &block, &oldMask);

    // By default every signal starts with its default action; the caller's mask stays.
    ChildSignals plain = SignalsOfChild({});
    EXPECT_EQ(plain.ignored & (Bit(SIGUSR1) | Bit(SIGUSR2)), 0u);
    EXPECT_NE(plain.blocked & Bit(SIGWINCH), 0u);

    // Only the named signals are reset; unblockSignals empties the mask.
    sigset_t onlyUsr1;
    sigemptyset(&onlyUsr1);
    sigaddset(&onlyUsr1, SIGUSR1);
    SpawnOptions some;
    some.defaultSignals = &onlyUsr1;
    some.unblockSignals = true;
    ChildSignals chosen = SignalsOfChild(some);
    EXPECT_EQ(chosen.ignored & Bit(SIGUSR1), 0u);
    EXPECT_NE(chosen.ignored & Bit(SIGUSR2), 0u);
    EXPECT_EQ(chosen.blocked, 0u);

    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGUSR1, &oldUsr1, nullptr);
    sigaction(SIGUSR2, &oldUsr2, nullptr);
}

}  // namespace
