// Runs a piece of code in a child process that cannot start a thread: a system call filter
// makes every clone fail with EAGAIN, as the kernel does when the process has reached its
// thread limit (a limit root itself would not be held to).
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace testsupport {

// What the child saw: the text body returned, or why there is none.
struct ChildReport {
    bool threadsStillStart = false;  // the filter did not stop threads: nothing was tried
    bool crashed = false;            // the child ended without reporting (an exception, a signal)
    std::string text;
};

inline bool RefuseNewThreads() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

inline bool ThreadCanStart() {
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Runs body in a child whose threads cannot start and hands back the text body returns.
inline ChildReport RunWithoutThreads(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {false, true, ""};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!RefuseNewThreads() || ThreadCanStart()) _exit(2);
        // Nothing may leave the child but its report: an exception would carry it back into
        // the test runner, which would go on with the other tests in two processes.
        try {
            const std::string text = body();
            const bool sent =
                write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            _exit(sent ? 0 : 3);
        } catch (...) {
            _exit(3);
        }
    }
    close(fds[1]);
    ChildReport report;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.text.append(buffer, n);
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        report.crashed = true;
    } else if (WEXITSTATUS(status) == 2) {
        report.threadsStillStart = true;
    } else if (WEXITSTATUS(status) != 0) {
        report.crashed = true;
    }
    return report;
}

}  // namespace testsupport
