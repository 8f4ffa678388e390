// The installer's process-wide values and named constants.
#pragma once

#include <string>
#include <vector>

// Package version, fixed at build time; "<< dev >>" when the build left it empty.
// IsDowngrade may shorten it by one trailing letter.
extern std::string VERSION;
// "Orvantis <version>".
extern std::string NAME;
// Title of the installer window and its question dialogs: " Orvantis <version> Setup ".
extern std::string TITLE;

inline constexpr int EXE_FILE_INFO_LEN = 13;
inline constexpr int READ_BUFFER_LEN = 4000000;
inline constexpr int YES = 1;
inline constexpr int NO = 2;

// Sub-paths of the destination that an upgrade leaves untouched.
extern const std::vector<std::string> UPDRADE_EXCEPT_DIR;

// str_Color, a blank, str_Title, a blank.
std::string Title(const std::string& str_Title, const std::string& str_Color);

// Fills VERSION (from the build, "<< dev >>" when empty), then NAME and TITLE.
void InitProcessValues(const std::string& builtVersion);

// The version the build was configured with.
std::string BuiltVersion();
