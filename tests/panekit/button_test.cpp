/*
 * Checks how a button sizes itself, reacts to input and paints its face. Most tests feed events
 * straight into ProcessEvent and then look at three things: the return value, which says whether
 * the event was taken, the click count, and comp.consumer, which holds the button during a mouse
 * grab. The drawing tests add a small in-memory screen and compare character, text colour and
 * background pictures with one letter per cell. The last test sends terminal input through a
 * running main loop instead. The composer and the theme are shared by the whole process, so a test
 * that changes them has to put them back.
 */
#include "panekit/controls/button.h"

#include <gtest/gtest.h>

#include <atomic>

#include "panekit/core/composer.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/draw/theme.h"
#include "support/running_loop.h"
#include "support/screen.h"

namespace {

using namespace panekit;
using term::MemoryTerminal;
using testsupport::TestScreen;
using testsupport::WaitUntil;

Event KeyEvent(KeyCode key) {
    Event ev;
    ev.Type = EventKey;
    ev.Key = key;
    return ev;
}

Event MouseEvent(KeyCode button, int x, int y) {
    Event ev;
    ev.Type = EventMouse;
    ev.Key = button;
    ev.X = x;
    ev.Y = y;
    return ev;
}

// A button at (1, 0), 8 x 4, that counts its clicks. The composer is reset around each
// test because a held button grabs its input.
class ButtonTest : public ::testing::Test {
  protected:
    // Runs before the members of a derived fixture are built, and the destructor runs after they
    // are gone. In ButtonScreenTest the composer is therefore reset while no TestScreen of that
    // test exists.
    ButtonTest() { initComposer(); }
    ~ButtonTest() override { initComposer(); }

    // The handler captures the fixture itself, so a button made here must not outlive the test. No
    // parent is given, hence the explicit SetPos. The button covers columns 1 to 8 and rows 0 to
    // 3, and the coordinates in the tests below follow from that.
    ButtonPtr Make(const std::string& caption = "OK") {
        auto button = CreateButton(nullptr, 8, 4, caption, Fixed);
        button->SetPos(1, 0);
        button->OnClick([this](const Event& ev) {
            ++clicks;
            lastClick = ev;
        });
        return button;
    }

    // Waits until the press animation of an Enter has ended.
    static bool Released(Button& button) {
        // Polls because the press ends by itself some time after the Enter. It gives false when
        // the wait runs out, so callers assert on it before they send the next key.
        return WaitUntil([&] { return !button.isPressed(); });
    }

    std::atomic<int> clicks{0};
    // The event of the newest click. It is read right after ProcessEvent returns, which relies on
    // the handler being called inside that call.
    Event lastClick;
};

// An automatic width is the number of code points plus 3, then raised to 6; an automatic or too
// small height becomes 4. "Cancel" gives 6 + 3 = 9 and "Destination Folder" gives 18 + 3 = 21.
// Explicit sizes above the minimum are kept, as the height 5 in the second case shows.
TEST_F(ButtonTest, CreateRaisesSizesToTheMinimum) {
    struct Case {
        int width, height;
        std::string caption;
        std::pair<int, int> size;
    };
    const std::vector<Case> cases = {
        {20, 1, "OK", {20, 4}},              // the installer asks for height 1
        {3, 5, "OK", {6, 5}},                // never narrower than 6
        {AutoSize, AutoSize, "OK", {6, 4}},  // 2 + 3 = 5, raised to 6
        {AutoSize, AutoSize, "Cancel", {9, 4}},
        {AutoSize, 6, "中文字", {6, 6}},  // code points, not bytes
        {AutoSize, 4, "Destination Folder", {21, 4}},
    };
    for (const auto& c : cases) {
        auto button = CreateButton(nullptr, c.width, c.height, c.caption, Fixed);
        EXPECT_EQ(button->Size(), c.size) << c.caption;
        // The constraints must equal the raised size, not the requested one, so that a later
        // layout cannot go back to the smaller value.
        EXPECT_EQ(button->Constraints(), c.size) << c.caption;
    }
    auto button = CreateButton(nullptr, AutoSize, AutoSize, "OK", 2);
    EXPECT_EQ(button->Align(), AlignCenter);
    EXPECT_EQ(button->Scale(), 2);
    EXPECT_TRUE(button->TabStop());
    EXPECT_EQ(button->ShadowType(), ShadowNone);
    // A negative scale is raised to 0.
    EXPECT_EQ(CreateButton(nullptr, AutoSize, AutoSize, "OK", -5)->Scale(), 0);
}

// Enter differs from the mouse: the click comes with the key itself, before the pressed look has
// ended, while a mouse click waits for the release.
TEST_F(ButtonTest, EnterClicksAtOnceAndShowsThePressForAMoment) {
    auto button = Make();
    EXPECT_TRUE(button->ProcessEvent(KeyEvent(KeyEnter)));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lastClick.Key, KeyEnter);
    // The wait is needed because a second Enter is refused for as long as the button is pressed.
    ASSERT_TRUE(Released(*button));
    EXPECT_TRUE(button->ProcessEvent(KeyEvent(KeyEnter)));
    EXPECT_EQ(clicks, 2);
    ASSERT_TRUE(Released(*button));

