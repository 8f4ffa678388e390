/*
 * Pins down the drawing layer by painting on an in-memory terminal and comparing its cells with
 * expected pictures. Each call goes through the one shared canvas object, which carries the screen
 * size, the clip rectangle, the current colours and a separate stack for colours and for clipping.
 * A TestScreen therefore comes first in each test but the one for a failing terminal, to start
 * from known state. The tests go from that state through cells, lines and text to frames and
 * scroll bars, which all have to respect the clip rectangle. In the colour pictures a letter
 * stands for a colour and a dot for the default one.
 */
#include "panekit/draw/canvas.h"

#include <gtest/gtest.h>

#include "panekit/term/memory_terminal.h"
#include "support/screen.h"

namespace panekit {
namespace {

using testsupport::TestScreen;

// The other tests lean on these starting values, for example when they expect 'w' and 'k' without
// setting a colour. One TestScreen must also initialise its terminal exactly once.
TEST(CanvasState, StartsClippedToTheWholeScreenInWhiteOnBlack) {
    TestScreen screen(80, 25);
    EXPECT_EQ(canvas.ScreenSize(), std::make_pair(80, 25));
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(0, 0, 80, 25));
    EXPECT_EQ(canvas.TextColor(), ColorWhite);
    EXPECT_EQ(canvas.BackColor(), ColorBlack);
    EXPECT_TRUE(screen.terminal().InputModeSelected());
    EXPECT_EQ(screen.terminal().InitCount(), 1);
}

// The clip rectangle covers columns 10 to 10 + 20 - 1 = 29 and rows 5 to 7. PutChar reports
// whether the cell was inside, so the first cell past each side gives false.
TEST(CanvasState, ClipTestsAreHalfOpen) {
    TestScreen screen(80, 25);
    canvas.SetClipRect(10, 5, 20, 3);
    EXPECT_FALSE(canvas.PutChar(9, 5, 'a'));
    EXPECT_TRUE(canvas.PutChar(10, 5, 'b'));
    EXPECT_TRUE(canvas.PutChar(29, 7, 'c'));
    EXPECT_FALSE(canvas.PutChar(30, 7, 'd'));
    EXPECT_FALSE(canvas.PutChar(10, 8, 'e'));
    EXPECT_FALSE(canvas.PutChar(10, 4, 'f'));
    // The region starts at (9, 4), so the cell (10, 5) appears at column 1 of its second row and
    // (29, 7) at column 20 of its fourth.
    EXPECT_ROWS(screen.Region(9, 4, 22, 5), {
                                                "                      ",
                                                " b                    ",
                                                "                      ",
                                                "                    c ",
                                                "                      ",
                                            });
}

TEST(CanvasState, SetClipRectStaysOnTheScreen) {
    TestScreen screen(80, 25);
    // A negative origin is moved to 0 but the size is kept: the result is 10 x 10, not the 7 x 8
    // that an intersection with the screen would leave.
    canvas.SetClipRect(-3, -2, 10, 10);
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(0, 0, 10, 10));
    // At the far sides the size is cut instead: 80 - 75 = 5 columns and 25 - 20 = 5 rows.
    canvas.SetClipRect(75, 20, 10, 10);
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(75, 20, 5, 5));
    // skip
    canvas.SetClipRect(90, 0, 5, 5);  // wholly off screen: a negative width, nothing drawn
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(90, 0, -10, 5));
    EXPECT_FALSE(canvas.PutChar(90, 0, 'x'));
}

// Unlike SetClipRect this is a true intersection and changes nothing on the canvas. A result is
// empty when its width or height is 0; the other values need not be 0 then, so callers have to
// look at the size and not at the position.
TEST(CanvasState, ClipIntersectsRectangles) {
    TestScreen screen(80, 25);
    canvas.SetClipRect(10, 5, 20, 3);
    using R = std::tuple<int, int, int, int>;
    EXPECT_EQ(canvas.clip(12, 6, 4, 1), R(12, 6, 4, 1));
    EXPECT_EQ(canvas.clip(0, 0, 100, 100), R(10, 5, 20, 3));
    // Columns 5 to 14 meet columns 10 to 29, which leaves 10 to 14.
    EXPECT_EQ(canvas.clip(5, 6, 10, 1), R(10, 6, 5, 1));
    EXPECT_EQ(canvas.clip(25, 6, 10, 1), R(25, 6, 5, 1));
    EXPECT_EQ(canvas.clip(0, 0, 5, 5), R(0, 0, 0, 0));    // wholly outside
    EXPECT_EQ(canvas.clip(12, 4, 4, 1), R(12, 5, 4, 0));  // touches the top edge
    EXPECT_EQ(canvas.clip(30, 6, 4, 1), R(30, 6, 0, 1));  // touches the right edge
}

