// Windows: creation sizes, drawing of border, title and buttons, hit areas, event
// handling (focus moves, close requests, resizes) and maximising.
#include "panekit/core/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panekit/core/ctrlutil.h"
#include "support/probe_control.h"
#include "support/screen.h"

namespace panekit {
namespace {

using testsupport::AddProbe;
using testsupport::Picture;
using testsupport::ProbeControl;

// Resets the composer before and after each test, so that no test starts with the state of
// another. The screen is a member: it exists before the constructor body runs initComposer and is
// destroyed after the destructor body. Its 80 by 12 cells are the size that a maximised window has
// to fill.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest() : screen(80, 12) { initComposer(); }
    ~WindowTest() override { initComposer(); }

    testsupport::TestScreen screen;
};

// Makes a key event whose remaining fields keep the values BareEvent gives them.
Event Key(KeyCode key) {
    Event ev = BareEvent(EventKey);
    ev.Key = key;
    return ev;
}

// Width and height are judged separately. Values from 1 to 1000 are kept, and others are replaced
// by 10 for the width and 5 for the height, so 30 by 1001 becomes 30 by 5 and -7 by 3 becomes 10
// by 3.
TEST_F(WindowTest, CreationReplacesUnusableSizesAndFixesTheMinimum) {
    struct Case {
        int w, h;
        std::pair<int, int> size;
    };
    const std::vector<Case> cases = {
        {AutoSize, AutoSize, {10, 5}},
        {0, 0, {10, 5}},
        {1001, 1001, {10, 5}},
        {-7, 3, {10, 3}},
        {1, 1, {1, 1}},
        {1000, 1000, {1000, 1000}},
        {30, 1001, {30, 5}},
    };
    for (const auto& c : cases) {
        auto w = CreateWindow(3, 4, c.w, c.h, "T");
        EXPECT_EQ(w->Size(), c.size) << c.w << "x" << c.h;
        // The corrected size, not the requested one, becomes the minimum.
        EXPECT_EQ(w->Constraints(), c.size) << c.w << "x" << c.h;
    }

    auto w = CreateWindow(3, 4, 20, 6, "Title");
    EXPECT_EQ(w->Pos(), std::make_pair(3, 4));
    EXPECT_EQ(w->Title(), "Title");
    // One cell of padding on each side keeps the children off the border. Together with the gap of
    // 1 it decides the child positions that later tests expect.
    EXPECT_EQ(w->Paddings(), std::make_pair(1, 1));
    EXPECT_EQ(w->Gaps(), std::make_pair(1, 0));
    EXPECT_EQ(w->Scale(), 1);
    EXPECT_EQ(w->Pack(), Horizontal);
    EXPECT_EQ(w->TitleButtons(), ButtonClose | ButtonBottom | ButtonMaximize);
    EXPECT_EQ(w->Border(), BorderAuto);
    EXPECT_TRUE(w->Sizable());
    EXPECT_TRUE(w->Movable());
    EXPECT_FALSE(w->Maximized());
    EXPECT_TRUE(w->Visible());

    w->SetSize(5, 2);  // never below the size it was created with
    EXPECT_EQ(w->Size(), std::make_pair(20, 6));
}

// BorderAuto draws the thick line while the window is active and the thin one otherwise; the other
// styles ignore the active state. The title follows the left button group after one border cell,
// and starts right after the corner when that group is empty.
TEST_F(WindowTest, DrawsBorderTitleAndButtonsForEachStyle) {
    struct Case {
        const char* name;
        ViewButton buttons;
        BorderStyle border;
        bool active;
        Picture rows;
    };
    const std::vector<Case> cases = {
        {"auto, active",
         ButtonClose | ButtonBottom | ButtonMaximize,
         BorderAuto,
         true,
         {"+[_^]=Setup======[X]", "|                  |", "|                  |",
          "+==================+"}},
        {"auto, inactive",
         ButtonClose | ButtonBottom | ButtonMaximize,
         BorderAuto,
         false,
         {"+[_^]-Setup------[X]", "|                  |", "|                  |",
          "+------------------+"}},
        {"thick while inactive",
         ButtonClose | ButtonBottom | ButtonMaximize,
         BorderThick,
         false,
         {"+[_^]=Setup======[X]", "|                  |", "|                  |",
          "+==================+"}},
        {"thin while active, no buttons",
         ButtonDefault,
         BorderThin,
         true,
         {"+Setup-------------+", "|                  |", "|                  |",
          "+------------------+"}},
        {"close only",
         ButtonClose,
         BorderThin,
         true,
         {"+Setup-----------[X]", "|                  |", "|                  |",
          "+------------------+"}},
        {"maximise only",
         ButtonMaximize,
         BorderThin,
         true,
         {"+[^]-Setup---------+", "|                  |", "|                  |",
          "+------------------+"}},
        {"bottom and close",
         ButtonBottom | ButtonClose,
         BorderThin,
         true,
         {"+[_]-Setup-------[X]", "|                  |", "|                  |",
          "+------------------+"}},
        {"no border paints blanks",
         ButtonClose | ButtonBottom | ButtonMaximize,
         BorderNone,
         true,
         {" [_^] Setup      [X]", "                    ", "                    ",
          "                    "}},
    };
    // The windows share one place and the screen is not cleared between cases. The last case,
    // without a border, therefore has to paint blanks over the frame of the case before it.
    for (const auto& c : cases) {
        auto w = CreateWindow(2, 1, 20, 4, "Setup");
        w->SetTitleButtons(c.buttons);
        w->SetBorder(c.border);
        w->SetActive(c.active);
        w->Draw();
        EXPECT_ROWS(screen.Region(2, 1, 20, 4), c.rows) << c.name;
        // Nothing outside the window is touched.
        EXPECT_ROWS(screen.Region(0, 0, 24, 1), {std::string(24, ' ')}) << c.name;
        // The window covers rows 1 to 4, so row 5 is the first one below it. The strips above and
        // below are 24 columns wide, two more than the window on either side.
        EXPECT_ROWS(screen.Region(0, 5, 24, 1), {std::string(24, ' ')}) << c.name;
        EXPECT_ROWS(screen.Region(0, 1, 2, 4), {"  ", "  ", "  ", "  "}) << c.name;
    }
}

TEST_F(WindowTest, UsesThemeColoursAndHonoursTitleMarkup) {
    // The tag takes no cells: the five letters stand in columns 6 to 10, just as for a plain
    // "Setup", and the colour rows show red there and nowhere else.
    auto w = CreateWindow(0, 0, 20, 3, "<t:red>Setup");
    w->Draw();
    EXPECT_ROWS(screen.Region(0, 0, 20, 3), {
                                                "+[_^]=Setup======[X]",
                                                "|                  |",
                                                "+==================+",
                                            });
    // ViewText is black bold, ViewBack white; the title's own tag colours its letters.
    EXPECT_ROWS(screen.FgRegion(0, 0, 20, 3), {
                                                  "KKKKKKrrrrrKKKKKKKKK",
                                                  "KwwwwwwwwwwwwwwwwwwK",
                                                  "KKKKKKKKKKKKKKKKKKKK",
                                              });
    EXPECT_ROWS(screen.BgRegion(0, 0, 20, 3), {
                                                  "wwwwwwwwwwwwwwwwwwww",
                                                  "wwwwwwwwwwwwwwwwwwww",
                                                  "wwwwwwwwwwwwwwwwwwww",
                                              });

    // Colours set on the window itself take precedence over the theme's ViewText and ViewBack.
    w->SetTextColor(ColorYellow);
    w->SetBackColor(ColorBlue);
    w->Draw();
    EXPECT_EQ(screen.FgRegion(0, 2, 20, 1), Picture{std::string(20, 'y')});
    EXPECT_EQ(screen.BgRegion(0, 1, 20, 1), Picture{std::string(20, 'b')});
}

// With all buttons, "+[_^]=" takes six cells and "=[X]" four, so the title has the width minus 10.
// A width of 30 leaves 20: twenty letters fit, while twenty-one are cut to 17 plus three dots. The
// tagged title is cut the same way, because its tag is not counted.
TEST_F(WindowTest, LongTitlesAreCutWithAnEllipsis) {
    struct Case {
        int width;
        std::string title;
        std::string topRow;
    };
    const std::vector<Case> cases = {
        {30, "ABCDEFGHIJKLMNOPQRST", "+[_^]=ABCDEFGHIJKLMNOPQRST=[X]"},
        {30, "ABCDEFGHIJKLMNOPQRSTU", "+[_^]=ABCDEFGHIJKLMNOPQ...=[X]"},
        {30, "<t:green>ABCDEFGHIJKLMNOPQRSTUVWXY", "+[_^]=ABCDEFGHIJKLMNOPQ...=[X]"},
        {13, "ABC", "+[_^]=ABC=[X]"},
        {13, "ABCD", "+[_^]=...=[X]"},  // room for three characters: the ellipsis only
        {12, "ABC", "+[_^]====[X]"},    // room for two: no title at all
        {8, "ABC", "+[_^][X]"},
    };
    for (const auto& c : cases) {
        auto w = CreateWindow(0, 0, c.width, 3, c.title);
        w->Draw();
        // Just the start of the row is compared, because the screen is not cleared and a narrower
        // window leaves the remains of a wider one to its right.
        EXPECT_EQ(screen.terminal().Row(0).substr(0, c.topRow.size()), c.topRow) << c.title;
    }
}

// The room is 75 - 10 = 65 cells, and the dots take three of them. The title starts in column 6,
// after the corner, the buttons and one border cell.
TEST_F(WindowTest, SeventyCharacterTitleInAWideWindowKeepsSixtyTwo) {
    std::string title;
    for (int i = 0; i < 70; ++i) title += static_cast<char>('a' + i % 26);
    auto w = CreateWindow(0, 0, 75, 10, title);
    w->Draw();
    EXPECT_EQ(screen.terminal().Row(0).substr(6, 65), title.substr(0, 62) + "...");
}

TEST_F(WindowTest, ChildrenAreDrawnInsideTheBorder) {
    auto w = CreateWindow(0, 0, 12, 4, "");
    w->SetTitleButtons(ButtonDefault);
    // The last argument lets the 3 by 1 probe grow: it fills the 10 by 2 cells that a 12 by 4
    // window has inside its border.
    auto wide = AddProbe(w, 3, 1, 1);
    wide->fill = U'#';
    w->Draw();
    EXPECT_ROWS(screen.Region(0, 0, 12, 4), {
                                                "+==========+",
                                                "|##########|",
                                                "|##########|",
                                                "+==========+",
                                            });

    // This window stands on cells that nothing has drawn to so far, so a single changed cell would
    // show that Draw ignored the visibility.
    auto hidden = CreateWindow(20, 0, 12, 4, "");
    hidden->SetVisible(false);
    hidden->Draw();
    EXPECT_ROWS(screen.Region(20, 0, 12, 1), {std::string(12, ' ')});
}

// Points are given in screen coordinates, as the moved window shows. In the left group "[_^]" just
// the two symbols react as buttons; the brackets at columns 1 and 4 count as the top border. The
// same holds for "[X]", where column 18 alone closes.
TEST_F(WindowTest, HitAreas) {
    struct Case {
        int x, y;
        HitResult hit;
    };
    auto check = [](const WindowPtr& w, const std::vector<Case>& cases, const char* what) {
        for (const auto& c : cases) {
            EXPECT_EQ(w->HitTest(c.x, c.y), c.hit) << what << " at " << c.x << "," << c.y;
        }
    };

    auto w = CreateWindow(0, 0, 20, 10, "");
    check(w,
          {{5, 5, HitInside},
           {0, 0, HitTopLeft},
           {19, 0, HitTopRight},
           {0, 9, HitBottomLeft},
           {19, 9, HitBottomRight},
           {0, 4, HitLeft},
           {19, 4, HitRight},
           {7, 9, HitBottom},
           {1, 0, HitTop},
           {2, 0, HitButtonBottom},
           {3, 0, HitButtonMaximize},
           {4, 0, HitTop},
           {5, 0, HitTop},
           {16, 0, HitTop},
           {17, 0, HitTop},
           {18, 0, HitButtonClose},
           {25, 5, HitOutside},
           {5, 10, HitOutside},
           {-1, 0, HitOutside}},
          "all buttons");

    // The same areas shifted by the window's position: the bottom button at column 2 is now hit at
    // 5 + 2 = 7 in row 3, and column 4 is already outside.
    auto moved = CreateWindow(5, 3, 20, 10, "");
    check(moved,
          {{5, 3, HitTopLeft},
           {7, 3, HitButtonBottom},
           {8, 3, HitButtonMaximize},
           {23, 3, HitButtonClose},
           {4, 3, HitOutside},
           {10, 8, HitInside}},
          "moved");

    // Without the bottom button, the maximise button moves up into column 2, and column 3 becomes
    // its closing bracket.
    auto maxOnly = CreateWindow(0, 0, 20, 10, "");
    maxOnly->SetTitleButtons(ButtonMaximize);
    check(maxOnly, {{2, 0, HitButtonMaximize}, {3, 0, HitTop}, {18, 0, HitTop}}, "maximise only");

    auto closeOnly = CreateWindow(0, 0, 20, 10, "");
    closeOnly->SetTitleButtons(ButtonClose);
    check(closeOnly, {{1, 0, HitTop}, {2, 0, HitTop}, {17, 0, HitTop}, {18, 0, HitButtonClose}},
          "close only");

    // A window that cannot be resized reports its edges and corners as inside, and its maximise
    // button stops reacting as well. The rest of the top row still answers HitTop, and the bottom
    // and close buttons keep working.
    auto fixed = CreateWindow(0, 0, 20, 10, "");
    fixed->SetSizable(false);
    check(fixed,
          {{19, 9, HitInside},
           {0, 0, HitInside},
           {0, 4, HitInside},
           {7, 9, HitInside},
           {3, 0, HitInside},
           {2, 0, HitButtonBottom},
           {18, 0, HitButtonClose},
           {10, 0, HitTop},
           {25, 5, HitOutside}},
          "fixed size");

    // The other way round: the top border now counts as inside, while the corner for resizing and
    // the maximise button still react.
    auto pinned = CreateWindow(0, 0, 20, 10, "");
    pinned->SetMovable(false);
    check(
        pinned,
        {{10, 0, HitInside}, {1, 0, HitInside}, {19, 9, HitBottomRight}, {3, 0, HitButtonMaximize}},
        "immovable");
}

// A window with three controls in Tab order a, b (no tab stop), c; a has the focus.
struct FocusFixture {
    // Members are initialised in the order they are declared, so the window has to come before the
    // probes that are added to it, and the order of the probes sets the Tab order.
    WindowPtr window = CreateWindow(0, 0, 40, 5, "");
    std::shared_ptr<ProbeControl> a = AddProbe(window, 3, 1);
    std::shared_ptr<ProbeControl> b = AddProbe(window, 3, 1);
    std::shared_ptr<ProbeControl> c = AddProbe(window, 3, 1);

