// The temporary files of an earlier, interrupted run in the working folder. The installer
// runs as root and later runs what it extracted there (the init script starts the
// installed WatchOrvantis), so a leftover that another user owns, or can still write,
// could smuggle that user's files into the installation. Such leftovers are refused, never
// used and never removed, so that the administrator can look at them.
#pragma once

#include <string>

// Checks "OrvantisTemp.zip" and the folder "OrvantisTemp" with everything in it: each must
// be owned by the effective user and (symbolic links aside, whose own bits mean nothing)
// not be writable by group or others; "OrvantisTemp" must be a real folder and
// "OrvantisTemp.zip" no symbolic link. Nothing is followed through a symbolic link. A
// missing "OrvantisTemp" is created here, so that nobody can put one in its place before
// the extraction. Returns an error text naming the refused path and what to do, empty when
// the leftovers (if any) may be used.
std::string CheckTemporaryFiles();

// The same check for "OrvantisTemp.zip" alone (a missing one passes).
std::string CheckLeftoverArchive();