// Colours and clipping are pushed and popped independently, and a pop on an empty stack leaves the
// current values alone.
TEST(CanvasState, StacksRestoreInOrderAndIgnoreExtraPops) {
    TestScreen screen(40, 10);
    canvas.PopAttributes();
    canvas.PopClip();
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(0, 0, 40, 10));
    EXPECT_EQ(canvas.TextColor(), ColorWhite);

    canvas.SetTextColor(ColorRed);
    // Saves red on black and the full screen. The second pair of pushes below saves green on blue
    // and the 5 x 5 rectangle, so the pops must hand these back in the opposite order.
    canvas.PushAttributes();
    canvas.PushClip();
    canvas.SetTextColor(ColorGreen);
    canvas.SetBackColor(ColorBlue);
    canvas.SetClipRect(1, 1, 5, 5);
    canvas.PushAttributes();
    canvas.PushClip();
    canvas.SetTextColor(ColorCyan);
    canvas.SetClipRect(2, 2, 1, 1);

    canvas.PopAttributes();
    canvas.PopClip();
    EXPECT_EQ(canvas.TextColor(), ColorGreen);
    EXPECT_EQ(canvas.BackColor(), ColorBlue);
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(1, 1, 5, 5));
    canvas.PopAttributes();
    canvas.PopClip();
    EXPECT_EQ(canvas.TextColor(), ColorRed);
    EXPECT_EQ(canvas.BackColor(), ColorBlack);
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(0, 0, 40, 10));
    // Both stacks are empty again, so these pops must not bring back an older entry.
    canvas.PopAttributes();
    canvas.PopClip();
    EXPECT_EQ(canvas.TextColor(), ColorRed);
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(0, 0, 40, 10));
}

// The guards restore in their destructors, which also covers the early return. Each must be a
// named variable: an unnamed temporary would be destroyed at the end of its own statement, before
// anything is drawn.
TEST(CanvasState, ScopedGuardsRestoreOnEveryWayOut) {
    TestScreen screen(40, 10);
    const auto drawSomething = [](bool early) {
        ScopedAttributes colors;
        ScopedClip clipping;
        canvas.SetTextColor(ColorMagenta);
        canvas.SetClipRect(3, 3, 2, 2);
        if (early) return;
        canvas.SetBackColor(ColorYellow);
    };
    drawSomething(true);
    drawSomething(false);
    EXPECT_EQ(canvas.TextColor(), ColorWhite);
    EXPECT_EQ(canvas.BackColor(), ColorBlack);
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(0, 0, 40, 10));
}

// Setting the same size again must be harmless in the middle of drawing. A real change drops the
// current clip rectangle and the saved ones, since they were measured on the old screen, while
// colours do not depend on the size.
TEST(CanvasState, SetScreenSizeResetsClippingOnlyOnAChange) {
    TestScreen screen(40, 10);
    canvas.SetClipRect(1, 1, 5, 5);
    canvas.PushClip();
    canvas.SetClipRect(2, 2, 3, 3);
    canvas.SetTextColor(ColorRed);
    canvas.PushAttributes();

    canvas.SetScreenSize(40, 10);
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(2, 2, 3, 3));
    canvas.PopClip();
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(1, 1, 5, 5));

    // Puts an entry back on the stack, so that the pop after the resize would visibly restore (1,
    // 1, 5, 5) if the stack had survived.
    canvas.PushClip();
    canvas.SetScreenSize(60, 20);
    EXPECT_EQ(canvas.ScreenSize(), std::make_pair(60, 20));
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(0, 0, 60, 20));
    canvas.PopClip();  // the stack was emptied
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(0, 0, 60, 20));
    // A different colour is set first, so that red can only have come from the stack.
    canvas.SetTextColor(ColorGreen);
    canvas.PopAttributes();  // the colour stack was kept
    EXPECT_EQ(canvas.TextColor(), ColorRed);
}