    // Enter while the button is shown pressed is refused.
    button->ProcessEvent(MouseEvent(MouseLeft, 3, 1));
    EXPECT_FALSE(button->ProcessEvent(KeyEvent(KeyEnter)));
    EXPECT_EQ(clicks, 2);
}

// With no OnClick set the key is still taken and the press still runs its course, so a missing
// handler must not be called nor stop the animation.
TEST_F(ButtonTest, EnterWithoutCallbackStillPresses) {
    auto button = CreateButton(nullptr, 8, 4, "OK", Fixed);
    EXPECT_TRUE(button->ProcessEvent(KeyEvent(KeyEnter)));
    ASSERT_TRUE(Released(*button));
}

TEST_F(ButtonTest, KeysOtherThanEnterAreNotTaken) {
    auto button = Make();
    for (KeyCode key : {KeySpace, KeyTab, KeyEsc, KeyArrowDown, KeyCtrlC}) {
        EXPECT_FALSE(button->ProcessEvent(KeyEvent(key))) << key;
    }
    // A printable character arrives in Ch with no Key set. It must be passed on as well, although
    // it is the first letter of the caption in lower case.
    Event typed;
    typed.Type = EventKey;
    typed.Ch = 'o';
    EXPECT_FALSE(button->ProcessEvent(typed));
    EXPECT_FALSE(button->ProcessEvent(BareEvent(EventClick)));
    EXPECT_EQ(clicks, 0);
}

// The press takes the grab and the release decides about the click. The handler must run exactly
// once, and both the pressed flag and the grab must be gone afterwards.
TEST_F(ButtonTest, MousePressGrabsInputAndReleaseInsideClicksOnce) {
    auto button = Make();
    EXPECT_TRUE(button->ProcessEvent(MouseEvent(MouseLeft, 3, 1)));
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(comp.consumer.get(), button.get());
    EXPECT_EQ(clicks, 0);

    // The far corner of the shadow still counts as inside.
    EXPECT_TRUE(button->ProcessEvent(MouseEvent(MouseRelease, 8, 3)));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lastClick.X, 8);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(comp.consumer, nullptr);

    // A second release is not a click.
    EXPECT_FALSE(button->ProcessEvent(MouseEvent(MouseRelease, 3, 1)));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ReleaseOutsideOrEscapeGivesNoClick) {
    // One point just past each side: columns 1 to 8 and rows 0 to 3 are inside, so x = 0, x = 9, y
    // = 4 and y = -1 are the nearest misses.
    const std::vector<std::pair<int, int>> outside = {{0, 1}, {9, 1}, {3, 4}, {3, -1}};
    for (const auto& [x, y] : outside) {
        auto button = Make();
        button->ProcessEvent(MouseEvent(MouseLeft, 3, 1));
        // The release is taken even though it misses the button, because it ends the press that
        // the button grabbed.
        EXPECT_TRUE(button->ProcessEvent(MouseEvent(MouseRelease, x, y)));
        EXPECT_FALSE(button->isPressed());
        EXPECT_EQ(comp.consumer, nullptr);
    }
    auto button = Make();
    button->ProcessEvent(MouseEvent(MouseLeft, 3, 1));
    // Escape is taken only because a press is under way; KeysOtherThanEnterAreNotTaken shows it
    // refused on an idle button. It also gives up the grab, so the release that follows belongs to
    // nobody.
    EXPECT_TRUE(button->ProcessEvent(KeyEvent(KeyEsc)));
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(comp.consumer, nullptr);
    EXPECT_FALSE(button->ProcessEvent(MouseEvent(MouseRelease, 3, 1)));
    EXPECT_EQ(clicks, 0);
}

