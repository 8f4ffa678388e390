// Frames and labels drawn on the in-memory terminal.
#include <gtest/gtest.h>

#include "panekit/controls/frame.h"
#include "panekit/controls/label.h"
#include "panekit/core/base_control.h"
#include "panekit/core/ctrlutil.h"
#include "support/screen.h"

namespace panekit {
namespace {

using testsupport::TestScreen;

// Builds frames and labels directly through CreateFrame and CreateLabel, draws them on a
// TestScreen and compares the result cell by cell as rows of characters, foreground letters and
// background letters. Each drawing test sets up its TestScreen before it creates the controls, and
// Draw is called by hand. The scrolling tests share the ScrollingFrame fixture, which lays out
// five labels in a frame too low for them and feeds it activation events. The label tests cover
// sizing, alignment, wrapping, direction and colours.
TEST(FrameTest, AutoSizedFrameIsABorderlessFiveByThree) {
    auto frame = CreateFrame(nullptr, AutoSize, AutoSize, BorderAuto, 2);
    EXPECT_EQ(frame->Size(), std::make_pair(5, 3));
    EXPECT_EQ(frame->Constraints(), std::make_pair(5, 3));
    EXPECT_EQ(frame->Border(), BorderNone);
    EXPECT_EQ(frame->Paddings(), std::make_pair(0, 0));
    EXPECT_EQ(frame->Gaps(), std::make_pair(0, 0));
    EXPECT_EQ(frame->Scale(), 2);
    EXPECT_FALSE(frame->TabStop());

    // A thin border takes one cell on every side, so the paddings start at 1, 1 instead of the 0,
    // 0 of a borderless frame, and children land inside the border.
    auto bordered = CreateFrame(frame, 8, 4, BorderThin, Fixed);
    EXPECT_EQ(bordered->Paddings(), std::make_pair(1, 1));
    EXPECT_EQ(bordered->Parent(), frame);
    EXPECT_TRUE(frame->ChildExists(bordered.get()));
}

TEST(FrameTest, BorderlessFrameClearsItsClipAreaWithViewBack) {
    TestScreen screen(8, 4);
    auto frame = CreateFrame(nullptr, 6, 2, BorderNone, Fixed);
    // At (1, 1) a 6 x 2 frame leaves a ring one cell wide on the 8 x 4 screen, which would show
    // anything painted outside the frame.
    frame->SetPos(1, 1);
    frame->Draw();
    EXPECT_ROWS(screen.BgRows(), {
                                     "........",
                                     ".wwwwww.",
                                     ".wwwwww.",
                                     "........",
                                 });
}

// A 10-wide frame shows a 12-character title as its first 5 characters and "...".
TEST(FrameTest, BorderedFrameDrawsItsTitleOnTheTopBorder) {
    TestScreen screen(12, 4);
    // The two corners leave 10 - 2 = 8 cells for the title: 5 characters and 3 dots.
    auto frame = CreateFrame(nullptr, 10, 3, BorderThin, Fixed);
    frame->SetTitle("ABCDEFGHIJKL");
    frame->Draw();
    EXPECT_ROWS(screen.Rows(), {
                                   "+ABCDE...+  ",
                                   "|        |  ",
                                   "+--------+  ",
                                   "            ",
                               });
    // ViewText is black bold, ViewBack white; the inside is left as it was.
    EXPECT_ROWS(screen.FgRegion(0, 0, 10, 2), {"KKKKKKKKKK", "K........K"});
    // An upper-case letter in the foreground rows stands for a bold colour; background rows use
    // lower case.
    EXPECT_ROWS(screen.BgRegion(0, 0, 10, 2), {"wwwwwwwwww", "w........w"});

    auto thick = CreateFrame(nullptr, 10, 3, BorderThick, Fixed);
    thick->SetTitle("<t:red>Tools");  // fits: drawn whole with its colours
    thick->Draw();
    // The thick border differs from the thin one only in its horizontal lines here; the corners
    // and sides are drawn alike.
    EXPECT_ROWS(screen.Region(0, 0, 10, 3), {"+Tools===+", "|        |", "+========+"});
    // The title's red ends with the title: one corner, 5 red letters, then 4 border cells in the
    // frame's own colour again.
    EXPECT_ROWS(screen.FgRegion(0, 0, 10, 1), {"KrrrrrKKKK"});
}

// Children are drawn clipped to the frame's inner area; the border stays.
TEST(FrameTest, ChildrenAreClippedToTheInnerArea) {
    TestScreen screen(12, 3);
    auto frame = CreateFrame(nullptr, 8, 3, BorderThin, Fixed);
    auto label = CreateLabel(frame, AutoSize, 1, "Hello world", Fixed);
    EXPECT_EQ(frame->Size(), std::make_pair(13, 3));  // grown for the label
    // The label needs 11 cells and the paddings 2, which made the frame 13 wide. The minimum is
    // cleared before the size goes back to 8, and the children are then resized and placed again
    // to suit the narrower frame.
    frame->SetConstraints(0, 0);
    frame->SetSize(8, 3);
    frame->ResizeChildren();
    frame->PlaceChildren();
    frame->Draw();
    // 8 - 2 = 6 inner cells show "Hello" and the space after it; the rest of the label is cut off
    // before the right border.
    EXPECT_ROWS(screen.Rows(), {
                                   "+------+    ",
                                   "|Hello |    ",
                                   "+------+    ",
                               });
}

// A scrollable frame 3 rows high holding five one-row labels, inside a 20 x 6 box.
struct ScrollingFrame {
    // The box's paddings of 1 leave an inner width of 20 - 2 = 18, so the frame created 10 wide is
    // stretched to 18 and starts at (1, 1).
    ScrollingFrame() {
        root = NewBaseControl();
        root->SetPack(Vertical);
        root->SetSize(20, 6);
        root->SetPaddings(1, 1);
        frame = CreateFrame(root, 10, 3, BorderNone, Fixed);
        frame->SetPack(Vertical);
        // Clipping and scrolling are switched on before any label is added, because the clip
        // rectangle is taken while the frame is still 3 rows high. Its height of 3 is what later
        // decides which lines are in view.
        frame->SetClipped(true);
        frame->SetScrollable(true);
        for (int i = 1; i <= 5; i++) {
            lines.push_back(CreateLabel(frame, AutoSize, 1, "line " + std::to_string(i), Fixed));
        }
    }

