// The destination must lie outside the temporary folder: a run extracts into
// "OrvantisTemp" (overwriting what is there) and removes it afterwards, so a destination
// inside it would lose the installation it holds.
#pragma once

#include <string>

// An error text when str_DstPath is the working folder's "OrvantisTemp" or lies inside
// it; empty otherwise. Compared as written (made absolute and lexically cleaned) and, for
// the part of the path that exists, by the folders it really leads to, so that ".."
// elements and symbolic links cannot hide the temporary folder.
std::string CheckDestination(const std::string& str_DstPath);