TEST(CanvasState, ResetEmptiesBothStacks) {
    TestScreen screen(40, 10);
    canvas.SetTextColor(ColorRed);
    canvas.PushAttributes();
    canvas.SetClipRect(1, 1, 2, 2);
    canvas.PushClip();
    canvas.Reset();
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(0, 0, 40, 10));
    EXPECT_EQ(canvas.TextColor(), ColorWhite);
    // Values that differ from both the defaults and the pushed ones, so that a pop which still
    // found an entry would show.
    canvas.SetClipRect(5, 5, 1, 1);
    canvas.SetTextColor(ColorBlue);
    canvas.PopClip();
    canvas.PopAttributes();
    EXPECT_EQ(canvas.ClipRect(), std::make_tuple(5, 5, 1, 1));
    EXPECT_EQ(canvas.TextColor(), ColorBlue);
}

TEST(CanvasState, CursorIsPlacedOrHidden) {
    TestScreen screen(40, 10);
    EXPECT_FALSE(screen.terminal().Cursor().has_value());
    canvas.SetCursorPos(3, 4);
    EXPECT_EQ(screen.terminal().Cursor(), std::make_pair(3, 4));
    // The negative position hides the cursor; the terminal then reports no position at all.
    canvas.SetCursorPos(-1, -1);
    EXPECT_FALSE(screen.terminal().Cursor().has_value());
}

// The test keeps its own shared pointer to the terminal it installs, so it can inspect it after
// initCanvas has failed.
TEST(CanvasState, FailedTerminalGivesFalseAndItsReason) {
    auto failing = std::make_shared<term::MemoryTerminal>(10, 2);
    failing->FailInit("no terminal on stdin");
    term::InstallTerminal(failing);
    std::string error;
    EXPECT_FALSE(initCanvas(&error));
    EXPECT_EQ(error, "no terminal on stdin");
    // Initialisation stops at the failure: the input mode must not be selected on a terminal that
    // did not start.
    EXPECT_FALSE(failing->InputModeSelected());
    canvas.FillRect(0, 0, 10, 2, 'x');  // nothing may reach the failed terminal
    EXPECT_ROWS(failing->Rows(), {"          ", "          "});
}

// Colours are taken at the moment a cell is written, so changing them later leaves 'a' white on
// black.
TEST(CanvasDrawing, CellsTakeTheCurrentColours) {
    TestScreen screen(4, 1);
    canvas.PutChar(0, 0, 'a');
    canvas.SetTextColor(ColorYellowBold);
    canvas.SetBackColor(ColorBlue);
    canvas.PutChar(1, 0, 'b');
    canvas.SetTextColor(ColorDefault);
    canvas.SetBackColor(ColorRed | AttrReverse);
    canvas.PutChar(2, 0, 'c');
    EXPECT_ROWS(screen.Rows(), {"abc "});
    EXPECT_ROWS(screen.FgRows(), {"wY.."});
    EXPECT_ROWS(screen.BgRows(), {"kbr."});
    // The picture shows only the base colour 'r', so the reverse attribute has to be checked on
    // the cell itself.
    EXPECT_EQ(screen.terminal().CellAt(2, 0).bg, ColorRed | AttrReverse);
}

// The result of PutChar comes from the clip rectangle, which follows the size the canvas was told.
// Column 5 is inside for the canvas but beyond the 4 columns of the terminal, so the write has to
// be dropped further down.
TEST(CanvasDrawing, PutCharOutsideTheTerminalIsIgnoredButCountsAsInside) {
    TestScreen screen(4, 2);
    canvas.SetScreenSize(6, 2);  // the canvas believes in a wider screen
    EXPECT_TRUE(canvas.PutChar(5, 0, 'x'));
    // These calls skip the clip test, which leaves the terminal as the last guard against columns
    // -1 and 4.
    canvas.putCharUnsafe(-1, 0, 'x');
    canvas.putCharUnsafe(4, 1, 'x');
    EXPECT_ROWS(screen.Rows(), {"    ", "    "});
}

// The clip rectangle covers columns 1 to 5 and rows 1 to 3. The horizontal line spans columns -2
// to 2 and keeps 1 and 2; the block of '#' asks for rows 2 to 10 and keeps 2 and 3.
TEST(CanvasDrawing, LinesAndRectanglesAreClipped) {
    TestScreen screen(8, 5);
    canvas.SetClipRect(1, 1, 5, 3);
    canvas.FillRect(0, 0, 8, 5, '.');
    canvas.DrawHorizontalLine(-2, 1, 5, '-');
    canvas.DrawVerticalLine(5, 0, 10, '|');
    canvas.FillRect(3, 2, 2, 9, '#');
    // Zero and negative sizes draw nothing. They are not turned into a shape that extends to the
    // left or upwards.
    canvas.FillRect(2, 2, 0, 1, '?');
    canvas.FillRect(2, 2, -1, -1, '?');
    canvas.DrawHorizontalLine(2, 3, -4, '?');
    EXPECT_ROWS(screen.Rows(), {
                                   "        ",
                                   " --..|  ",
                                   " ..##|  ",
                                   " ..##|  ",
                                   "        ",
                               });
}

