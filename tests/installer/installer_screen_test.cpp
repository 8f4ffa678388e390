// The installer's windows drawn on the in-memory terminal at 80 x 24 and compared with
// whole-screen pictures: the main window, the quit and service questions, the error and
// warning boxes, and the completion dialog with and without its check box. The pictures
// were worked out from the layout rules (the arithmetic is in the comment above each
// one), not copied from the screen.
//
// Facts that every picture uses:
// - The screen is cleared white on black before the windows are drawn ('k' backs outside
//   every window); windows and borderless frames fill with white ('w').
// - A window's border is '=' while it is the top window, '-' below a dialog; the title
//   starts 6 columns in, after "+[_^]"; "[X]" ends on the top-right corner.
// - A button is never less than 4 rows high; its face is (width - 1) x 3 cells, green,
//   with its caption centred in width - 1 columns on the face's middle row. The focused
//   button writes its caption in bold white ('W'), the others in black ('k').
// - A window packs its children from (x + padX, y + padY); every child takes the whole
//   inner width (vertical packing) or height (horizontal packing); a container grows to
//   its children's minimal size plus its paddings and gaps.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <utility>

#include "installer/globals.h"
#include "installer/installer.h"
#include "installer/message_boxes.h"
#include "panekit/controls/button.h"
#include "panekit/controls/checkbox.h"
#include "panekit/controls/edit.h"
#include "panekit/controls/listbox.h"
#include "panekit/core/composer.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/dialogs/dialog.h"
#include "support/installer_window.h"
#include "support/running_loop.h"
#include "support/screen.h"

namespace {

using namespace panekit;

constexpr auto Deadline = std::chrono::seconds(10);

class InstallerScreenTest : public testsupport::InstallerWindowTest {
  protected:
    void SetUp() override {
        InstallerWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The proposed destination depends on this machine; the pictures show the one of a
        // machine with /usr/local and no earlier installation.
        installer->p_EditDest->SetTitle("/usr/local/Orvantis");
    }