    FocusFixture() {
        b->SetTabStop(false);
        ActivateControl(window, a);
        // Activating a has already sent events to the probes. They are dropped here, so that a
        // test sees just what its own input causes.
        for (auto* p : {a.get(), b.get(), c.get()}) p->events.clear();
    }
};

TEST_F(WindowTest, TabAndArrowsMoveTheFocusAndTellTheControls) {
    FocusFixture f;
    EXPECT_TRUE(f.window->ProcessEvent(Key(KeyTab)));
    EXPECT_FALSE(f.a->Active());
    EXPECT_TRUE(f.c->Active());
    // a was offered the key first, then told it lost the focus.
    ASSERT_EQ(f.a->events.size(), 2u);
    EXPECT_EQ(f.a->events[0].Key, KeyTab);
    EXPECT_EQ(f.a->events[1].Type, EventActivate);
    EXPECT_EQ(f.a->events[1].X, 0);
    // c has no clipped ancestor, so it is its own container: it hears of the move, then
    // of its activation.
    ASSERT_EQ(f.c->events.size(), 2u);
    EXPECT_EQ(f.c->events[0].Type, EventActivateChild);
    EXPECT_EQ(f.c->events[0].Target, f.c.get());
    // X gives the direction of the move: -1 going forward with Tab, 1 going backward with Arrow
    // Up.
    EXPECT_EQ(f.c->events[0].X, -1);
    EXPECT_EQ(f.c->events[1].Type, EventActivate);
    // In an activation event, X is 1 for the control that gains the focus and 0 for the one that
    // loses it.
    EXPECT_EQ(f.c->events[1].X, 1);
    EXPECT_TRUE(f.b->events.empty());

    // Arrow Down wraps around to a; Arrow Up goes back to c, marked as a backward move.
    EXPECT_TRUE(f.window->ProcessEvent(Key(KeyArrowDown)));
    EXPECT_TRUE(f.a->Active());
    // The events of the earlier moves are removed, so that the first notice found below belongs to
    // the backward move.
    f.c->events.clear();
    EXPECT_TRUE(f.window->ProcessEvent(Key(KeyArrowUp)));
    EXPECT_TRUE(f.c->Active());
    EXPECT_FALSE(f.a->Active());
    ASSERT_FALSE(f.c->Of(EventActivateChild).empty());
    EXPECT_EQ(f.c->Of(EventActivateChild)[0].X, 1);
}

// The focused child is offered the key first. With answer set it reports the key as used, so the
// window does not move the focus, and c hears nothing.
TEST_F(WindowTest, AChildThatTakesTheKeyKeepsTheFocus) {
    FocusFixture f;
    f.a->answer = true;
    EXPECT_TRUE(f.window->ProcessEvent(Key(KeyTab)));
    EXPECT_TRUE(f.a->Active());
    EXPECT_FALSE(f.c->Active());
    EXPECT_TRUE(f.c->events.empty());
}

// The window reports Tab as used even if nothing changes, also when it has no children at all. The
// control that keeps the focus is not activated a second time.
TEST_F(WindowTest, TabIsUsedEvenWhenNoOtherControlCanTakeTheFocus) {
    auto window = CreateWindow(0, 0, 40, 5, "");
    auto only = AddProbe(window, 3, 1);
    ActivateControl(window, only);
    only->events.clear();
    EXPECT_TRUE(window->ProcessEvent(Key(KeyTab)));
    EXPECT_TRUE(only->Active());
    EXPECT_TRUE(only->Of(EventActivate).empty());

    auto empty = CreateWindow(0, 0, 40, 5, "");
    EXPECT_TRUE(empty->ProcessEvent(Key(KeyTab)));
}

// The counterpart of the test with c as its own container: here the clipped box around the child
// gets the notice, with the newly focused child as its target. The box is no tab stop itself, so
// Tab goes straight from first to second.
TEST_F(WindowTest, AScrollingContainerHearsWhichChildGetsTheFocus) {
    auto window = CreateWindow(0, 0, 40, 8, "");
    auto box = AddProbe(window, 10, 4);
    box->SetTabStop(false);
    box->SetClipped(true);
    auto first = AddProbe(box, 3, 1);
    auto second = AddProbe(box, 3, 1);
    ActivateControl(window, first);
    box->events.clear();

    EXPECT_TRUE(window->ProcessEvent(Key(KeyTab)));
    EXPECT_TRUE(second->Active());
    auto notices = box->Of(EventActivateChild);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Target, second.get());
    EXPECT_EQ(notices[0].X, -1);
}

