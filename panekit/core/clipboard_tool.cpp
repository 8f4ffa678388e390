/*
 * Runs one external program within a time limit and looks programs up on a search path.
 * RunClipboardTool opens the channels it needs, spawns the child, lets ExchangeData feed and drain
 * it, then has WaitForChild collect the exit status or kill it. A single deadline, fixed before
 * the spawn, covers both the exchange and the wait. Success needs exit status 0 and the whole
 * input handed over.
 */
#include "panekit/core/clipboard_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include "base/file_descriptor.h"
#include "base/spawn.h"

namespace panekit {

namespace {

using Clock = std::chrono::steady_clock;

// The child starts with no blocked signals and default handlers, whatever the toolkit's
// own threads have set up.
sigset_t childDefaultSignals() {
    // An ignored signal stays ignored across exec, so the ones to restore have to be named here.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    return defaults;
}

// Rounds down and stops at 0: with 0.9 ms left the deadline counts as passed, and a negative value
// would make poll wait without limit.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Kept apart because they lead to different ends: a late exchange cuts the wait for the child
// short, while undelivered input becomes an error even after exit status 0.
struct Exchange {
    bool inTime = true;
    bool inputDelivered = true;
};

// Feeds input and collects output until both are done or the deadline passes.
Exchange ExchangeData(FileDescriptor& inputFd, const std::string& input, FileDescriptor& outputFd,
                      std::string& output, Clock::time_point deadline) {
    Exchange result;
    size_t written = 0;
    // With nothing to send, closing at once gives the program its end of file. The final count is
    // then 0 of 0, which is delivered.
    if (inputFd.IsOpen() && input.empty()) inputFd.Reset();
    // Both directions share one loop. Sending all the input first could block against a program
    // that is itself stuck writing output that nobody reads.
    while (inputFd.IsOpen() || outputFd.IsOpen()) {
        pollfd fds[2];
        nfds_t count = 0;
        // A closed side takes no entry, so the output may sit in slot 0 or 1; -1 marks a side not
        // polled in this turn.
        int inputSlot = -1, outputSlot = -1;
        if (inputFd.IsOpen()) {
            inputSlot = static_cast<int>(count);
            fds[count++] = {inputFd.Get(), POLLOUT, 0};
        }
        if (outputFd.IsOpen()) {
            outputSlot = static_cast<int>(count);
            fds[count++] = {outputFd.Get(), POLLIN, 0};
        }
        int left = MillisecondsLeft(deadline);
        int ready = left == 0 ? 0 : ::poll(fds, count, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            // A result of 0 means the deadline passed. A poll error also ends the loop but is not
            // counted as late.
            result.inTime = ready < 0;
            break;
        }
        // Any event counts, not only POLLOUT: after a hang-up the send fails and the descriptor
        // gets closed, which lets the loop end.
        if (inputSlot >= 0 && fds[inputSlot].revents != 0) {
            // MSG_NOSIGNAL: a program that quits without reading must not raise SIGPIPE here.
            ssize_t n = ::send(inputFd.Get(), input.data() + written, input.size() - written,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) written += static_cast<size_t>(n);
            // Closing after the last byte tells the program that the text is complete. EAGAIN and
            // EINTR leave the descriptor open for another turn.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                inputFd.Reset();
            else if (n == 0)
                inputFd.Reset();
        }
        if (outputSlot >= 0 && fds[outputSlot].revents != 0) {
            char buffer[4096];
            ssize_t n = ::read(outputFd.Get(), buffer, sizeof buffer);
            // A read of 0 bytes is the end of file, reached once no process holds the write end
            // any more.
            if (n > 0)
                output.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                outputFd.Reset();
        }
    }
    // Counts bytes the socket accepted; the program may still have left some of them unread.
    result.inputDelivered = written == input.size();
    return result;
}

// Waits for the child until the deadline, then kills it. Returns the wait status, or
// nothing when it had to be killed.
std::optional<int> WaitForChild(pid_t pid, Clock::time_point deadline) {
    int status = 0;
    while (true) {
        // The child is checked before the clock, so one that has already ended gets its status
        // reported even when the deadline is past.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (MillisecondsLeft(deadline) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    // A killed child must still be waited for, or it would remain as a zombie.
    WaitForExit(pid, &status);
    return std::nullopt;
}

std::string DescribeStatus(int status) {
    std::ostringstream text;
    if (WIFEXITED(status))
        text << "exit status " << WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        text << "killed by signal " << WTERMSIG(status);
    else
        text << "ended with status " << status;
    return text.str();
}

}  // namespace

ToolRun RunClipboardTool(const std::vector<std::string>& command,
                         const std::optional<std::string>& input, bool captureOutput,
                         std::chrono::milliseconds timeout) {
    ToolRun run;
    if (command.empty()) {
        run.error = "no program";
        return run;
    }
    const auto deadline = Clock::now() + timeout;

    FileDescriptor inputParent, inputChild, outputParent, outputChild;
    if (input) {
        int pair[2];
        // A socket pair rather than a pipe, because send() and its flags work only on sockets.
        // Close-on-exec keeps other programs started by this process from inheriting the ends.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            run.error = std::strerror(errno);
            return run;
        }
        inputParent.Reset(pair[0]);
        inputChild.Reset(pair[1]);
    }
    if (captureOutput) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            run.error = std::strerror(errno);
            return run;
        }
        outputParent.Reset(pipeFds[0]);
        outputChild.Reset(pipeFds[1]);
    }

    const sigset_t defaultSignals = childDefaultSignals();
    SpawnOptions options;
    options.stdinFd = inputChild.Get();
    options.stdoutFd = outputChild.Get();
    options.defaultSignals = &defaultSignals;
    options.unblockSignals = true;
    pid_t pid = 0;
    int rc = SpawnChild(command[0], {command.begin() + 1, command.end()}, options, &pid);
    // The parent must drop its copies of the child's ends before the exchange. While it held the
    // pipe's write end, the output would never reach end of file and each captured run would last
    // until the deadline.
    inputChild.Reset();
    outputChild.Reset();
    if (rc != 0) {
        run.error = command[0] + ": " + std::strerror(rc);
        return run;
    }

    Exchange exchange = ExchangeData(inputParent, input.value_or(std::string()), outputParent,
                                     run.output, deadline);
    inputParent.Reset();
    outputParent.Reset();
    // After a late exchange the wait gets no further time: one look at the child, then the kill.
    auto status = WaitForChild(pid, exchange.inTime ? deadline : Clock::now());
    // Output collected before a failure stays in run.output, so callers have to test succeeded
    // first. A bad exit status is reported ahead of undelivered input.
    if (!status) {
        run.error = command[0] + ": timed out";
    } else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        run.error = command[0] + ": " + DescribeStatus(*status);
    } else if (!exchange.inputDelivered) {
        run.error = command[0] + ": did not take the whole text";
    } else {
        run.succeeded = true;
    }
    return run;
}

std::string FindExecutable(const std::string& name, const std::string& searchPath) {
    std::string::size_type start = 0;
    // For "/a:/b" (size 5) the first turn ends at 2 and moves start to 3; the second finds no
    // colon, ends at 5 and moves start to 6, which stops the loop. An empty search path takes one
    // turn and finds nothing.
    while (start <= searchPath.size()) {
        auto end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        std::string folder = searchPath.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry would run a program from the working folder.
        if (folder.empty() || folder.front() != '/') continue;
        std::string path = folder + "/" + name;
        struct stat info {};
        // The regular-file test is needed because a folder with search permission passes X_OK too.
        // stat follows symbolic links, so a link to a program is accepted.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

}  // namespace panekit
