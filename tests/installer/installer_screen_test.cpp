// The installer's windows drawn on the in-memory terminal at 80 x 24 and compared with
// pictures: the main window on the whole screen, then the quit and service questions, the
// error and warning boxes, and the completion dialog with and without its check box, each
// as the cells its window covers, with the main window's title row behind it. The pictures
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

#include "installer/run/globals.h"
#include "installer/window/installer.h"
#include "installer/window/message_boxes.h"
#include "installer/window/ui_flags.h"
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

// A rectangle of screen cells.
struct Box {
    int x, y, w, h;
    std::pair<int, int> Pos() const { return {x, y}; }
    std::pair<int, int> Size() const { return {w, h}; }
};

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

    // The text, back colour and text colour letters of the cells a dialog covers, and of
    // a block inside it given relative to the dialog's top-left corner.
    testsupport::Picture textIn(const Box& box) const {
        return screen.Region(box.x, box.y, box.w, box.h);
    }
    testsupport::Picture backIn(const Box& box) const {
        return screen.BgRegion(box.x, box.y, box.w, box.h);
    }
    testsupport::Picture foreIn(const Box& box, int x, int y, int w, int h = 1) const {
        return screen.FgRegion(box.x + x, box.y + y, w, h);
    }

    // Behind a dialog the main window is no longer the top window: its border is thin.
    void expectMainWindowBehind() const {
        EXPECT_ROWS(
            screen.Region(0, 0, 80, 1),
            {"+[_^]- Orvantis 1.5.2 Setup -----------------------------------------------[X]  "});
        EXPECT_ROWS(
            screen.BgRegion(0, 0, 80, 1),
            {"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwkk"});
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
// Inside the box the button faces start on its row 12 - 4 = 8, the captions on row 9:
// Yes at column 35 - 28 = 7, No at 50 - 28 = 22, a lone OK at 43 - 28 = 15.
constexpr Box QuestionBox{28, 4, 40, 13};
// The question box's back colours with its Yes and No buttons, Yes focused.
const std::vector<std::string> YES_NO_BOX_BACK = {
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwggggggggwwwwwwwggggggggwwwwwwwwww",
    "wwwwwwwggggggggwwwwwwwggggggggwwwwwwwwww",
    "wwwwwwwggggggggwwwwwwwggggggggwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
};

// The quit question ("Are you sure you want to quit " and the title, 52 characters):
// the first 36 are "Are you sure you want to quit  Orvan" (two blanks before the
// product), the rest "tis 1.5.2 Setup " goes on row 7. Default No: "No" has the focus and
// Enter answers No.
TEST_F(InstallerScreenTest, QuitQuestionWrapsAndDefaultsToNo) {
    auto dlg = ConfirmationMsgBox(QuitQuestion, NO);
    RefreshScreen();
    EXPECT_EQ(dlg->View->Pos(), QuestionBox.Pos());
    EXPECT_EQ(dlg->View->Size(), QuestionBox.Size());
    EXPECT_ROWS(textIn(QuestionBox), {
                                         "+[_^]= Orvantis 1.5.2 Setup =========[X]",
                                         "|                                      |",
                                         "| Are you sure you want to quit  Orvan |",
                                         "| tis 1.5.2 Setup                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|        Yes             No            |",
                                         "|                                      |",
                                         "|                                      |",
                                         "+======================================+",
                                     });
    EXPECT_ROWS(backIn(QuestionBox), YES_NO_BOX_BACK);
    expectMainWindowBehind();
    EXPECT_EQ(focused(dlg->View), "No");
    EXPECT_ROWS(foreIn(QuestionBox, 7, 9, 8), {"kkkkkkkk"});
    EXPECT_ROWS(foreIn(QuestionBox, 22, 9, 8), {"WWWWWWWW"});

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
    EXPECT_EQ(WindowManager().topWindow()->Pos(), QuestionBox.Pos());
    EXPECT_EQ(WindowManager().topWindow()->Size(), QuestionBox.Size());
    EXPECT_ROWS(textIn(QuestionBox), {
                                         "+[_^]= Orvantis 1.5.2 Setup =========[X]",
                                         "|                                      |",
                                         "| Run as Linux service to start ?      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|        Yes             No            |",
                                         "|                                      |",
                                         "|                                      |",
                                         "+======================================+",
                                     });
    EXPECT_ROWS(backIn(QuestionBox), YES_NO_BOX_BACK);
    expectMainWindowBehind();
    EXPECT_EQ(focused(WindowManager().topWindow()), "Yes");
    EXPECT_ROWS(foreIn(QuestionBox, 7, 9, 8), {"WWWWWWWW"});
    EXPECT_ROWS(foreIn(QuestionBox, 22, 9, 8), {"kkkkkkkk"});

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
// dialog covers columns 28..67, so columns 1..27 and 68..75 show it; one line puts the
// thumb at the end of the track: position 7 - 3 = 4, row 10 + 4 + 1 = 15. OK, the only
// button, has the focus.
TEST_F(InstallerScreenTest, ErrorBox) {
    ErrorMsgBox(*installer, LongError);
    RefreshScreen();
    EXPECT_EQ(installer->p_LogBox->ItemCount(), 1);
    EXPECT_EQ(WindowManager().topWindow()->Pos(), QuestionBox.Pos());
    EXPECT_EQ(WindowManager().topWindow()->Size(), QuestionBox.Size());
    EXPECT_ROWS(textIn(QuestionBox), {
                                         "+[_^]= Error ========================[X]",
                                         "|                                      |",
                                         "| Cannot write /root/OrvantisTemp.zip: |",
                                         "|  No space left on device. The instal |",
                                         "| ler needs room for the package archi |",
                                         "| ve and for its extracted copy in the |",
                                         "|  working folder; free some space the |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                 OK                   |",
                                         "|                                      |",
                                         "|                                      |",
                                         "+======================================+",
                                     });
    EXPECT_ROWS(backIn(QuestionBox), {
                                         "wwwwwwrrrrrrrwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                     });
    expectMainWindowBehind();
    EXPECT_ROWS(foreIn(QuestionBox, 6, 0, 7), {"wwwwwww"});
    EXPECT_EQ(focused(WindowManager().topWindow()), "OK");
    EXPECT_ROWS(foreIn(QuestionBox, 15, 9, 8), {"WWWWWWWW"});

    EXPECT_ROWS(screen.Region(1, 10, 27, 1), {"[ERROR]Cannot write /root/O"});
    EXPECT_ROWS(screen.Region(68, 10, 8, 1), {". The in"});
    EXPECT_ROWS(screen.BgRegion(1, 10, 27, 1), {"bbbbbbbbbbbbbbbbbbbbbbbbbbb"});
    EXPECT_ROWS(screen.BgRegion(68, 10, 8, 1), {"bbbbbbbb"});
    EXPECT_ROWS(screen.Region(76, 10, 1, 7), {"^", "|", "|", "|", "|", "O", "v"});
}

// The warning box: "Cannot downgrade to previous versions." is 38 characters, so "s."
// wraps to row 7; the title " Warning " is yellow with white text from column 34; the log
// line is "[WARNING]" and the text (47 characters: the dialog hides its end, and the
// selection's blue shows again right of the dialog).
TEST_F(InstallerScreenTest, WarningBox) {
    WarningMsgBox(*installer, "Cannot downgrade to previous versions.");
    RefreshScreen();
    EXPECT_EQ(WindowManager().topWindow()->Pos(), QuestionBox.Pos());
    EXPECT_EQ(WindowManager().topWindow()->Size(), QuestionBox.Size());
    EXPECT_ROWS(textIn(QuestionBox), {
                                         "+[_^]= Warning ======================[X]",
                                         "|                                      |",
                                         "| Cannot downgrade to previous version |",
                                         "| s.                                   |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                                      |",
                                         "|                 OK                   |",
                                         "|                                      |",
                                         "|                                      |",
                                         "+======================================+",
                                     });
    EXPECT_ROWS(backIn(QuestionBox), {
                                         "wwwwwwyyyyyyyyywwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                     });
    expectMainWindowBehind();
    EXPECT_ROWS(foreIn(QuestionBox, 6, 0, 9), {"wwwwwwwww"});
    EXPECT_EQ(focused(WindowManager().topWindow()), "OK");

    EXPECT_ROWS(screen.Region(1, 10, 27, 1), {"[WARNING]Cannot downgrade t"});
    EXPECT_ROWS(screen.Region(68, 10, 8, 1), {"        "});
    EXPECT_ROWS(screen.BgRegion(1, 10, 27, 1), {"bbbbbbbbbbbbbbbbbbbbbbbbbbb"});
    EXPECT_ROWS(screen.BgRegion(68, 10, 8, 1), {"bbbbbbbb"});
    EXPECT_ROWS(screen.Region(76, 10, 1, 7), {"^", "|", "|", "|", "|", "O", "v"});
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
// row 12. The title starts at 5 + 6 = 11. Inside the box: the check box at (2, 6), OK at
// column 27, its caption on row 9 (7 without the check box).
constexpr Box CompletionBox{5, 5, 69, 15};

TEST_F(InstallerScreenTest, CompletionDialogWithRunManagement) {
    CompleteDialog dialog;
    dialog.bl_RunManagement = true;
    dialog.CreateView();
    RefreshScreen();
    EXPECT_EQ(dialog.p_View->Pos(), CompletionBox.Pos());
    EXPECT_EQ(dialog.p_View->Size(), CompletionBox.Size());
    EXPECT_ROWS(textIn(CompletionBox),
                {
                    "+[_^]= Orvantis 1.5.2 Setup ======================================[X]",
                    "|                                                                   |",
                    "| Orvantis 1.5.2 has been installed on your computer.               |",
                    "|                                                                   |",
                    "| Click Finish to close Setup.                                      |",
                    "|                                                                   |",
                    "| [X] Run Orvantis Management                                       |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "|                             OK                                    |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "+===================================================================+",
                });
    EXPECT_ROWS(backIn(CompletionBox),
                {
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                });
    expectMainWindowBehind();
    EXPECT_EQ(focused(dialog.p_View), "OK");
    EXPECT_ROWS(foreIn(CompletionBox, 27, 9, 9), {"WWWWWWWWW"});
    EXPECT_ROWS(foreIn(CompletionBox, 2, 6, 27), {"kkkkkkkkkkkkkkkkkkkkkkkkkkk"});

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
    EXPECT_EQ(dialog.p_View->Pos(), CompletionBox.Pos());
    EXPECT_EQ(dialog.p_View->Size(), CompletionBox.Size());
    EXPECT_ROWS(textIn(CompletionBox),
                {
                    "+[_^]= Orvantis 1.5.2 Setup ======================================[X]",
                    "|                                                                   |",
                    "| Orvantis 1.5.2 has been installed on your computer.               |",
                    "|                                                                   |",
                    "| Click Finish to close Setup.                                      |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "|                             OK                                    |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "|                                                                   |",
                    "+===================================================================+",
                });
    EXPECT_ROWS(backIn(CompletionBox),
                {
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                });
    expectMainWindowBehind();
    EXPECT_EQ(focused(dialog.p_View), "OK");
    EXPECT_ROWS(foreIn(CompletionBox, 27, 7, 9), {"WWWWWWWWW"});

    testsupport::RunningLoop loop;
    screen.terminal().PushKey(KeyEnter);
    EXPECT_FALSE(dialog.GetRunMan());
}

}  // namespace
