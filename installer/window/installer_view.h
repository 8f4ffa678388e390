// The hooks through which start-up creates the one Installer and builds its window, and
// hands it the terminal's loss. The installer window's unit implements them; start-up
// calls them once each, after the toolkit has taken the terminal.
#pragma once

void CreateInstallerView();

// From now on the terminal's loss and the ending signals go to the Installer.
void ListenForTerminalLoss();

// After the main loop: returns at once unless a run is going on without the terminal,
// which then ends the process itself once its log is written.
void WaitForUnattendedEnd();
