// The installer's main window as its view builds it: the sizes and positions the layout
// gives every control, and its Tab order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "installer/window/installer.h"
#include "panekit/controls/button.h"
#include "panekit/controls/edit.h"
#include "panekit/controls/listbox.h"
#include "panekit/controls/progressbar.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/window.h"
#include "support/installer_window.h"

namespace {

using namespace panekit;

// The window's controls, the frames the Installer keeps no reference to included (each
// reached through the control it holds).
class InstallerLayoutTest : public testsupport::InstallerWindowTest {
  protected:
    void SetUp() override {
        InstallerWindowTest::SetUp();
        if (HasFatalFailure()) return;
        view = installer->p_View;
        btnDest = installer->p_BtnDest;
        editDest = installer->p_EditDest;
        progress = installer->p_ProgressBar;
        logBox = installer->p_LogBox;
        btnOK = installer->p_BtnOK;
        btnCancel = installer->p_BtnCancel;
        destFrm = btnDest->Parent();
        destFrm2 = editDest->Parent();
        pbFrm = progress->Parent();
        btnFrm = btnOK->Parent();
    }

    ControlPtr view, destFrm, destFrm2, pbFrm, btnFrm;
    ControlPtr btnDest, editDest, progress, logBox, btnOK, btnCancel;
};

TEST_F(InstallerLayoutTest, ControlsSitInTheirFramesInCreationOrder) {
    const struct {
        const char* name;
        ControlPtr parent;
        ControlList children;
    } expected[] = {
        {"window", view, {destFrm, pbFrm, logBox, btnFrm}},
        {"destination frame", destFrm, {btnDest, destFrm2}},
        {"edit frame", destFrm2, {editDest}},
        {"progress frame", pbFrm, {progress}},
        {"button frame", btnFrm, {btnOK, btnCancel}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.parent->Children(), e.children);
    }
}

// Worked out by hand, in creation order (window: vertical, paddings 1, gap y 0; every
// child Fixed, so spare room is never shared out):
//  - Buttons are at least 4 rows high, so the Destination Folder button is 24 x 4 and
//    destFrm (paddings 1) needs 2 + 24 + 50 = 76 by 2 + 4 = 6: it grows to 76 x 6, and
//    the window to 76 + 2 = 78 wide.
//  - destFrm2 gets the whole inner height of destFrm, 6 - 2 = 4 rows, at x 2 + 24 = 26;
//    its paddings 0, 1 put the edit field (always 1 row) at (26, 3).
//  - pbFrm (paddings 3, 1) grows to 70 + 6 by 1 + 2 = 76 x 3; the bar sits at (1 + 3,
//    7 + 1) = (4, 8).
//  - The log box keeps its 7 rows and fills the inner width: 76 x 7 at (1, 10).
//  - btnFrm (paddings 15, 1, gap 15) needs 30 + 10 + 15 + 15 = 70 by 2 + 4 = 6: 76 x 6 at
//    (1, 17); OK at (1 + 15, 18), Cancel at 16 + 10 + 15 = 41.
//  - The window's height: 2 + 6 + 3 + 7 + 6 = 24. It ends up 78 x 24, and its minimum
//    size follows.
TEST_F(InstallerLayoutTest, ControlsGetTheirSizesAndPositions) {
    using P = std::pair<int, int>;
    const struct {
        const char* name;
        ControlPtr control;
        P pos, size;
    } expected[] = {
        {"window", view, {0, 0}, {78, 24}},
        {"destination frame", destFrm, {1, 1}, {76, 6}},
        {"destination button", btnDest, {2, 2}, {24, 4}},
        {"edit frame", destFrm2, {26, 2}, {50, 4}},
        {"edit field", editDest, {26, 3}, {50, 1}},
        {"progress frame", pbFrm, {1, 7}, {76, 3}},
        {"progress bar", progress, {4, 8}, {70, 1}},
        {"log", logBox, {1, 10}, {76, 7}},
        {"button frame", btnFrm, {1, 17}, {76, 6}},
        {"OK", btnOK, {16, 18}, {10, 4}},
        {"Cancel", btnCancel, {41, 18}, {15, 4}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.control->Pos(), e.pos);
        EXPECT_EQ(e.control->Size(), e.size);
    }
    EXPECT_EQ(view->Constraints(), P(78, 24));
    EXPECT_EQ(destFrm->Constraints(), P(76, 6));
    EXPECT_EQ(btnFrm->Constraints(), P(76, 6));

    // Laying the window out again changes nothing.
    view->ResizeChildren();
    view->PlaceChildren();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.control->Pos(), e.pos);
        EXPECT_EQ(e.control->Size(), e.size);
    }
}

TEST_F(InstallerLayoutTest, FocusStartsOnTheDestinationButtonAndTabCycles) {
    EXPECT_EQ(ActiveControl(view), btnDest);
    EXPECT_FALSE(logBox->Active());

    const ControlList order = {btnDest, editDest, logBox, btnOK, btnCancel};
    for (std::size_t i = 0; i < order.size(); i++) {
        EXPECT_EQ(NextControl(view, order[i], true), order[(i + 1) % order.size()]) << i;
        EXPECT_EQ(NextControl(view, order[(i + 1) % order.size()], false), order[i]) << i;
    }

    // While a run is under way the window's controls are disabled; the log stays.
    installer->SetRunControlsEnabled(false, false, false, false);
    EXPECT_EQ(NextControl(view, logBox, true), logBox);
    EXPECT_EQ(NextControl(view, btnDest, false), logBox);
}

}  // namespace