// A line or rectangle that only touches the clip rectangle from outside must not show
// up on the clip rectangle's edge.
TEST(CanvasDrawing, ShapesTouchingTheClipRectangleDrawNothing) {
    TestScreen screen(7, 4);
    canvas.FillRect(0, 0, 7, 4, '.');
    canvas.SetClipRect(1, 1, 5, 2);
    canvas.DrawHorizontalLine(0, 0, 7, '-');  // the row above
    canvas.DrawHorizontalLine(0, 3, 7, '-');  // the row below
    canvas.DrawVerticalLine(0, 0, 4, '|');    // the column left
    canvas.DrawVerticalLine(6, 0, 4, '|');    // the column right
    canvas.FillRect(0, 0, 7, 1, '#');
    canvas.FillRect(6, 0, 1, 4, '#');
    canvas.DrawFrame(0, 0, 7, 4, BorderThin);  // every edge just outside
    canvas.DrawFrame(0, 0, 7, 1, BorderThin);  // a one-row frame above
    EXPECT_ROWS(screen.Rows(), {
                                   ".......",
                                   ".......",
                                   ".......",
                                   ".......",
                               });
    // The counterpart: a frame that exactly fills the clip rectangle is drawn in full. With two
    // rows both are edges, so there are no side cells.
    canvas.DrawFrame(1, 1, 5, 2, BorderThin);
    EXPECT_ROWS(screen.Rows(), {
                                   ".......",
                                   ".+---+.",
                                   ".+---+.",
                                   ".......",
                               });
}

// Characters left of the clip rectangle are skipped but still move the position on: 'a' and 'b'
// fall on columns 0 and 1, and 'c' is the first one shown, at column 2. The right edge ends the
// text after column 6.
TEST(CanvasText, StopsAtTheClipEdgeWhenItStartsInside) {
    TestScreen screen(12, 2);
    canvas.SetClipRect(2, 0, 5, 2);
    canvas.DrawText(3, 0, "abcdefgh");
    canvas.DrawText(0, 1, "abcdefgh");  // starts left of the clip rectangle
    EXPECT_ROWS(screen.Rows(), {
                                   "   abcd     ",
                                   "  cdefg     ",
                               });
}

// A Han character moves the position on by two cells, and the second of them stays blank in the
// picture. The hiragana in the second row takes only one cell, so the next character follows it
// directly.
TEST(CanvasText, HanCharactersTakeTwoCells) {
    TestScreen screen(10, 2);
    canvas.DrawText(0, 0, "\xE4\xB8\xAD\xE6\x96\x87x");           // 中文x
    canvas.DrawText(0, 1, "h\xC3\xA9\xE3\x81\x82\xE4\xB8\xAD!");  // hé あ 中 !
    EXPECT_ROWS(screen.Rows(), {
                                   "\xE4\xB8\xAD \xE6\x96\x87 x     ",
                                   "h\xC3\xA9\xE3\x81\x82\xE4\xB8\xAD !    ",
                               });
}

// Only the first cell of a character is tested. The second one starts at column 2, the last
// inside, and is drawn although its other half lies beyond the edge; the 'x' would start at column
// 4 and is dropped.
TEST(CanvasText, HanCharacterPastTheClipEdgeStopsTheText) {
    TestScreen screen(6, 1);
    canvas.SetClipRect(0, 0, 3, 1);
    canvas.DrawText(0, 0, "\xE4\xB8\xAD\xE6\x96\x87x");
    EXPECT_ROWS(screen.Rows(), {"\xE4\xB8\xAD \xE6\x96\x87   "});
}

// A tag changes one colour from there on, and an empty one goes back to the canvas colour: 'c' is
// red on green, 'd' yellow on green and 'e' yellow on blue again. Tags and the newline take up no
// cell. The canvas itself must keep its colours afterwards.
TEST(CanvasText, TagsColourTheTextAndTheCanvasColoursStay) {
    TestScreen screen(6, 1);
    canvas.SetTextColor(ColorYellow);
    canvas.SetBackColor(ColorBlue);
    canvas.DrawText(0, 0, "a<t:red bold>b<b:green>c<t:>d<b:>e\nf");
    EXPECT_ROWS(screen.Rows(), {"abcdef"});
    EXPECT_ROWS(screen.FgRows(), {"yRRyyy"});
    EXPECT_ROWS(screen.BgRows(), {"bbggbb"});
    EXPECT_EQ(canvas.TextColor(), ColorYellow);
    EXPECT_EQ(canvas.BackColor(), ColorBlue);
}

