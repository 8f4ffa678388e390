// The package reader's fuzz target, shared by libFuzzer (fuzz/build.sh) and the corpus
// replay of the normal build (fuzz/replay_main.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Creates the sandbox and moves the process into a private mount namespace in which all
// but the sandbox and alsoWritable is read-only. Call once, while the process has one
// thread. Returns why that was not possible, empty on success; the sandbox checks of each
// run work either way.
std::string PackageFuzzSetUp(const std::vector<std::string>& alsoWritable);

// One run; aborts on a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
