/*
 * Makes the listing of one chosen folder fail on purpose. ScopedFault arms a Fault; __wrap_opendir
 * then fails at once or remembers the DIR it hands out, and __wrap_readdir fails on that DIR after
 * the set number of entries. The state is file-level and unlocked, so one fault is armed at a
 * time.
 */
#include "listing_faults.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <optional>

extern "C" DIR* __real_opendir(const char* name);
extern "C" struct dirent* __real_readdir(DIR* dir);

namespace listingfault {
namespace {

std::optional<Fault> armed;
DIR* faultyListing = nullptr;
int listed = 0;

}  // namespace

ScopedFault::ScopedFault(const Fault& fault) {
    armed = fault;
    faultyListing = nullptr;
}

ScopedFault::~ScopedFault() {
    armed.reset();
    faultyListing = nullptr;
}

}  // namespace listingfault

using namespace listingfault;

extern "C" DIR* __wrap_opendir(const char* name) {
    const bool target = armed && armed->folder == name;
    if (target && armed->atOpen) {
        errno = armed->error;
        return nullptr;
    }
    DIR* dir = __real_opendir(name);
    if (target) {
        faultyListing = dir;
        listed = 0;
    }
    return dir;
}

extern "C" struct dirent* __wrap_readdir(DIR* dir) {
    if (!armed || dir == nullptr || dir != faultyListing) return __real_readdir(dir);
    // Tested before reading, so with afterEntries 0 the very first call fails.
    if (listed >= armed->afterEntries) {
        errno = armed->error;
        return nullptr;
    }
    struct dirent* ent = __real_readdir(dir);
    if (ent != nullptr && std::strcmp(ent->d_name, ".") != 0 && std::strcmp(ent->d_name, "..") != 0)
        ++listed;
    return ent;
}