TEST(CanvasText, BrokenTagsAreShown) {
    TestScreen screen(10, 1);
    // An unknown tag and an unfinished one are printed as plain text. The text has 11 characters
    // for 10 columns, so the final 't' is lost to the screen edge, not to the tag handling.
    canvas.DrawText(0, 0, "<x:red>ab<t");
    EXPECT_ROWS(screen.Rows(), {"<x:red>ab<"});
}

// A Han character takes a single row here, as the step is downwards. The tag uses no row, and the
// clip rectangle ends the text after row 2, before 'd'.
TEST(CanvasText, VerticalTextMovesDownOneCellEach) {
    TestScreen screen(3, 5);
    canvas.SetClipRect(0, 0, 3, 3);
    canvas.DrawTextVertical(1, 0, "\xE4\xB8\xAD<t:green>bcd");
    EXPECT_ROWS(screen.Rows(), {
                                   " \xE4\xB8\xAD ",
                                   " b ",
                                   " c ",
                                   "   ",
                                   "   ",
                               });
    EXPECT_ROWS(screen.FgRegion(1, 0, 1, 3), {"w", "g", "g"});
}

// Raw text uses one cell per code point, Han characters included, and shows tags as they are.
TEST(CanvasText, RawTextKeepsMarkupAndClips) {
    TestScreen screen(12, 3);
    canvas.SetClipRect(0, 0, 10, 3);
    canvas.DrawRawText(5, 0, "abcdefghij");
    canvas.DrawRawText(0, 1, "<t:red>x");
    canvas.SetClipRect(3, 2, 4, 1);
    // Three code points, not their six bytes, fall left of column 3, so the shown part starts at
    // 'd'. The literal is split because 'd', 'e' and 'f' are hex digits and would otherwise be
    // read as part of the escape before them.
    canvas.DrawRawText(0, 2,
                       "a\xC3\xA9\xE4\xB8\xAD"
                       "defghij");
    EXPECT_ROWS(screen.Rows(), {
                                   "     abcde  ",
                                   "<t:red>x    ",
                                   "   defg     ",
                               });
    canvas.DrawRawText(10, 2, "zz");  // right of the clip rectangle
    // Covers columns 0 to 2 while the clip rectangle begins at 3: touching it is not enough to
    // draw.
    canvas.DrawRawText(0, 2, "abc");  // ends where the clip rectangle starts
    canvas.DrawRawText(3, 1, "zz");   // above
    EXPECT_ROWS(screen.Region(0, 1, 12, 2), {"<t:red>x    ", "   defg     "});
}

// The fill with 'x' shows which cells a frame writes. BorderNone is not the same as drawing
// nothing: it blanks its edge cells, but like the other styles it leaves the inside alone.
TEST(CanvasFrame, BordersComeFromTheTheme) {
    TestScreen screen(16, 4);
    canvas.FillRect(0, 0, 16, 4, 'x');
    canvas.DrawFrame(0, 0, 5, 3, BorderThin);
    canvas.DrawFrame(5, 0, 6, 4, BorderThick);
    canvas.DrawFrame(11, 0, 5, 3, BorderNone);
    EXPECT_ROWS(screen.Rows(), {
                                   "+---++====+     ",
                                   "|xxx||xxxx| xxx ",
                                   "+---+|xxxx|     ",
                                   "xxxxx+====+xxxxx",
                               });
}

// The frame keeps its real size of 5 x 3 and only cells inside the clip rectangle are written. The
// cut sides are not closed with a new edge: columns 1 to 3 of the top and one cell of the left
// side remain.
TEST(CanvasFrame, ClippedFrameDrawsOnlyItsInsideCells) {
    TestScreen screen(7, 3);
    canvas.SetClipRect(0, 0, 4, 2);
    canvas.DrawFrame(1, 0, 5, 3, BorderThin);
    EXPECT_ROWS(screen.Rows(), {
                                   " +--   ",
                                   " |     ",
                                   "       ",
                               });
}

