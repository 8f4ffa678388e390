/*
 * getcwd allocates a buffer of the needed length, which unique_ptr then frees.
 */
#include "base/working_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

std::string WorkingFolder() {
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string(".");
}