// The pressed flag and the grab can part: Enter starts a timed press, the mouse goes down during
// it, and the end of the animation clears the flag while the button still holds the grab. A
// release that looked only at the flag would leave the composer sending input to this button for
// good.
TEST_F(ButtonTest, GrabIsGivenBackWhenThePressAnimationEndsWhileTheMouseIsHeld) {
    auto button = Make();
    button->ProcessEvent(KeyEvent(KeyEnter));
    button->ProcessEvent(MouseEvent(MouseLeft, 3, 1));
    ASSERT_TRUE(Released(*button));  // the Enter animation cleared the pressed flag
    EXPECT_TRUE(button->ProcessEvent(MouseEvent(MouseRelease, 3, 1)));
    EXPECT_EQ(comp.consumer, nullptr);
    // One click from the Enter and one from the release.
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, DisabledButtonTakesNothing) {
    auto button = Make();
    button->SetEnabled(false);
    EXPECT_FALSE(button->ProcessEvent(KeyEvent(KeyEnter)));
    EXPECT_FALSE(button->ProcessEvent(MouseEvent(MouseLeft, 3, 1)));
    EXPECT_EQ(comp.consumer, nullptr);
    EXPECT_EQ(clicks, 0);
}

// The handler destroys the button that is calling it, so ProcessEvent has to keep the object alive
// until it returns. The local pointer is captured by reference, which makes the reset inside the
// handler drop the test's own reference.
TEST_F(ButtonTest, ClickHandlerMayDropTheLastReferenceToTheButton) {
    auto button = CreateButton(nullptr, 8, 4, "OK", Fixed);
    Button* raw = button.get();
    button->OnClick([&](const Event&) { button.reset(); });
    raw->ProcessEvent(MouseEvent(MouseLeft, 0, 0));
    comp.ReleaseEvents();  // the composer's reference is gone as well
    // After this call the raw pointer may dangle, so only the emptied shared pointer is looked at.
    EXPECT_TRUE(raw->ProcessEvent(MouseEvent(MouseRelease, 0, 0)));
    EXPECT_EQ(button, nullptr);
}

// The screen is just wide enough to leave columns 0 and 9 free around the button, so a face or
// shadow drawn one cell off shows up in the pictures.
class ButtonScreenTest : public ButtonTest {
  protected:
    TestScreen screen{10, 4};
};

// The face is 7 x 3 although the button is 8 x 4: the last column and row stay reserved for the
// shadow even when there is none. The caption starts at column 1 + (7 - 2) / 2 = 3.
TEST_F(ButtonScreenTest, FaceWithoutShadow) {
    auto button = Make();
    button->SetActive(false);
    button->Draw();
    EXPECT_ROWS(screen.Rows(), {
                                   "          ",
                                   "   OK     ",
                                   "          ",
                                   "          ",
                               });
    EXPECT_ROWS(screen.BgRows(), {
                                     ".ggggggg..",
                                     ".ggggggg..",
                                     ".ggggggg..",
                                     "..........",
                                 });
}

// The shadow is shifted by one cell: the side starts one row below the top, at column 8, and the
// bottom starts one column in, at column 2.
TEST_F(ButtonScreenTest, HalfShadowGlyphs) {
    auto button = Make();
    button->SetShadowType(ShadowHalf);
    button->Draw();
    EXPECT_ROWS(screen.Rows(), {
                                   "          ",
                                   "   OK   █ ",
                                   "        █ ",
                                   "  ▀▀▀▀▀▀▀ ",
                               });
    EXPECT_ROWS(screen.FgRegion(2, 3, 7, 1), {"kkkkkkk"});

    // A theme object with fewer than two glyphs falls back to the block characters.
    {
        // The lock is held for the theme change alone and is released at the end of the block,
        // before Draw runs.
        std::unique_lock lock(thememtx);
        themeManager.themes["default"].objects["Button"] = "#";
    }
    button->Draw();
    EXPECT_ROWS(screen.Region(2, 3, 7, 1), {"▀▀▀▀▀▀▀"});
    {
        std::unique_lock lock(thememtx);
        // The first glyph is used for the bottom edge and the second for the side.
        themeManager.themes["default"].objects["Button"] = "_|";
    }
    button->Draw();
    EXPECT_ROWS(screen.Rows(), {
                                   "          ",
                                   "   OK   | ",
                                   "        | ",
                                   "  _______ ",
                               });
    // The theme manager outlives the test, so the changed glyphs would otherwise show up in later
    // tests.
    ThemeReset();
}

