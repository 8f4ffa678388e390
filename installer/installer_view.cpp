#include "installer/installer_view.h"

// Start-up runs with an empty screen until the installer window is built here.
void CreateInstallerView() {}
