// The hook through which start-up creates the one Installer and builds its window. The
// installer window's unit implements it; start-up calls it once, after the toolkit has
// taken the terminal and before the main loop runs.
#pragma once

void CreateInstallerView();
