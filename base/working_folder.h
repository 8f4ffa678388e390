// The process's working folder as an absolute path, for texts and for lexical comparisons.
#pragma once

#include <string>

// The absolute path of the working folder, of any length. When the kernel cannot give it
// (the folder was removed, or a folder above it cannot be read) the result is ".", which
// still names the same folder to every file operation, where an invented absolute path
// such as "/" would name another one.
std::string WorkingFolder();