    // The title of the control that has the focus in a window.
    static std::string focused(const ControlPtr& window) {
        auto control = ActiveControl(window);
        return control ? control->Title() : "(none)";
    }
};

const std::string QuitQuestion =
    "Are you sure you want to quit " + std::string(" Orvantis 1.5.2 Setup ");

// The main window, created 75 x 10 at (0, 0), packed vertically with paddings 1, 1 and no
// gap between rows:
// - Destination row: frame with paddings 1, 1; its button asks 24 x 1 and gets 24 x 4, the
//   inner frame (paddings 0, 1) is 50 wide; minimal size 1 + 24 + 50 + 1 = 76 by
//   1 + 4 + 1 = 6. The window grows to 76 + 2 = 78 columns. Frame at (1, 1); button at
//   (2, 2), face 23 x 3, "Destination Folder" (18) centred: shift (23 - 18) / 2 = 2, so
//   (4, 3); edit field at (2 + 24, 2 + 1) = (26, 3), 50 wide, cyan.
// - Progress row: frame with paddings 3, 1, 76 x (1 + 1 + 1) = 3 at (1, 7); the bar at
//   (4, 8), 70 wide, blue; its title "0%" centred: shift (70 - 2) / 2 = 34, so column 38.
// - Log: asks 70 x 7, gets the whole inner width: 76 x 7 at (1, 10), cyan; the scroll bar
//   in its last column 76: "^" at row 10, track rows 11..15, "v" at row 16; no line, so
//   no thumb.
// - Button row: frame with paddings 15, 1 and gap 15: 76 x (1 + 4 + 1) = 6 at (1, 17);
//   OK (10 x 4) at (16, 18), face 9 x 3, "OK" at 16 + (9 - 2) / 2 = 19; Cancel (15 x 4) at
//   16 + 10 + 15 = 41, face 14 x 3, "Cancel" at 41 + (14 - 6) / 2 = 45; captions on row 19.
// Window height: 1 + 6 + 3 + 7 + 6 + 1 = 24, the whole screen; width 78 leaves columns
// 78 and 79 to the screen's black. The Destination Folder button has the focus.
TEST_F(InstallerScreenTest, MainWindow) {
    RefreshScreen();
    EXPECT_EQ(installer->p_View->Pos(), std::make_pair(0, 0));
    EXPECT_EQ(installer->p_View->Size(), std::make_pair(78, 24));
    EXPECT_ROWS(
        screen.Rows(),
        {
            "+[_^]= Orvantis 1.5.2 Setup ===============================================[X]  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|   Destination Folder    /usr/local/Orvantis                                |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                     0%                                     |  ",
            "|                                                                            |  ",
            "|                                                                           ^|  ",
            "|                                                                           ||  ",
            "|                                                                           ||  ",
            "|                                                                           ||  ",
            "|                                                                           ||  ",
            "|                                                                           ||  ",
            "|                                                                           v|  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                  OK                        Cancel                          |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "+============================================================================+  ",
        });
    EXPECT_ROWS(
        screen.BgRows(),
        {
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwccccccccccccccccccccccccccccccccccccccccccccccccccwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccckwkk",
            "wccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccckwkk",
            "wccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccckwkk",
            "wccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccckwkk",
            "wccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccckwkk",
            "wccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccckwkk",
            "wccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccckwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
        });
    EXPECT_EQ(focused(installer->p_View), "Destination Folder");
    EXPECT_FALSE(screen.terminal().Cursor());  // only a focused edit field shows it
    EXPECT_ROWS(screen.FgRegion(2, 3, 23, 1), {"WWWWWWWWWWWWWWWWWWWWWWW"});
    EXPECT_ROWS(screen.FgRegion(16, 19, 9, 1), {"kkkkkkkkk"});
    EXPECT_ROWS(screen.FgRegion(41, 19, 14, 1), {"kkkkkkkkkkkkkk"});
    EXPECT_ROWS(screen.FgRegion(0, 0, 28, 1), {"KKKKKKKKKKKKKKKKKKKKKKKKKKKK"});
}

// The question box, and the error and warning boxes, are one confirmation dialog: created
// 40 x 5 at (80 / 2 - 12, 24 / 2 - 8) = (28, 4), packed vertically, paddings 1, 1:
// - top spacer 38 x 1 at (29, 5);
// - question row at (29, 6): spacer 1, label, spacer 1; the label asks 20 x 5 with scale 1
//   and so takes the rest of the 38 columns: 36 x 5 at (30, 6), rows 6..10; the question
//   wraps after every 36 characters, in the middle of a word if need be, and stops after
//   5 lines;
// - spacer row 11;
// - button row at (29, 12), 38 x 4 (the buttons' height): stretching spacers of scale 1
//   around 9-wide buttons. Two buttons: 38 - 3 - 18 = 17 spare cells over 3 spacers,
//   17 / 3 = 5 each and the last takes the remaining 7: 6 + Yes 9 + 6 + No 9 + 8, so Yes
//   at 35 and No at 50, captions at 35 + (8 - 3) / 2 = 37 and 50 + (8 - 2) / 2 = 53 on
//   row 13. One button: 38 - 2 - 9 = 27 over 2 spacers, 13 and 14: 14 + OK 9 + 15, so
//   OK at 43, caption at 43 + 3 = 46.
// Height 1 + 1 + 5 + 1 + 4 + 1 = 13: rows 4..16. The title (22 characters for
// " Orvantis 1.5.2 Setup ") starts at 28 + 6 = 34; room for 40 - 2 - 5 - 3 = 30.
// Behind it the main window is no longer the top window: thin border.

// The quit question ("Are you sure you want to quit " and the title, 52 characters):
// the first 36 are "Are you sure you want to quit  Orvan" (two blanks before the
// product), the rest "tis 1.5.2 Setup " goes on row 7. Default No: "No" has the focus and
// Enter answers No.
TEST_F(InstallerScreenTest, QuitQuestionWrapsAndDefaultsToNo) {
    auto dlg = ConfirmationMsgBox(QuitQuestion, NO);
    RefreshScreen();
    EXPECT_EQ(dlg->View->Pos(), std::make_pair(28, 4));
    EXPECT_EQ(dlg->View->Size(), std::make_pair(40, 13));
    EXPECT_ROWS(
        screen.Rows(),
        {
            "+[_^]- Orvantis 1.5.2 Setup -----------------------------------------------[X]  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|   Destination Folder    /usr/local/Orvantis                                |  ",
            "|                           +[_^]= Orvantis 1.5.2 Setup =========[X]         |  ",
            "|                           |                                      |         |  ",
            "|                           | Are you sure you want to quit  Orvan |         |  ",
            "|                           | tis 1.5.2 Setup                      |         |  ",
            "|                           |                                      |         |  ",
            "|                           |                                      |         |  ",
            "|                           |                                      |        ^|  ",
            "|                           |                                      |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           |        Yes             No            |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           +======================================+        v|  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                  OK                        Cancel                          |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "+----------------------------------------------------------------------------+  ",
        });
    EXPECT_ROWS(
        screen.BgRows(),
        {
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwccccccccccccccccccccccccccccccccccccccccccccccccccwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwggggggggwwwwwwwggggggggwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwggggggggwwwwwwwggggggggwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwggggggggwwwwwwwggggggggwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
        });
    EXPECT_EQ(focused(dlg->View), "No");
    EXPECT_ROWS(screen.FgRegion(35, 13, 8, 1), {"kkkkkkkk"});
    EXPECT_ROWS(screen.FgRegion(50, 13, 8, 1), {"WWWWWWWW"});

    testsupport::RunningLoop loop;
    screen.terminal().PushKey(KeyEnter);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return dlg->Result() != DialogAlive; }));
    EXPECT_EQ(dlg->Result(), NO);
    loop.Stop();
    EXPECT_EQ(WindowManager().getWindowList(), ControlList{installer->p_View});
}

