// Listing failures on demand. The test program is linked with opendir and readdir wrapped
// (see tests/CMakeLists.txt), so the installer's own listing calls pass through here; unless
// a fault is armed they behave as the C library's.
#pragma once

#include <string>

namespace listingfault {

struct Fault {
    std::string folder;    // the path exactly as the code under test opens it
    bool atOpen = true;    // fail opendir, or else readdir after `afterEntries` entries
    int afterEntries = 0;  // entries other than "." and ".." listed before readdir fails
    int error = 0;         // the errno of the failure
};

// Arms one fault for the scope.
class ScopedFault {
  public:
    explicit ScopedFault(const Fault& fault);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
};

}  // namespace listingfault