// A full shadow is made of background colour instead of glyphs, which is why the background
// picture is compared here.
TEST_F(ButtonScreenTest, FullShadowColours) {
    auto button = Make();
    button->SetShadowType(ShadowFull);
    button->Draw();
    EXPECT_ROWS(screen.BgRows(), {
                                     ".ggggggg..",
                                     ".gggggggk.",
                                     ".gggggggk.",
                                     "..kkkkkkk.",
                                 });
    button->SetShadowColor(ColorRed);
    button->Draw();
    EXPECT_ROWS(screen.BgRegion(2, 3, 7, 1), {"rrrrrrr"});
}

// The pressed face takes the cells of the shadow: from columns 1 to 7 and rows 0 to 2 it goes to
// columns 2 to 8 and rows 1 to 3. No shadow is left, and the caption moves from (3, 1) to (4, 2).
TEST_F(ButtonScreenTest, PressedFaceMovesRightAndDown) {
    auto button = Make();
    button->SetShadowType(ShadowFull);
    button->ProcessEvent(MouseEvent(MouseLeft, 3, 1));
    button->Draw();
    EXPECT_ROWS(screen.Rows(), {
                                   "          ",
                                   "          ",
                                   "    OK    ",
                                   "          ",
                               });
    EXPECT_ROWS(screen.BgRows(), {
                                     "..........",
                                     "..ggggggg.",
                                     "..ggggggg.",
                                     "..ggggggg.",
                                 });
}

TEST_F(ButtonScreenTest, PressedFaceShowsTheWholeCaption) {
    // No room for the caption on the face: it is cut around its middle.
    auto button = CreateButton(nullptr, 6, 4, "Destination", Fixed);
    button->SetPos(1, 0);
    button->Draw();
    // The face has 5 columns for 11 characters, so (11 - 5) / 2 = 3 are dropped in front and
    // "tinat" remains.
    EXPECT_ROWS(screen.Region(0, 1, 10, 1), {" tinat    "});
    button->ProcessEvent(MouseEvent(MouseLeft, 3, 1));
    button->Draw();
    // The pressed caption is not cut to the face. It starts at column 2 and runs on until the
    // 10-column screen ends, which leaves room for 8 characters.
    EXPECT_ROWS(screen.Region(0, 2, 10, 1), {"  Destinat"});
}

TEST_F(ButtonScreenTest, ColoursByState) {
    auto button = Make();
    button->Draw();  // active: white bold on green
    EXPECT_ROWS(screen.FgRegion(3, 1, 2, 1), {"WW"});
    EXPECT_ROWS(screen.BgRegion(3, 1, 2, 1), {"gg"});

    button->SetActive(false);
    button->Draw();
    EXPECT_ROWS(screen.FgRegion(3, 1, 2, 1), {"kk"});
    EXPECT_ROWS(screen.BgRegion(3, 1, 2, 1), {"gg"});

    // The button is still inactive here, and the disabled colours replace the inactive ones.
    button->SetEnabled(false);
    button->Draw();
    EXPECT_ROWS(screen.FgRegion(3, 1, 2, 1), {"cc"});
    EXPECT_ROWS(screen.BgRegion(3, 1, 2, 1), {"kk"});

    // Active colours of its own apply only while active.
    button->SetEnabled(true);
    button->SetActiveTextColor(ColorYellow);
    button->SetActiveBackColor(ColorBlue);
    button->Draw();
    EXPECT_ROWS(screen.FgRegion(3, 1, 2, 1), {"kk"});
    button->SetActive(true);
    button->Draw();
    EXPECT_ROWS(screen.FgRegion(3, 1, 2, 1), {"yy"});
    EXPECT_ROWS(screen.BgRegion(3, 1, 2, 1), {"bb"});
}

// Not even the background may be filled: each cell keeps the default colour, shown as a dot.
TEST_F(ButtonScreenTest, HiddenButtonDrawsNothing) {
    auto button = Make();
    button->SetVisible(false);
    button->Draw();
    EXPECT_ROWS(screen.BgRows(), {"..........", "..........", "..........", ".........."});
}