TEST_F(WindowTest, KeysNoChildTakesGoToTheKeyHook) {
    FocusFixture f;
    // Without a hook, a key that no child takes is reported as unused.
    EXPECT_FALSE(f.window->ProcessEvent(Key(KeyF5)));

    std::vector<KeyCode> seen;
    f.window->OnKeyDown(
        [&seen](const Event& ev, std::any& data) {
            seen.push_back(ev.Key);
            // The value given at registration comes back inside the std::any. The cast must name
            // the stored type exactly, here int; any other type would throw.
            return std::any_cast<int>(data) == 42;
        },
        42);
    EXPECT_TRUE(f.window->ProcessEvent(Key(KeyF5)));
    EXPECT_EQ(seen, std::vector<KeyCode>{KeyF5});

    // The window still returns true for F6, but the list of seen keys does not grow, so the answer
    // came from the child and not from the hook.
    f.a->answer = true;  // a child that takes the key keeps it from the hook
    EXPECT_TRUE(f.window->ProcessEvent(Key(KeyF6)));
    EXPECT_EQ(seen, std::vector<KeyCode>{KeyF5});
}

// Without a hook the window agrees to close. With one, the hook's answer becomes the result of
// ProcessEvent, so returning false refuses the request.
TEST_F(WindowTest, CloseRequestsAskTheCloseHook) {
    auto w = CreateWindow(0, 0, 20, 5, "");
    Event request = BareEvent(EventClose);
    request.X = 1;
    EXPECT_TRUE(w->ProcessEvent(request));

    std::vector<std::int64_t> seen;
    bool agree = false;
    w->OnClose([&](const Event& ev) {
        seen.push_back(ev.X);
        return agree;
    });
    EXPECT_FALSE(w->ProcessEvent(request));
    agree = true;
    EXPECT_TRUE(w->ProcessEvent(BareEvent(EventClose)));
    // The hook saw the X of both requests, 1 from the first and the 0 of a bare event from the
    // second. The request sent before the hook was set is not in the list.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 0}));
}