// The service question, asked by the run's task, which waits for the answer: the text
// (31 characters) fits on row 6; default Yes: "Yes" has the focus, Enter answers Yes.
TEST_F(InstallerScreenTest, ServiceQuestionDefaultsToYes) {
    bl_UiRedraw = false;
    auto asked = std::async(std::launch::async, [] {
        return ConfirmationMsgBox2("Run as Linux service to start ?", YES);
    });
    // The dialog raises the redraw flag once it is built.
    ASSERT_TRUE(testsupport::WaitUntil([] { return bl_UiRedraw.load(); }));
    RefreshScreen();
    EXPECT_ROWS(
        screen.Rows(),
        {
            "+[_^]- Orvantis 1.5.2 Setup -----------------------------------------------[X]  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|   Destination Folder    /usr/local/Orvantis                                |  ",
            "|                           +[_^]= Orvantis 1.5.2 Setup =========[X]         |  ",
            "|                           |                                      |         |  ",
            "|                           | Run as Linux service to start ?      |         |  ",
            "|                           |                                      |         |  ",
            "|                           |                                      |         |  ",
            "|                           |                                      |         |  ",
            "|                           |                                      |        ^|  ",
            "|                           |                                      |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           |        Yes             No            |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           +======================================+        v|  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                  OK                        Cancel                          |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "+----------------------------------------------------------------------------+  ",
        });
    EXPECT_ROWS(
        screen.BgRows(),
        {
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwccccccccccccccccccccccccccccccccccccccccccccccccccwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwggggggggwwwwwwwggggggggwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwggggggggwwwwwwwggggggggwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwggggggggwwwwwwwggggggggwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
        });
    EXPECT_EQ(focused(WindowManager().topWindow()), "Yes");
    EXPECT_ROWS(screen.FgRegion(35, 13, 8, 1), {"WWWWWWWW"});
    EXPECT_ROWS(screen.FgRegion(50, 13, 8, 1), {"kkkkkkkk"});

    testsupport::RunningLoop loop;
    screen.terminal().PushKey(KeyEnter);
    ASSERT_EQ(asked.wait_for(Deadline), std::future_status::ready);
    EXPECT_EQ(asked.get(), YES);
}

const std::string LongError =
    "Cannot write /root/OrvantisTemp.zip: No space left on device. The installer needs room "
    "for the package archive and for its extracted copy in the working folder; free some "
    "space there and press OK to try again.";

