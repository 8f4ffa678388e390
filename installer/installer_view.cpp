#include "installer/installer_view.h"

#include "installer/installer.h"

// The one Installer lives for the rest of the process.
void CreateInstallerView() {
    p_Installer = new Installer();
    p_Installer->CreateView();
}