// The child fills the window less one border cell on each side: 20 by 5 gives 18 by 3, and 30 by 6
// gives 28 by 4. Both events lay the children out and still return false, so a false result does
// not mean that nothing was done.
TEST_F(WindowTest, ResizeAndMoveEventsLayTheChildrenOutAgain) {
    auto w = CreateWindow(0, 0, 20, 5, "");
    auto child = AddProbe(w, 3, 1, 1);
    EXPECT_EQ(child->Size(), std::make_pair(18, 3));

    w->SetSize(30, 6);
    EXPECT_FALSE(w->ProcessEvent(BareEvent(EventResize)));
    EXPECT_EQ(child->Size(), std::make_pair(28, 4));

    w->SetPos(4, 2);
    Event moved = BareEvent(EventMove);
    moved.X = 4;
    moved.Y = 2;
    EXPECT_FALSE(w->ProcessEvent(moved));
    // Child positions are screen coordinates: the window's 4,2 plus the padding of 1 gives 5,3.
    EXPECT_EQ(child->Pos(), std::make_pair(5, 3));
}

TEST_F(WindowTest, ALeftPressFocusesTheChildUnderTheMouse) {
    FocusFixture f;  // a at column 1, b at 5, c at 9 (gap 1)
    ASSERT_EQ(f.c->Pos(), std::make_pair(9, 1));
    Event press = BareEvent(EventMouse);
    press.Key = MouseLeft;
    // Column 10 falls within c, which covers columns 9 to 11.
    press.X = 10;
    press.Y = 1;
    // The result of a press is the child's own answer, so c has to accept it for the window to
    // return true.
    f.c->answer = true;
    EXPECT_TRUE(f.window->ProcessEvent(press));
    EXPECT_TRUE(f.c->Active());
    EXPECT_FALSE(f.a->Active());
    ASSERT_FALSE(f.c->Of(EventMouse).empty());
    EXPECT_EQ(f.c->Of(EventMouse)[0].Target, f.c.get());

    press.X = 30;  // no child there: nothing takes it, and nothing keeps the focus
    EXPECT_FALSE(f.window->ProcessEvent(press));
    EXPECT_FALSE(f.c->Active());
}

