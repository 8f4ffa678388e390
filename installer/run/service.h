// Service registration: the SysV init script "/etc/init.d/Orvantisd", its runlevel links,
// and stopping a running product before an installation changes files.
#pragma once

#include <string>

class InstallerUi;

inline constexpr const char* INIT_SCRIPT_PATH = "/etc/init.d/Orvantisd";

// The destination as the init script's "cd" line holds it: verbatim when every character
// is one a shell leaves alone (letters, digits and /._-+,:@%), else one single-quoted word.
std::string ShellWord(const std::string& text);

// The 30-line init script for the installation folder str_InstallDir.
std::string InitScriptText(const std::string& str_InstallDir);

// The installation folder named by the first "cd" line of an init script (either form that
// ShellWord writes), or "" when there is none.
std::string InstallPathFromScript(const std::string& script);

// Writes INIT_SCRIPT_PATH for str_InstallDir (mode 0777). Error text, empty on success.
std::string CreateOrvantisd(const std::string& str_InstallDir);

// Writes the init script and links it as S20Orvantisd into runlevels 2-5 and as
// K20Orvantisd into 0, 1 and 6 (under /etc/init.d when /etc/init.d/rc0.d exists, else
// under /etc). Existing link paths are left alone; any other failure ends the registration.
std::string SetupInitd(InstallerUi& ui, const std::string& str_DstPath);

// Runs the init script's "stop" and the destination's "WatchOrvantis -stop"; never fails.
void StopOrvantis(const std::string& str_DstPath);
