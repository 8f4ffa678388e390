// The two names the installation works with in its working folder: the copy of the
// package's archive and the folder it is extracted into.
#pragma once

inline constexpr const char* TEMP_ZIP_FILE = "OrvantisTemp.zip";
inline constexpr const char* TEMP_FOLDER = "OrvantisTemp";
