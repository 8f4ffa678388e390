// The installer's main window built with the toolkit alone, the way its view builds it:
// the sizes and positions the layout gives every control, and its Tab order.
#include <gtest/gtest.h>

#include <string>

#include "panekit/controls/button.h"
#include "panekit/controls/edit.h"
#include "panekit/controls/frame.h"
#include "panekit/controls/listbox.h"
#include "panekit/controls/progressbar.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/window.h"

namespace panekit {
namespace {

struct InstallerWindow {
    InstallerWindow() {
        view = CreateWindow(0, 0, 75, 10, " Orvantis 1.5.2 Setup ");
        view->SetPack(Vertical);
        view->SetPaddings(1, 1);

        destFrm = CreateFrame(view, 30, 1, BorderNone, Fixed);
        destFrm->SetPack(Horizontal);
        destFrm->SetPaddings(1, 1);
        btnDest = CreateButton(destFrm, 24, 1, "Destination Folder", Fixed);
        destFrm2 = CreateFrame(destFrm, 50, 1, BorderNone, Fixed);
        destFrm2->SetPaddings(0, 1);
        editDest = CreateEditField(destFrm2, 50, "/usr/local/Orvantis", Fixed);
        editDest->SetEnabled(true);

        pbFrm = CreateFrame(view, 70, 1, BorderNone, Fixed);
        pbFrm->SetPaddings(3, 1);
        progress = CreateProgressBar(pbFrm, 70, 1, Fixed);
        progress->SetLimits(0, 100);
        progress->SetTitle("{{value}}%");

        logBox = CreateListBox(view, 70, 7, Fixed);
        logBox->AddItemMoveDown = true;

        btnFrm = CreateFrame(view, 30, 1, BorderNone, Fixed);
        btnFrm->SetPack(Horizontal);
        btnFrm->SetPaddings(15, 1);
        btnFrm->SetGaps(15, 0);
        btnOK = CreateButton(btnFrm, 10, 1, "OK", Fixed);
        btnCancel = CreateButton(btnFrm, 15, 1, "Cancel", Fixed);

        ActivateControl(view, btnDest);
    }

    WindowPtr view;
    std::shared_ptr<Frame> destFrm, destFrm2, pbFrm, btnFrm;
    ButtonPtr btnDest, btnOK, btnCancel;
    EditFieldPtr editDest;
    std::shared_ptr<ProgressBar> progress;
    std::shared_ptr<ListBox> logBox;
};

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
TEST(InstallerLayoutTest, ControlsGetTheirSizesAndPositions) {
    InstallerWindow w;
    using P = std::pair<int, int>;
    const struct {
        const char* name;
        ControlPtr control;
        P pos, size;
    } expected[] = {
        {"window", w.view, {0, 0}, {78, 24}},
        {"destination frame", w.destFrm, {1, 1}, {76, 6}},
        {"destination button", w.btnDest, {2, 2}, {24, 4}},
        {"edit frame", w.destFrm2, {26, 2}, {50, 4}},
        {"edit field", w.editDest, {26, 3}, {50, 1}},
        {"progress frame", w.pbFrm, {1, 7}, {76, 3}},
        {"progress bar", w.progress, {4, 8}, {70, 1}},
        {"log", w.logBox, {1, 10}, {76, 7}},
        {"button frame", w.btnFrm, {1, 17}, {76, 6}},
        {"OK", w.btnOK, {16, 18}, {10, 4}},
        {"Cancel", w.btnCancel, {41, 18}, {15, 4}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.control->Pos(), e.pos);
        EXPECT_EQ(e.control->Size(), e.size);
    }
    EXPECT_EQ(w.view->Constraints(), P(78, 24));
    EXPECT_EQ(w.destFrm->Constraints(), P(76, 6));
    EXPECT_EQ(w.btnFrm->Constraints(), P(76, 6));

    // Laying the window out again changes nothing.
    w.view->ResizeChildren();
    w.view->PlaceChildren();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.control->Pos(), e.pos);
        EXPECT_EQ(e.control->Size(), e.size);
    }
}

TEST(InstallerLayoutTest, FocusStartsOnTheDestinationButtonAndTabCycles) {
    InstallerWindow w;
    EXPECT_EQ(ActiveControl(w.view), w.btnDest);
    EXPECT_FALSE(w.logBox->Active());

    const ControlList order = {w.btnDest, w.editDest, w.logBox, w.btnOK, w.btnCancel};
    for (std::size_t i = 0; i < order.size(); i++) {
        EXPECT_EQ(NextControl(w.view, order[i], true), order[(i + 1) % order.size()]) << i;
        EXPECT_EQ(NextControl(w.view, order[(i + 1) % order.size()], false), order[i]) << i;
    }

    // While a run is under way the window's controls are disabled; the log stays.
    for (const auto& c : {ControlPtr(w.btnDest), ControlPtr(w.editDest), ControlPtr(w.btnOK),
                          ControlPtr(w.btnCancel)}) {
        c->SetEnabled(false);
    }
    EXPECT_EQ(NextControl(w.view, w.logBox, true), w.logBox);
    EXPECT_EQ(NextControl(w.view, w.btnDest, false), w.logBox);
}

}  // namespace
}  // namespace panekit
