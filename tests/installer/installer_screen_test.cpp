// The installer's main window and its error box drawn on the in-memory terminal at 80 x 24,
// compared with pictures.
#include <gtest/gtest.h>

#include "installer/globals.h"
#include "installer/installer.h"
#include "installer/message_boxes.h"
#include "panekit/listbox.h"
#include "panekit/panekit2_api.h"
#include "support/screen.h"

namespace {

class InstallerScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitProcessValues("1.5.2");
        ASSERT_TRUE(panekit::InitLibrary());
        installer = std::make_unique<Installer>();
        p_Installer = installer.get();
        installer->CreateView();
    }
    void TearDown() override {
        p_Installer = nullptr;
        panekit::DeinitLibrary();
    }

    testsupport::TestScreen screen{80, 24};
    std::unique_ptr<Installer> installer;
};

// Sizes from the layout rules (worked out in detail in the toolkit's installer layout
// test): buttons are at least 4 rows high, so the destination frame grows to 76 x 6 and the
// window to 78 wide; the progress frame is 76 x 3 (bar at row 8, its "0%" title centred
// over 70 columns at x 4), the log 76 x 7 at row 10 with its scroll bar in the last
// column, the button frame 76 x 6 at row 17 (OK at x 16, Cancel at x 41, captions centred
// on their face row 19). Window: 2 + 6 + 3 + 7 + 6 = 24 rows. The default destination is
// /usr/local/Orvantis when this machine has /usr/local.
TEST_F(InstallerScreenTest, MainWindow) {
    if (installer->str_DstPath != "/usr/local/Orvantis") GTEST_SKIP() << "no /usr/local here";
    panekit::RefreshScreen();
    EXPECT_ROWS(
        screen.Region(0, 0, 78, 24),
        {
            "+[_^]= Orvantis 1.5.2 Setup ===============================================[X]",
            "|                                                                            |",
            "|                                                                            |",
            "|   Destination Folder    /usr/local/Orvantis                                |",
            "|                                                                            |",
            "|                                                                            |",
            "|                                                                            |",
            "|                                                                            |",
            "|                                     0%                                     |",
            "|                                                                            |",
            "|                                                                           ^|",
            "|                                                                           ||",
            "|                                                                           ||",
            "|                                                                           ||",
            "|                                                                           ||",
            "|                                                                           ||",
            "|                                                                           v|",
            "|                                                                            |",
            "|                                                                            |",
            "|                  OK                        Cancel                          |",
            "|                                                                            |",
            "|                                                                            |",
            "|                                                                            |",
            "+============================================================================+",
        });
}

// The error box: the confirmation dialog's corner at (80 / 2 - 12, 24 / 2 - 8) = (28, 4),
// 40 x 13; the colour tags of its title are not shown; the text wraps at 36 columns.
// The log gets "[ERROR]" and the text.
TEST_F(InstallerScreenTest, ErrorBoxLogsAndShows) {
    ErrorMsgBox("disk full");
    EXPECT_EQ(installer->p_LogBox->ItemCount(), 1);
    panekit::RefreshScreen();
    const auto rows = screen.Region(28, 4, 40, 13);
    EXPECT_EQ(rows[0], "+[_^]= Error ========================[X]");
    EXPECT_EQ(rows[2], "| disk full                            |");
    EXPECT_EQ(rows[9], "|                 OK                   |");
    EXPECT_EQ(rows[12], "+======================================+");
    EXPECT_NE(screen.Region(0, 10, 20, 1)[0].find("[ERROR]disk full"), std::string::npos);
}

}  // namespace