    // Builds the event that tells the frame which child got the focus. Target is a bare pointer
    // that owns nothing, so the control must outlive the event; the fixture's own pointers see to
    // that.
    Event ActivateChild(const ControlPtr& target) {
        Event ev = BareEvent(EventActivateChild);
        ev.Target = target.get();
        ev.X = -1;
        return ev;
    }

    std::shared_ptr<BaseControl> root;
    std::shared_ptr<Frame> frame;
    std::vector<std::shared_ptr<Label>> lines;
};

TEST(FrameTest, ScrollableFrameFollowsTheFocusedChild) {
    ScrollingFrame s;
    // The clip rectangle was stored when the first line arrived; the frame then grew
    // to hold all five lines.
    EXPECT_EQ(s.frame->Clipper(), std::make_tuple(1, 1, 18, 3));
    // The size covers all the content, 5 rows, while the clip rectangle above keeps 3 rows, from
    // row 1 to row 3.
    EXPECT_EQ(s.frame->Size(), std::make_pair(18, 5));
    EXPECT_EQ(s.lines[4]->Pos(), std::make_pair(1, 5));

    // Line 5 lies 2 rows below the clip area: the frame moves up by 2.
    EXPECT_FALSE(s.frame->ProcessEvent(s.ActivateChild(s.lines[4])));
    EXPECT_EQ(s.frame->Pos(), std::make_pair(1, -1));
    EXPECT_EQ(s.lines[4]->Pos(), std::make_pair(1, 3));

    // Line 4 is visible: nothing moves.
    s.frame->ProcessEvent(s.ActivateChild(s.lines[3]));
    EXPECT_EQ(s.frame->Pos(), std::make_pair(1, -1));

    // Line 1 lies above: the frame moves down again.
    s.frame->ProcessEvent(s.ActivateChild(s.lines[0]));
    EXPECT_EQ(s.frame->Pos(), std::make_pair(1, 1));
    EXPECT_EQ(s.lines[0]->Pos(), std::make_pair(1, 1));

    s.frame->SetScrollable(false);  // only a scrollable frame scrolls
    s.frame->ProcessEvent(s.ActivateChild(s.lines[4]));
    EXPECT_EQ(s.frame->Pos(), std::make_pair(1, 1));
}

TEST(FrameTest, ScrolledFrameDrawsTheVisibleLinesAndAScrollBar) {
    TestScreen screen(20, 6);
    ScrollingFrame s;
    ActivateControl(s.root, s.lines[4]);
    s.frame->ProcessEvent(s.ActivateChild(s.lines[4]));
    s.frame->Draw();
    // The scroll bar stands right of the clip area; it is 3 rows high, so its one track
    // cell has no room for a thumb.
    EXPECT_ROWS(screen.Rows(), {
                                   "                    ",
                                   " line 3            ^",
                                   " line 4            |",
                                   " line 5            v",
                                   "                    ",
                                   "                    ",
                               });
    // One unpainted padding column, 18 columns of frame, then the black bar at x 1 + 18 = 19,
    // which is the box's right padding column.
    EXPECT_ROWS(screen.BgRegion(0, 1, 20, 1), {".wwwwwwwwwwwwwwwwwwk"});
}

// An automatic width is the number of code points in the title with its markup: "<t:red>é" gives 7
// + 1 = 8, although é is two bytes in UTF-8. The given height of 2 is kept.
TEST(LabelTest, AutoSizeTakesTheTitleLength) {
    auto label = CreateLabel(nullptr, AutoSize, AutoSize, "Click Finish", -1);
    EXPECT_EQ(label->Size(), std::make_pair(12, 1));
    EXPECT_EQ(label->Constraints(), std::make_pair(12, 1));
    // The negative scale passed in is stored as 0.
    EXPECT_EQ(label->Scale(), 0);
    EXPECT_FALSE(label->TabStop());
    EXPECT_EQ(label->TextDisplay(), AlignLeft);
    // Tags count as code points here.
    EXPECT_EQ(CreateLabel(nullptr, AutoSize, 2, "<t:red>é", 1)->Size(), std::make_pair(8, 2));
}

// Align places a title that is shorter than the label, and TextDisplay picks the part to show of
// one that is longer; each has no effect in the other case. Centred, 8 characters in 5 cells skip
// (8 - 5) / 2 = 1 and show "bcdef", and 2 characters in 5 cells start after (5 - 2) / 2 = 1 blank.
TEST(LabelTest, OneLineAlignmentAndTextDisplay) {
    const struct {
        const char* title;
        Align align;
        Align display;
        const char* row;
    } cases[] = {
        {"abcdefgh", AlignLeft, AlignLeft, "abcde"},
        {"abcdefgh", AlignLeft, AlignRight, "defgh"},
        {"abcdefgh", AlignRight, AlignLeft, "abcde"},
        {"abcdefgh", AlignCenter, AlignCenter, "bcdef"},
        {"abc", AlignRight, AlignLeft, "  abc"},
        {"ab", AlignCenter, AlignRight, " ab  "},
        {"abc", AlignLeft, AlignRight, "abc  "},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.title);
        // The screen is one column wider than the label on each side, so text that leaves the
        // label would show up in the compared row.
        TestScreen screen(7, 1);
        auto label = CreateLabel(nullptr, 5, 1, tc.title, Fixed);
        label->SetPos(1, 0);
        label->SetAlign(tc.align);
        label->SetTextDisplay(tc.display);
        label->Draw();
        EXPECT_ROWS(screen.Rows(), {std::string(" ") + tc.row + " "});
    }
}

// Rows break at the label's width, not between words, and text beyond the last row is dropped, as
// "ij" is. Tags take no cells: in the last case "ab" and "cd" fill row 0, "efg" is ended by the
// line feed, and "xyz" finds no row left.
TEST(LabelTest, MultilineWrapsAndHonoursLineFeeds) {
    const struct {
        const char* title;
        std::vector<std::string> rows;
    } cases[] = {
        {"abcdefghij", {"abcd", "efgh"}},
        {"ab\ncd", {"ab  ", "cd  "}},
        {"<t:red>ab<t:>cdefg\nxyz", {"abcd", "efg "}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.title);
        TestScreen screen(4, 3);
        auto label = CreateLabel(nullptr, 4, 2, tc.title, Fixed);
        label->SetMultiline(true);
        label->Draw();
        EXPECT_ROWS(screen.Region(0, 0, 4, 2), tc.rows);
        // The third screen row lies below the 2-row label and must stay blank.
        EXPECT_ROWS(screen.Region(0, 2, 4, 1), {"    "});
    }
}

// Text runs down each column before going on to the next one on the right: "ab", "cd" and "e" in
// columns 2 rows high.
TEST(LabelTest, VerticalMultilineFillsColumns) {
    TestScreen screen(3, 2);
    auto label = CreateLabel(nullptr, 3, 2, "abcde", Fixed);
    label->SetMultiline(true);
    label->SetDirection(Vertical);
    label->Draw();
    EXPECT_ROWS(screen.Rows(), {"ace", "bd "});
}

// For a vertical label AlignRight means the bottom: 2 characters in 4 rows start at row 4 - 2 = 2.
TEST(LabelTest, VerticalOneLineIsAlignedDownwards) {
    TestScreen screen(1, 4);
    auto label = CreateLabel(nullptr, 1, 4, "ab", Fixed);
    label->SetDirection(Vertical);
    label->SetAlign(AlignRight);
    label->Draw();
    EXPECT_ROWS(screen.Rows(), {" ", " ", "a", "b"});
}

TEST(LabelTest, ColoursFollowTheThemeTagsAndTheEnabledState) {
    TestScreen screen(6, 1);
    auto label = CreateLabel(nullptr, 6, 1, "ab<t:red>cd", Fixed);
    label->Draw();
    EXPECT_ROWS(screen.Rows(), {"abcd  "});
    // The two cells after the text go back to the theme's colour; the tag's red covers only the
    // characters behind it.
    EXPECT_ROWS(screen.FgRows(), {"kkrrkk"});  // Text black, the tag's red
    EXPECT_ROWS(screen.BgRows(), {"wwwwww"});  // Back white

    label->SetEnabled(false);
    // The new title has no tags, so the whole row shows the colour of the disabled state.
    label->SetTitle("ab");
    label->Draw();
    EXPECT_ROWS(screen.FgRows(), {"wwwwww"});  // GrayText

    label->SetTextColor(ColorGreen);  // its own colour wins over the theme
    label->SetBackColor(ColorBlue);
    label->SetEnabled(true);
    label->Draw();
    EXPECT_ROWS(screen.FgRows(), {"gggggg"});
    EXPECT_ROWS(screen.BgRows(), {"bbbbbb"});
}

// The background rows are compared because a label that was drawn would fill even its blank cells;
// here all four stay unpainted.
TEST(LabelTest, HiddenLabelDrawsNothing) {
    TestScreen screen(4, 1);
    auto label = CreateLabel(nullptr, 4, 1, "text", Fixed);
    label->SetVisible(false);  // without a parent nothing is posted
    label->Draw();
    EXPECT_ROWS(screen.BgRows(), {"...."});
}

}  // namespace
}  // namespace panekit
