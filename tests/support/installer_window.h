// The installer's window on an 80 x 24 memory terminal, for the installer's screen and
// dialog tests (header only: the toolkit's tests, which share tests/support, do not link
// the installer).
//
//   class MyTest : public testsupport::InstallerWindowTest {};
//   TEST_F(MyTest, ...) { RefreshScreen(); ... installer->p_View ... screen.Rows() ... }
//
// SetUp fixes the process values for version 1.5.2, starts the toolkit on the memory
// terminal and builds the Installer's window; TearDown destroys the dialogs still open and
// gives the toolkit back. The main loop does not run unless the test starts one.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "installer/run/globals.h"
#include "installer/window/installer.h"
#include "installer/window/ui_flags.h"
#include "panekit/core/composer.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "support/screen.h"

namespace testsupport {

class InstallerWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitProcessValues("1.5.2");
        ASSERT_TRUE(panekit::InitLibrary());
        installer = std::make_unique<Installer>();
        installer->CreateView();
    }
    void TearDown() override {
        // Dialogs still open let go of themselves only when their window goes.
        for (const auto& window : panekit::WindowManager().getWindowList()) {
            if (!installer || window != installer->p_View)
                panekit::WindowManager().DestroyWindow(window);
        }
        panekit::DeinitLibrary();
        bl_UiRedraw = false;
    }

    TestScreen screen{80, 24};
    std::unique_ptr<Installer> installer;
};

}  // namespace testsupport