// The error box (209 characters of text): five rows of 36 characters, the rest is cut.
// The title " Error " is drawn red with white text from column 34 (its colour tags take
// no room). The log gets "[ERROR]" and the text as its only line, selected (white on
// blue, the first 75 characters; column 76 is the scroll bar) on row 10, where the
// dialog covers columns 28..67; one line puts the thumb at the end of the track:
// position 7 - 3 = 4, row 10 + 4 + 1 = 15. OK, the only button, has the focus.
TEST_F(InstallerScreenTest, ErrorBox) {
    ErrorMsgBox(*installer, LongError);
    RefreshScreen();
    EXPECT_EQ(installer->p_LogBox->ItemCount(), 1);
    EXPECT_ROWS(
        screen.Rows(),
        {
            "+[_^]- Orvantis 1.5.2 Setup -----------------------------------------------[X]  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|   Destination Folder    /usr/local/Orvantis                                |  ",
            "|                           +[_^]= Error ========================[X]         |  ",
            "|                           |                                      |         |  ",
            "|                           | Cannot write /root/OrvantisTemp.zip: |         |  ",
            "|                           |  No space left on device. The instal |         |  ",
            "|                           | ler needs room for the package archi |         |  ",
            "|                           | ve and for its extracted copy in the |         |  ",
            "|[ERROR]Cannot write /root/O|  working folder; free some space the |. The in^|  ",
            "|                           |                                      |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           |                 OK                   |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           |                                      |        O|  ",
            "|                           +======================================+        v|  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                  OK                        Cancel                          |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "+----------------------------------------------------------------------------+  ",
        });
    EXPECT_ROWS(
        screen.BgRows(),
        {
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwccccccccccccccccccccccccccccccccccccccccccccccccccwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwrrrrrrrwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbbbkwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
        });
    EXPECT_ROWS(screen.FgRegion(34, 4, 7, 1), {"wwwwwww"});
    EXPECT_EQ(focused(WindowManager().topWindow()), "OK");
    EXPECT_ROWS(screen.FgRegion(43, 13, 8, 1), {"WWWWWWWW"});
}

// The warning box: "Cannot downgrade to previous versions." is 38 characters, so "s."
// wraps to row 7; the title " Warning " is yellow with white text from column 34; the log
// line is "[WARNING]" and the text.
TEST_F(InstallerScreenTest, WarningBox) {
    WarningMsgBox(*installer, "Cannot downgrade to previous versions.");
    RefreshScreen();
    EXPECT_ROWS(
        screen.Rows(),
        {
            "+[_^]- Orvantis 1.5.2 Setup -----------------------------------------------[X]  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|   Destination Folder    /usr/local/Orvantis                                |  ",
            "|                           +[_^]= Warning ======================[X]         |  ",
            "|                           |                                      |         |  ",
            "|                           | Cannot downgrade to previous version |         |  ",
            "|                           | s.                                   |         |  ",
            "|                           |                                      |         |  ",
            "|                           |                                      |         |  ",
            "|[WARNING]Cannot downgrade t|                                      |        ^|  ",
            "|                           |                                      |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           |                 OK                   |        ||  ",
            "|                           |                                      |        ||  ",
            "|                           |                                      |        O|  ",
            "|                           +======================================+        v|  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                  OK                        Cancel                          |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "+----------------------------------------------------------------------------+  ",
        });
    EXPECT_ROWS(
        screen.BgRows(),
        {
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwccccccccccccccccccccccccccccccccccccccccccccccccccwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwyyyyyyyyywwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbbbkwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wcccccccccccccccccccccccccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcccccccckwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
        });
    EXPECT_ROWS(screen.FgRegion(34, 4, 9, 1), {"wwwwwwwww"});
    EXPECT_EQ(focused(WindowManager().topWindow()), "OK");
}

