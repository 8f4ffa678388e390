#include "installer/engine/folder_spread.h"

#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <utility>

bool TakesSpreadHint(int folderFd) {
    struct statfs st {};
    // ext2, ext3 and ext4 share the magic number; other file systems read the flag
    // differently or not at all.
    return fstatfs(folderFd, &st) == 0 && st.f_type == EXT4_SUPER_MAGIC;
}

SpreadHint::SpreadHint(int folderFd) {
    // The other flags stay as they are: some are inherited from the parent, and some (the
    // extent mapping) must not change.
    int flags = 0;
    if (ioctl(folderFd, FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_TOPDIR_FL) != 0) return;
    int hinted = flags | FS_TOPDIR_FL;
    if (ioctl(folderFd, FS_IOC_SETFLAGS, &hinted) != 0) return;
    fd_ = folderFd;
    flagsBefore_ = flags;
}

SpreadHint::SpreadHint(SpreadHint&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), flagsBefore_(other.flagsBefore_) {}

SpreadHint& SpreadHint::operator=(SpreadHint&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        flagsBefore_ = other.flagsBefore_;
    }
    return *this;
}

void SpreadHint::Release() {
    if (fd_ < 0) return;
    // A folder that cannot take its flags back keeps only an allocation hint.
    ioctl(fd_, FS_IOC_SETFLAGS, &flagsBefore_);
    fd_ = -1;
}