// The press ends while Draw is being called over and over, so the flag can change between two
// draws or during one.
TEST_F(ButtonScreenTest, DrawingWhileThePressAnimationRuns) {
    auto button = Make();
    button->ProcessEvent(KeyEvent(KeyEnter));
    while (button->isPressed()) button->Draw();
    // The last draw in the loop may still have painted the pressed face, so one more is needed
    // before the caption can be expected back on row 1.
    button->Draw();
    EXPECT_ROWS(screen.Region(0, 1, 10, 1), {"   OK     "});
}

// The whole road: terminal mouse events through the main loop and the composer.
TEST(ButtonInWindowTest, MouseClickThroughTheMainLoopCallsOnClickOnce) {
    TestScreen screen(30, 10);
    ASSERT_TRUE(InitLibrary());
    testsupport::RunningLoop running;
    auto window = comp.AddWindow(0, 0, 20, 8, "Buttons");
    // Atomic because the handlers count while the loop runs and the test polls the values.
    std::atomic<int> okClicks{0}, cancelClicks{0};
    ButtonPtr ok, cancel;
    {
        ScopedUpdate update;
        ok = CreateButton(window, AutoSize, AutoSize, "OK", Fixed);
        cancel = CreateButton(window, AutoSize, AutoSize, "Cancel", Fixed);
        ok->OnClick([&](const Event&) { ++okClicks; });
        cancel->OnClick([&](const Event&) { ++cancelClicks; });
    }
    // Read after the update block has closed, when both buttons are in place. One cell right and
    // down of this corner is well inside a button of at least 6 x 4.
    auto [x, y] = ok->Pos();
    screen.terminal().PushMouse(x + 1, y + 1, MouseLeft);
    screen.terminal().PushMouse(x + 1, y + 1, MouseRelease);
    ASSERT_TRUE(WaitUntil([&] { return okClicks == 1; }));

    // Pressed on OK, dragged and released over Cancel: no click anywhere.
    auto [cx, cy] = cancel->Pos();
    screen.terminal().PushMouse(x + 1, y + 1, MouseLeft);
    // The motion flag marks this as a drag with the button held, not as a new press on Cancel.
    screen.terminal().PushMouse(cx + 1, cy + 1, MouseLeft, ModMotion);
    screen.terminal().PushMouse(cx + 1, cy + 1, MouseRelease);
    // Nothing visible results from a drag that clicks nowhere, so the test waits for the input to
    // be used up instead of for a counter.
    ASSERT_TRUE(screen.terminal().WaitUntilInputConsumed());
    // Then a click on Cancel: the grab was given back, so it reaches Cancel.
    screen.terminal().PushMouse(cx + 1, cy + 1, MouseLeft);
    screen.terminal().PushMouse(cx + 1, cy + 1, MouseRelease);
    ASSERT_TRUE(WaitUntil([&] { return cancelClicks == 1; }));
    // Enter reaches the active button, now Cancel.
    screen.terminal().PushKey(KeyEnter);
    ASSERT_TRUE(WaitUntil([&] { return cancelClicks == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return !cancel->isPressed(); }));
    // The end of the press is posted as a redraw: without further input the screen
    // shows the face back in place, not the pressed one a row lower.
    auto shown = [&](int row) {
        // Reads the shown buffer, not the one being drawn into, so a redraw that never reaches the
        // terminal is noticed. Column cx + 1 is where the released caption starts: the face is 8
        // wide, and (8 - 6) / 2 = 1.
        return testsupport::CropRows(screen.terminal().Rows(MemoryTerminal::Buffer::Shown), cx + 1,
                                     row, 6, 1);
    };
    // For a button 4 rows high this is cy + (4 - 1) / 2 = cy + 1; a face left in the pressed state
    // would have its caption on the next row.
    const int captionRow = cy + (cancel->Size().second - 1) / 2;
    ASSERT_TRUE(WaitUntil([&] { return shown(captionRow) == testsupport::Picture{"Cancel"}; }));
    EXPECT_EQ(shown(captionRow + 1), testsupport::Picture{"      "});
    // The loop is stopped before the final count is read and the composer is reset. The count
    // still being 1 proves that the dragged press did not click OK.
    running.Stop();
    EXPECT_EQ(okClicks, 1);
    initComposer();
}

}  // namespace