// The completion dialog: created 68 x 15 at (5, 5), packed vertically with paddings 2, 2
// and gap 1 between rows. Its 65-wide labels need 65 + 2 + 2 = 69 columns, so it grows to
// 69 wide; its height stays 15, enough for 2 + 1 + 1 + 1 + 1 + 1 + 4 + 2 = 13 rows with
// the check box (12 without). Nothing moves a window that fits the screen: it stays at
// (5, 5), rows 5..19, columns 5..73. Children from (7, 7), one row apart:
// - "Orvantis 1.5.2 has been installed on your computer." at (7, 7), black on white;
// - "Click Finish to close Setup." at (7, 9);
// - the check box at (7, 11), 65 x 1, cyan (it does not have the focus): "[X]", a blank,
//   "Run Orvantis Management";
// - the button frame (paddings 25, 0) at (7, 13), 65 x 4: OK at (7 + 25, 13) = (32, 13),
//   face 9 x 3, "OK" at 32 + (9 - 2) / 2 = 35 on row 14, with the focus.
// Without the check box the button frame moves up to row 11: OK at (32, 11), caption on
// row 12. The title starts at 5 + 6 = 11.
TEST_F(InstallerScreenTest, CompletionDialogWithRunManagement) {
    CompleteDialog dialog;
    dialog.bl_RunManagement = true;
    dialog.CreateView();
    RefreshScreen();
    EXPECT_EQ(dialog.p_View->Pos(), std::make_pair(5, 5));
    EXPECT_EQ(dialog.p_View->Size(), std::make_pair(69, 15));
    EXPECT_ROWS(
        screen.Rows(),
        {
            "+[_^]- Orvantis 1.5.2 Setup -----------------------------------------------[X]  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|   Destination Folder    /usr/local/Orvantis                                |  ",
            "|                                                                            |  ",
            "|    +[_^]= Orvantis 1.5.2 Setup ======================================[X]   |  ",
            "|    |                                                                   |   |  ",
            "|    | Orvantis 1.5.2 has been installed on your computer.               |   |  ",
            "|    |                                                                   |   |  ",
            "|    | Click Finish to close Setup.                                      |   |  ",
            "|    |                                                                   |  ^|  ",
            "|    | [X] Run Orvantis Management                                       |  ||  ",
            "|    |                                                                   |  ||  ",
            "|    |                                                                   |  ||  ",
            "|    |                             OK                                    |  ||  ",
            "|    |                                                                   |  ||  ",
            "|    |                                                                   |  v|  ",
            "|    |                                                                   |   |  ",
            "|    |                                                                   |   |  ",
            "|    +===================================================================+   |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "+----------------------------------------------------------------------------+  ",
        });
    EXPECT_ROWS(
        screen.BgRows(),
        {
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwccccccccccccccccccccccccccccccccccccccccccccccccccwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
        });
    EXPECT_EQ(focused(dialog.p_View), "OK");
    EXPECT_ROWS(screen.FgRegion(32, 14, 9, 1), {"WWWWWWWWW"});
    EXPECT_ROWS(screen.FgRegion(7, 11, 27, 1), {"kkkkkkkkkkkkkkkkkkkkkkkkkkk"});

    testsupport::RunningLoop loop;
    screen.terminal().PushKey(KeyEnter);
    EXPECT_TRUE(dialog.GetRunMan());
    loop.Stop();
    EXPECT_EQ(WindowManager().getWindowList(), ControlList{installer->p_View});
}

TEST_F(InstallerScreenTest, CompletionDialogWithoutRunManagement) {
    CompleteDialog dialog;
    dialog.CreateView();
    RefreshScreen();
    EXPECT_EQ(dialog.p_View->Pos(), std::make_pair(5, 5));
    EXPECT_EQ(dialog.p_View->Size(), std::make_pair(69, 15));
    EXPECT_ROWS(
        screen.Rows(),
        {
            "+[_^]- Orvantis 1.5.2 Setup -----------------------------------------------[X]  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|   Destination Folder    /usr/local/Orvantis                                |  ",
            "|                                                                            |  ",
            "|    +[_^]= Orvantis 1.5.2 Setup ======================================[X]   |  ",
            "|    |                                                                   |   |  ",
            "|    | Orvantis 1.5.2 has been installed on your computer.               |   |  ",
            "|    |                                                                   |   |  ",
            "|    | Click Finish to close Setup.                                      |   |  ",
            "|    |                                                                   |  ^|  ",
            "|    |                                                                   |  ||  ",
            "|    |                             OK                                    |  ||  ",
            "|    |                                                                   |  ||  ",
            "|    |                                                                   |  ||  ",
            "|    |                                                                   |  ||  ",
            "|    |                                                                   |  v|  ",
            "|    |                                                                   |   |  ",
            "|    |                                                                   |   |  ",
            "|    +===================================================================+   |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "|                                                                            |  ",
            "+----------------------------------------------------------------------------+  ",
        });
    EXPECT_ROWS(
        screen.BgRows(),
        {
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwgggggggggggggggggggggggwccccccccccccccccccccccccccccccccccccccccccccccccccwwkk",
            "wwgggggggggggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcckwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwggggggggggggggwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk",
        });
    EXPECT_EQ(focused(dialog.p_View), "OK");
    EXPECT_ROWS(screen.FgRegion(32, 12, 9, 1), {"WWWWWWWWW"});

    testsupport::RunningLoop loop;
    screen.terminal().PushKey(KeyEnter);
    EXPECT_FALSE(dialog.GetRunMan());
}

}  // namespace
