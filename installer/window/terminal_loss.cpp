#include "installer/window/terminal_loss.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_descriptor.h"
#include "base/file_io.h"
#include "base/fs_error.h"

bool TerminalLoss::Record(const std::string& reason, int signal) {
    {
        std::lock_guard lock(mutex);
        if (bl_Lost.load()) return false;
        str_Reason = reason;
        i_Signal = signal;
        bl_Lost.store(true);
    }
    wake.notify_all();
    return true;
}

std::string TerminalLoss::Reason() const {
    std::lock_guard lock(mutex);
    return str_Reason;
}

int TerminalLoss::Signal() const {
    std::lock_guard lock(mutex);
    return i_Signal;
}

void TerminalLoss::WaitUntil(const std::function<bool()>& fun_Answered) {
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return bl_Lost.load() || fun_Answered(); });
}

void TerminalLoss::Wake() {
    // Taken once, so that a waiter between its test and its wait cannot miss the wake.
    { std::lock_guard lock(mutex); }
    wake.notify_all();
}

TerminalLoss& TheTerminalLoss() {
    static TerminalLoss* loss = new TerminalLoss;  // never destroyed: tasks may outlive main
    return *loss;
}

std::string UnattendedLogPath(const std::string& str_PackagePath) { return str_PackagePath + ".log"; }

std::string WriteUnattendedLog(const std::string& str_Path, const std::string& str_Text) {
    // Without waiting for a reader, should a named pipe stand there.
    FileDescriptor fd(
        open(str_Path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!fd.IsOpen()) return FsError("open", str_Path, errno);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) return FsError("stat", str_Path, errno);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid()) {
        return str_Path + ": not a file of the installer's own; the log was not written there";
    }
    if (ftruncate(fd.Get(), 0) != 0) return FsError("truncate", str_Path, errno);
    // Readable by whoever looks into what happened, whatever the creation mask.
    if (fchmod(fd.Get(), 0644) != 0) return FsError("chmod", str_Path, errno);
    if (std::string err = WriteAll(fd.Get(), str_Text.data(), str_Text.size(), str_Path);
        !err.empty()) {
        return err;
    }
    return fd.Close(str_Path);
}
