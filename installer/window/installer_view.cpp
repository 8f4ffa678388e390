#include "installer/window/installer_view.h"

#include <unistd.h>

#include "installer/window/installer.h"
#include "installer/window/terminal_loss.h"
#include "panekit/core/panekit2_api.h"

// The one Installer lives for the rest of the process.
void CreateInstallerView() {
    p_Installer = new Installer();
    p_Installer->CreateView();
}

void ListenForTerminalLoss() {
    panekit::OnTerminalLost([](const std::string& str_Reason, int i_Signal) {
        p_Installer->OnTerminalLost(str_Reason, i_Signal);
    });
}

void WaitForUnattendedEnd() {
    if (!TheTerminalLoss().Lost() || !p_Installer->RunUnderWay()) return;
    for (;;) pause();
}