// At 2 x 2 no cell is left between the corners, and at 1 x 1 the four corners fall on the same
// cell.
TEST(CanvasFrame, TinyFramesOnlyHaveCorners) {
    TestScreen screen(5, 2);
    canvas.DrawFrame(0, 0, 2, 2, BorderThin);
    canvas.DrawFrame(3, 0, 1, 1, BorderThick);
    EXPECT_ROWS(screen.Rows(), {"++ + ", "++   "});
}

// The arrows take rows 0 and 9, which leaves 10 - 2 = 8 track cells. The thumb position counts
// from the first of them, so 0 is row 1 and 7 is row 8; 8 and -1 lie outside the track and show no
// thumb.
TEST(CanvasScrollBar, VerticalBarWithThumb) {
    TestScreen screen(4, 10);
    canvas.SetTextColor(ColorRed);
    canvas.DrawScrollBar(0, 0, 1, 10, 0);
    canvas.DrawScrollBar(1, 0, 1, 10, 7);
    canvas.DrawScrollBar(2, 0, 1, 10, 8);
    canvas.DrawScrollBar(3, 0, 1, 10, -1);
    EXPECT_ROWS(screen.Rows(), {
                                   "^^^^",
                                   "O|||",
                                   "||||",
                                   "||||",
                                   "||||",
                                   "||||",
                                   "||||",
                                   "||||",
                                   "|O||",
                                   "vvvv",
                               });
    // The bar does not use the red text colour set above, and the checks below make sure that this
    // colour is still set afterwards.
    EXPECT_ROWS(screen.FgRegion(0, 0, 4, 1), {"wwww"});
    EXPECT_ROWS(screen.BgRegion(0, 8, 4, 2), {"kkkk", "kkkk"});
    EXPECT_EQ(canvas.TextColor(), ColorRed);
    EXPECT_EQ(canvas.BackColor(), ColorBlack);
}

TEST(CanvasScrollBar, HorizontalBarAndTheSmallestBars) {
    TestScreen screen(10, 4);
    canvas.DrawScrollBar(0, 0, 10, 1, 2);
    canvas.DrawScrollBar(0, 1, 10, 1, 8);
    canvas.DrawScrollBar(0, 2, 1, 1, 0);
    // Of the 2 x 2 area only the left column is painted, so a square counts as a vertical bar.
    canvas.DrawScrollBar(2, 2, 2, 2, 0);  // square: the track covers the arrows
    EXPECT_ROWS(screen.Rows(), {
                                   "<||O|||||>",
                                   "<||||||||>",
                                   "| |       ",
                                   "  |       ",
                               });
}

// The arrow at the far end stays when only the near end is clipped away: the track
// stops short of it.
TEST(CanvasScrollBar, ClippedNearEndKeepsTheFarArrow) {
    TestScreen screen(8, 8);
    canvas.SetClipRect(0, 3, 1, 5);
    // The thumb is still counted from the start of the bar and not from the clip edge: position 4
    // is row 0 + 1 + 4 = 5. In the horizontal bar below, position 3 is column 4.
    canvas.DrawScrollBar(0, 0, 1, 8, 4);
    canvas.SetClipRect(3, 0, 5, 1);
    canvas.DrawScrollBar(0, 0, 8, 1, 3);
    EXPECT_ROWS(screen.Rows(), {
                                   "   |O||>",
                                   "        ",
                                   "        ",
                                   "|       ",
                                   "|       ",
                                   "O       ",
                                   "|       ",
                                   "v       ",
                               });
}

// Where an end is cut off, the track runs up to the clip edge and no arrow is moved inwards to
// replace the lost one. The thumbs keep their places at rows 1 + 3 = 4 and 1 + 1 = 2.
TEST(CanvasScrollBar, ClippedEndsLoseTheirArrows) {
    TestScreen screen(3, 10);
    canvas.SetClipRect(0, 2, 3, 5);
    canvas.DrawScrollBar(0, 0, 1, 10, 3);  // both ends clipped away
    canvas.SetClipRect(0, 0, 3, 5);
    canvas.DrawScrollBar(1, 0, 1, 10, 1);  // bottom end clipped away
    canvas.SetClipRect(0, 0, 3, 10);
    canvas.DrawScrollBar(2, 0, 1, 0, 0);  // empty
    EXPECT_ROWS(screen.Rows(), {
                                   " ^ ",
                                   " | ",
                                   "|O ",
                                   "|| ",
                                   "O| ",
                                   "|  ",
                                   "|  ",
                                   "   ",
                                   "   ",
                                   "   ",
                               });
}

}  // namespace
}  // namespace panekit