// The screen is 80 by 12, so the child inside the border becomes 78 by 10. Restoring has to bring
// back the child's layout along with the window's position and size.
TEST_F(WindowTest, MaximiseFillsTheScreenAndRestoreGoesBack) {
    auto w = CreateWindow(5, 3, 10, 5, "");
    auto child = AddProbe(w, 2, 1, 1);

    w->SetMaximized(true);
    EXPECT_TRUE(w->Maximized());
    EXPECT_EQ(w->Pos(), std::make_pair(0, 0));
    EXPECT_EQ(w->Size(), std::make_pair(80, 12));
    EXPECT_EQ(child->Size(), std::make_pair(78, 10));
    EXPECT_EQ(child->Pos(), std::make_pair(1, 1));

    // If the second call saved the geometry again, it would store 0,0 and 80 by 12, and restoring
    // would leave the window as large as the screen.
    w->SetMaximized(true);  // a second maximise keeps the first saved geometry
    w->SetMaximized(false);
    EXPECT_FALSE(w->Maximized());
    EXPECT_EQ(w->Pos(), std::make_pair(5, 3));
    EXPECT_EQ(w->Size(), std::make_pair(10, 5));
    EXPECT_EQ(child->Size(), std::make_pair(8, 3));
    EXPECT_EQ(child->Pos(), std::make_pair(6, 4));

    // The width of 100 is this window's minimum because it was created with it, so maximising
    // leaves it wider than the 80 columns and changes just the height to 12.
    auto big = CreateWindow(2, 2, 100, 4, "");
    big->SetMaximized(true);
    EXPECT_EQ(big->Size(), std::make_pair(100, 12));  // never below its minimum
}

TEST_F(WindowTest, ScreenResizeHooksUseTheBaseSizeRule) {
    auto w = CreateWindow(0, 0, 10, 5, "");
    // The width of 4 is below the 10 the window was created with, so it stays 10, while the larger
    // height of 30 is taken.
    w->SetBaseSize(4, 30);
    EXPECT_EQ(w->Size(), std::make_pair(10, 30));

    std::vector<std::int64_t> widths;
    w->CallScreenResizeHandler(BareEvent(EventResize));  // no handler: nothing happens
    w->OnScreenResize([&](const Event& ev) { widths.push_back(ev.Width); });
    Event resize = BareEvent(EventResize);
    resize.Width = 90;
    w->CallScreenResizeHandler(resize);
    // The single entry comes from the second call; the one made before the handler was set is not
    // delivered later.
    EXPECT_EQ(widths, std::vector<std::int64_t>{90});
}

}  // namespace
}  // namespace panekit
