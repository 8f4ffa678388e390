// The installation run (Installer::Run and its recoveries, in run.cpp) and the arithmetic
// of its move progress.
#pragma once

#include <cstdint>
#include <string>

#include "installer/installer.h"

// The progress bar's value after top-level entry i of i_Len was moved: 65 plus 30 times
// the fraction, in single precision and truncated toward zero.
int MoveProgressValue(int64_t i, int64_t i_Len);

// The line logged for a moved entry: "<name> Copy to <destination>".
std::string MoveLogLine(const std::string& str_FileName, const std::string& str_DstPath);
