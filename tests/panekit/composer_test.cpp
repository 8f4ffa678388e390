// The composer on the test's own task: the window stack, prefix-key commands with their
// replay, the close protocol, mouse routing, drags and the title buttons.
#include "panekit/core/composer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panekit/core/ctrlutil.h"
#include "panekit/core/mainloop.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "support/probe_control.h"
#include "support/screen.h"
#include "support/window_stack.h"

namespace panekit {
namespace {

using testsupport::AddProbe;
using testsupport::ProbeControl;

// A window that records every event that reaches it.
class RecordingWindow : public Window {
  public:
    using Window::Window;
    // Holds the events in arrival order until a caller clears it. Push empties it, so a test sees
    // only what its own steps caused.
    std::vector<Event> events;

    // Records first and forwards second, so an event counts as having reached the window whatever
    // the base class then does with it. The answer returned is the base class's own, which keeps
    // the recorder from changing the behaviour under test.
    bool ProcessEvent(const Event& ev) override {
        events.push_back(ev);
        return Window::ProcessEvent(ev);
    }

    // Filters by type into a new vector, keeping arrival order. The result is a copy, so events
    // recorded later do not show up in it, and back() gives the latest matching event at the time
    // of the call.
    std::vector<Event> Of(EventType type) const {
        std::vector<Event> out;
        for (const auto& ev : events) {
            if (ev.Type == type) out.push_back(ev);
        }
        return out;
    }
};

using RecordingPtr = std::shared_ptr<RecordingWindow>;

// Builds a press of a named key. Ch is left as BareEvent sets it, and the replay test relies on
// that being 0.
Event Key(KeyCode key) {
    Event ev = BareEvent(EventKey);
    ev.Key = key;
    return ev;
}

// Builds a typed character. Only Ch is set, so in a list of key codes such an event shows up as 0,
// as with the 'a' typed after Ctrl+P in the replay test.
Event Char(char32_t ch) {
    Event ev = BareEvent(EventKey);
    ev.Ch = static_cast<std::int32_t>(ch);
    return ev;
}

// Coordinates are screen cells counted from 0, not relative to a window. A drag step is a
// MouseLeft event with ModMotion in mod; without it the same button means a new press.
Event Mouse(int x, int y, KeyCode button, std::uint8_t mod = 0) {
    Event ev = BareEvent(EventMouse);
    ev.X = x;
    ev.Y = y;
    ev.Key = button;
    ev.Mod = mod;
    return ev;
}

class ComposerTest : public ::testing::Test {
  protected:
    // The composer and the main loop are globals that outlive a fixture, so they are reset both
    // here and in the destructor. The screen member is built before this body runs and is
    // destroyed only after the destructor's body, so it exists during both resets.
    ComposerTest() : screen(40, 12) {
        initComposer();
        initMainLoop();
    }
    ~ComposerTest() override {
        initComposer();
        initMainLoop();
    }

    // A recording window put on top of the stack the way AddWindow does, with one probe
    // child that fills it and has the focus.
    RecordingPtr Push(int x, int y, int w, int h, const std::string& title = "") {
        auto window = std::make_shared<RecordingWindow>(x, y, w, h, title);
        auto probe = AddProbe(window, 1, 1, 1);
        // The index in probes is the push order since the last clear, not the place in the stack.
        // Raising or lowering a window does not change which probe ProbeOf(n) returns.
        probes.push_back(probe);
        testsupport::PushWindow(window);
        comp.activateWindow(window);
        // Drops what the setup itself recorded. Only this window's list is cleared: the probe and
        // windows pushed earlier keep theirs.
        window->events.clear();
        return window;
    }

    // The probe child of the n-th pushed window.
    ProbeControl& ProbeOf(std::size_t n) { return *probes.at(n); }

    // Feeds the keys one after another on the calling thread. A pending prefix lives in the
    // composer and not here, so a later call can carry on a command that an earlier one began, as
    // long as Esc did not end it.
    void Keys(std::initializer_list<Event> keys) {
        for (const auto& ev : keys) comp.processKey(ev);
    }

    // Waits for the quit request that Stop posts and takes it off the command queue.
    static bool QuitPosted() {
        auto commands = loop.Commands();
        // Each poll takes one event off the queue, and events other than the quit request are
        // thrown away while waiting. A successful call uses up the quit it found, so asking again
        // needs a second quit to be posted.
        return testsupport::WaitUntil([&] {
            auto ev = commands->TryReceive();
            return ev && ev->Type == EventQuit;
        });
    }

    // The list runs from bottom to top: front() is the lowest window and back() the topmost. The
    // expected lists in these tests are written in that order.
    static ControlList Stack() { return comp.getWindowList(); }

    testsupport::TestScreen screen;
    std::vector<std::shared_ptr<ProbeControl>> probes;
};

// Keyboard commands.

TEST_F(ComposerTest, MoveCommandRepeatsUntilEscAndEveryArrowReachesTheWindowFirst) {
    auto w = Push(5, 3, 10, 5);
    // The prefix stays pending over all three arrows, so x goes 5, 6, 7, 8 without Ctrl+P being
    // pressed again. Esc then ends the command.
    Keys({Key(KeyCtrlP), Key(KeyArrowRight), Key(KeyArrowRight), Key(KeyArrowRight), Key(KeyEsc)});
    EXPECT_EQ(w->Pos(), std::make_pair(8, 3));
    // The arrows are delivered to the contents as well as moving the window, while Ctrl+P and the
    // closing Esc are kept back by the composer.
    EXPECT_EQ(ProbeOf(0).Keys(), std::vector<KeyCode>(3, KeyArrowRight));
    auto moves = w->Of(EventMove);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[2].X, 8);
    EXPECT_EQ(moves[2].Y, 3);
    // KeyEsc in lastKey is the idle state, meaning that no prefix is pending.
    EXPECT_EQ(comp.lastKey, KeyEsc);

    comp.processKey(Key(KeyArrowRight));  // no prefix pending: an ordinary key
    EXPECT_EQ(w->Pos(), std::make_pair(8, 3));
    EXPECT_EQ(ProbeOf(0).Keys().size(), 4u);

    comp.processKey(Key(KeyEsc));  // with nothing pending Esc is an ordinary key too
    EXPECT_EQ(ProbeOf(0).Keys().back(), KeyEsc);
}

TEST_F(ComposerTest, UnmatchedSecondKeyReplaysBothKeysAsCodes) {
    struct Case {
        const char* name;
        KeyCode prefix;
        Event second;
        // The codes and characters expected at the probe, in parallel: entry i of both vectors
        // describes the same event. The second key arrives first on its own, then the prefix and
        // the second key are replayed, so Ctrl+P and 'a' give 'a', Ctrl+P, 'a'.
        std::vector<KeyCode> keys;
        std::vector<std::int32_t> chars;
    };
    const std::vector<Case> cases = {
        {"letter after Ctrl+P", KeyCtrlP, Char(U'a'), {0, KeyCtrlP, 0}, {'a', 0, 0}},
        {"F5 after Ctrl+Q", KeyCtrlQ, Key(KeyF5), {KeyF5, KeyCtrlQ, KeyF5}, {0, 0, 0}},
        {"Enter after Ctrl+S", KeyCtrlS, Key(KeyEnter), {KeyEnter, KeyCtrlS, KeyEnter}, {0, 0, 0}},
        {"arrow after Ctrl+W",
         KeyCtrlW,
         Key(KeyArrowLeft),
         {KeyArrowLeft, KeyCtrlW, KeyArrowLeft},
         {0, 0, 0}},
        // A prefix key after a pending prefix key is not delivered on its own.
        {"Ctrl+Q after Ctrl+P", KeyCtrlP, Key(KeyCtrlQ), {KeyCtrlP, KeyCtrlQ}, {0, 0}},
    };
    for (const auto& c : cases) {
        initComposer();
        // Without this, ProbeOf(0) would still be the probe of the previous case, whose window
        // went away with the composer reset.
        probes.clear();
        auto w = Push(5, 3, 10, 5);
        Keys({Key(c.prefix), c.second});
        std::vector<std::int32_t> chars;
        for (const auto& ev : ProbeOf(0).Of(EventKey)) chars.push_back(ev.Ch);
        EXPECT_EQ(ProbeOf(0).Keys(), c.keys) << c.name;
        EXPECT_EQ(chars, c.chars) << c.name;
        // A failed match also ends the command, so the next key starts afresh instead of being
        // read as another second key.
        EXPECT_EQ(comp.lastKey, KeyEsc) << c.name;
        EXPECT_EQ(w->Pos(), std::make_pair(5, 3)) << c.name;
    }
}

TEST_F(ComposerTest, CtrlQTwiceQuitsWithOrWithoutWindows) {
    Keys({Key(KeyCtrlQ), Key(KeyCtrlQ)});
    // This also takes the first quit off the queue, so the check further down can only be met by a
    // quit from the second pair of keys.
    EXPECT_TRUE(QuitPosted());

    initComposer();
    Push(0, 0, 10, 5);
    Keys({Key(KeyCtrlQ), Key(KeyCtrlQ)});
    EXPECT_TRUE(QuitPosted());
    // A matched command swallows both of its keys; only an unmatched pair is replayed to the
    // window.
    EXPECT_TRUE(ProbeOf(0).Of(EventKey).empty());
}

TEST_F(ComposerTest, CloseCommandWithOneWindowQuits) {
    auto w = Push(0, 0, 10, 5);
    Keys({Key(KeyCtrlW), Key(KeyCtrlC)});
    EXPECT_TRUE(QuitPosted());
    // Closing the only window turns into a quit of the program: the window is not asked, gets no
    // notice and stays on the stack.
    EXPECT_TRUE(w->Of(EventClose).empty());
    EXPECT_EQ(Stack().size(), 1u);
}

TEST_F(ComposerTest, ClosingSendsTwoCloseEventsAndTheHandlerRunsOnce) {
    auto bottom = Push(0, 0, 30, 10);
    auto top = Push(5, 2, 20, 6);

    // The way dialogs answer: decide on X = 1, remove themselves only on other notices.
    bool answered = false;
    int onCloseCalls = 0;
    std::vector<std::int64_t> seen;
    top->OnClose([&](const Event& ev) {
        seen.push_back(ev.X);
        // The first call carries X = 1, the question, and sets answered. The second carries X = 0,
        // the notice that the window goes, and returns here, so the work below runs once and
        // DestroyWindow is not called from inside the close already under way.
        if (answered) return true;
        answered = true;
        if (ev.X != 1) comp.DestroyWindow(Stack().back());
        ++onCloseCalls;
        return true;
    });

    Keys({Key(KeyCtrlW), Key(KeyCtrlC)});
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 0}));
    EXPECT_EQ(onCloseCalls, 1);
    ASSERT_EQ(Stack().size(), 1u);
    EXPECT_EQ(Stack().back(), bottom);
    // Removing the top window hands activity to the next one down, which is told so by an activate
    // event with X = 1.
    EXPECT_TRUE(bottom->Active());
    auto activations = bottom->Of(EventActivate);
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(activations.back().X, 1);
}

TEST_F(ComposerTest, ARefusedCloseKeepsTheWindow) {
    auto bottom = Push(0, 0, 30, 10);
    auto top = Push(5, 2, 20, 6);
    std::vector<std::int64_t> seen;
    top->OnClose([&](const Event& ev) {
        seen.push_back(ev.X);
        return false;
    });
    Keys({Key(KeyCtrlW), Key(KeyCtrlC)});
    // Returning false to the question ends the close: the notice with X = 0 is not sent, and both
    // order and activity stay as they were.
    EXPECT_EQ(seen, std::vector<std::int64_t>{1});
    EXPECT_EQ(Stack(), (ControlList{bottom, top}));
    EXPECT_TRUE(top->Active());
}

TEST_F(ComposerTest, ResizeCommandStopsAtTheMinimumAndHasNoUpperLimit) {
    auto w = Push(2, 2, 10, 5);
    // The window already has its smallest size, 10 by 5, so both arrows are refused, and a refused
    // step sends no resize event. The command stays pending all the same, which the next group of
    // keys relies on.
    Keys({Key(KeyCtrlS), Key(KeyArrowUp), Key(KeyArrowLeft)});
    EXPECT_EQ(w->Size(), std::make_pair(10, 5));
    EXPECT_TRUE(w->Of(EventResize).empty());

    Keys({Key(KeyArrowDown), Key(KeyArrowRight), Key(KeyArrowRight)});
    EXPECT_EQ(w->Size(), std::make_pair(12, 6));
    EXPECT_EQ(w->Of(EventResize).size(), 3u);
    // The border takes one cell on each side, so a 12 by 6 window leaves 10 by 4 for the probe.
    EXPECT_EQ(ProbeOf(0).Size(), std::make_pair(10, 4));  // children laid out again

    Keys({Key(KeyArrowUp), Key(KeyArrowLeft), Key(KeyEsc)});
    EXPECT_EQ(w->Size(), std::make_pair(11, 5));

    w->SetSizable(false);
    Keys({Key(KeyCtrlS), Key(KeyArrowDown)});
    EXPECT_EQ(w->Size(), std::make_pair(11, 5));
}

TEST_F(ComposerTest, MoveCommandKeepsTheWindowOnTheScreen) {
    // Rows 7 to 11 are taken, so Down is refused. Up then gives y = 6, and Left is refused at x =
    // 0, which leaves one move event for three arrows.
    auto w = Push(0, 7, 10, 5);  // bottom edge on the screen's last row (12 rows)
    Keys({Key(KeyCtrlP), Key(KeyArrowDown), Key(KeyArrowUp), Key(KeyArrowLeft)});
    EXPECT_EQ(w->Pos(), std::make_pair(0, 6));
    EXPECT_EQ(w->Of(EventMove).size(), 1u);

    // At x = 29 the right edge is on column 38. The first Right reaches x = 30 with the edge on
    // column 39, the second is refused, and so is Up at y = 0. The move command from the earlier
    // keys is still pending.
    w->SetPos(29, 0);
    Keys({Key(KeyArrowRight), Key(KeyArrowRight), Key(KeyArrowUp)});
    EXPECT_EQ(w->Pos(), std::make_pair(30, 0));  // right edge on the last column

    // The flag is looked at for each step and not just when the command starts, so it takes effect
    // in the middle of a pending move.
    w->SetMovable(false);
    Keys({Key(KeyArrowLeft)});
    EXPECT_EQ(w->Pos(), std::make_pair(30, 0));
}

TEST_F(ComposerTest, MaximiseCommandTogglesOnlySizableWindowsWithTheButton) {
    auto w = Push(3, 2, 10, 5);
    Keys({Key(KeyCtrlW), Key(KeyEnter)});
    EXPECT_TRUE(w->Maximized());
    EXPECT_EQ(w->Size(), std::make_pair(40, 12));
    // Ctrl+W is still pending after the first Enter, so this Enter toggles back without a new
    // prefix, and the window returns to the position it had before.
    Keys({Key(KeyEnter), Key(KeyEsc)});
    EXPECT_FALSE(w->Maximized());
    EXPECT_EQ(w->Pos(), std::make_pair(3, 2));

    w->SetTitleButtons(ButtonClose);
    Keys({Key(KeyCtrlW), Key(KeyEnter), Key(KeyEsc)});
    EXPECT_FALSE(w->Maximized());

    w->SetTitleButtons(ButtonMaximize);
    // The button is allowed again here, so it is the missing sizable flag alone that blocks the
    // command. The case above tests the button alone in the same way.
    w->SetSizable(false);
    Keys({Key(KeyCtrlW), Key(KeyEnter), Key(KeyEsc)});
    EXPECT_FALSE(w->Maximized());
}

TEST_F(ComposerTest, LowerCommandPassesOverHiddenWindows) {
    auto a = Push(0, 0, 10, 5);
    auto b = Push(2, 2, 10, 5);
    auto c = Push(4, 4, 10, 5);
    b->SetVisible(false);  // not on top: stays where it is
    ASSERT_EQ(Stack(), (ControlList{a, b, c}));

    // Sending only c to the bottom would give c, a, b and leave the hidden b on top. b has to go
    // down as well, which gives b, c, a with the visible a as the new top.
    Keys({Key(KeyCtrlW), Key(KeyBackspace), Key(KeyEsc)});
    EXPECT_EQ(Stack(), (ControlList{b, c, a}));
    EXPECT_TRUE(a->Active());
    EXPECT_FALSE(c->Active());
    ASSERT_FALSE(c->Of(EventActivate).empty());
    EXPECT_EQ(c->Of(EventActivate).back().X, 0);
    ASSERT_FALSE(a->Of(EventActivate).empty());
    EXPECT_EQ(a->Of(EventActivate).back().X, 1);
}

TEST_F(ComposerTest, LowerCommandRefusesModalTopsAndSingleWindows) {
    auto a = Push(0, 0, 10, 5);
    // With a single window there is nothing to bring up in its place, so the call reports false.
    EXPECT_FALSE(comp.moveActiveWindowToBottom());
    auto b = Push(2, 2, 10, 5);
    b->SetModal(true);
    EXPECT_FALSE(comp.moveActiveWindowToBottom());
    EXPECT_EQ(Stack(), (ControlList{a, b}));
    // Clearing the modal flag is the only change before the call that succeeds, which shows that
    // the flag was what refused the one above.
    b->SetModal(false);
    EXPECT_TRUE(comp.moveActiveWindowToBottom());
    EXPECT_EQ(Stack(), (ControlList{b, a}));
}

// The stack.

TEST_F(ComposerTest, AddWindowDrawsItOnTopAndOnlyTheTopIsActive) {
    auto first = comp.AddWindow(0, 0, 12, 4, "One");
    // The default applies to windows made after this point. The first window keeps BorderAuto, as
    // the checks below show.
    comp.windowBorder = BorderThin;
    auto second = comp.AddWindow(4, 2, 14, 4, "Two");
    EXPECT_EQ(first->Border(), BorderAuto);
    EXPECT_EQ(second->Border(), BorderThin);
    EXPECT_EQ(Stack(), (ControlList{first, second}));
    EXPECT_FALSE(first->Active());
    EXPECT_TRUE(second->Active());
    // The second window covers columns 4 to 17 from row 2 on, so the first one's bottom edge in
    // row 3 is cut after four cells. The title buttons take the place of border cells: [_^]
    // follows the left corner and [X] ends at the right edge.
    EXPECT_ROWS(screen.terminal().Rows(term::MemoryTerminal::Buffer::Shown),
                {
                    "+[_^]----[X]                            ",
                    "|          |                            ",
                    "|   +[_^]-Two--[X]                      ",
                    "+---|            |                      ",
                    "    |            |                      ",
                    "    +------------+                      ",
                    "                                        ",
                    "                                        ",
                    "                                        ",
                    "                                        ",
                    "                                        ",
                    "                                        ",
                });

    EXPECT_TRUE(comp.activateWindow(first));
    EXPECT_EQ(Stack(), (ControlList{second, first}));
    EXPECT_TRUE(first->Active());
    EXPECT_FALSE(second->Active());
}

TEST_F(ComposerTest, ActivatingAWindowNotOnTheStackLeavesAllInactive) {
    auto a = Push(0, 0, 10, 5);
    auto b = Push(2, 2, 10, 5);
    // CreateWindow only builds the window, while AddWindow also puts it on the stack. That makes
    // this one unknown to the composer.
    auto stranger = CreateWindow(0, 0, 10, 5, "");
    // A false result is not without effect: the windows on the stack have lost their activity
    // although none has gained it, and their order is unchanged.
    EXPECT_FALSE(comp.activateWindow(stranger));
    EXPECT_FALSE(a->Active());
    EXPECT_FALSE(b->Active());
    EXPECT_EQ(Stack(), (ControlList{a, b}));
}

TEST_F(ComposerTest, DestroyingTellsTheWindowThatGoesAndNoOther) {
    auto a = Push(0, 0, 10, 5);
    auto b = Push(2, 2, 10, 5);
    auto c = Push(4, 4, 10, 5);
    std::vector<std::int64_t> closedA, closedC;
    a->OnClose([&](const Event& ev) {
        closedA.push_back(ev.X);
        return true;
    });
    c->OnClose([&](const Event& ev) {
        closedC.push_back(ev.X);
        return true;
    });

    comp.DestroyWindow(a);  // from under the top window
    // A direct DestroyWindow sends only the notice, X = 0. The question with X = 1 belongs to a
    // close that the user starts.
    EXPECT_EQ(closedA, std::vector<std::int64_t>{0});
    EXPECT_TRUE(closedC.empty());
    EXPECT_EQ(Stack(), (ControlList{b, c}));
    EXPECT_TRUE(c->Active());

    // The test's own pointer keeps the window object alive after it has left the stack, so it can
    // still be passed in here.
    comp.DestroyWindow(a);  // no longer on the stack: nothing happens
    EXPECT_EQ(closedA, std::vector<std::int64_t>{0});

    comp.DestroyWindow(c);
    EXPECT_EQ(closedC, std::vector<std::int64_t>{0});
    EXPECT_EQ(Stack(), ControlList{b});
    EXPECT_TRUE(b->Active());
}

TEST_F(ComposerTest, DestroyingTheLastWindowQuitsAndKeepsIt) {
    auto only = Push(0, 0, 10, 5);
    // The last window is not taken off the stack: the call posts a quit instead, so the stack does
    // not become empty this way.
    comp.DestroyWindow(only);
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(Stack(), ControlList{only});
}

TEST_F(ComposerTest, HidingAndShowingMovesTheWindowInTheStack) {
    auto a = comp.AddWindow(0, 0, 14, 4, "A");
    auto b = comp.AddWindow(20, 0, 14, 4, "B");
    b->SetModal(true);

    // Hiding the top window does three things at once: it drops the modal flag, puts the window at
    // the bottom and makes the next one active.
    b->SetVisible(false);
    EXPECT_FALSE(b->Visible());
    EXPECT_FALSE(b->Modal());
    EXPECT_EQ(Stack(), (ControlList{b, a}));
    EXPECT_TRUE(a->Active());
    RefreshScreen();
    EXPECT_EQ(screen.terminal().Row(0, term::MemoryTerminal::Buffer::Shown),
              "+[_^]=A====[X]" + std::string(26, ' '));

    // Showing brings the window back to the top and makes it active, but the modal flag that
    // hiding cleared is not checked again here.
    b->SetVisible(true);
    EXPECT_EQ(Stack(), (ControlList{a, b}));
    EXPECT_TRUE(b->Active());
    EXPECT_FALSE(a->Active());
}

// A redraw, a key and a click each show the screen once it is whole: no flush shows the
// lower window over the place of the one above it.
TEST_F(ComposerTest, NoFlushShowsALowerWindowWithoutTheOneAboveIt) {
    auto lower = comp.AddWindow(0, 0, 40, 12, "Lower");
    AddProbe(lower, 1, 1, 1)->fill = U'l';
    auto upper = comp.AddWindow(10, 3, 20, 5, "Upper");
    AddProbe(upper, 1, 1, 1)->fill = U'u';
    // Installed only after both windows are complete, since the frames drawn while they were being
    // added would not satisfy the check. The upper window starts at column 10 and is 20 wide, so
    // its contents fill columns 11 to 28 of row 5, which is 18 cells.
    screen.terminal().CheckEveryFlush([](const testsupport::Picture& rows) {
        return rows[3].find("Upper") != std::string::npos &&
               rows[5].substr(11, 18) == std::string(18, 'u');
    });
    const int flushesBefore = screen.terminal().FlushCount();

    RefreshScreen();
    comp.processKey(Key(KeyTab));
    comp.processMouse(Mouse(15, 5, MouseLeft));
    comp.processMouse(Mouse(15, 5, MouseRelease));

    EXPECT_GE(screen.terminal().FlushCount(), flushesBefore + 2);  // the redraw and the key
    EXPECT_EQ(screen.terminal().BadFrames(), 0);
    EXPECT_EQ(screen.terminal().FirstBadFrame(), testsupport::Picture{});
}

// The mouse.

TEST_F(ComposerTest, AModalTopWindowTakesClicksMeantForOthers) {
    auto under = Push(0, 0, 20, 10);
    auto modal = Push(22, 0, 16, 6);
    modal->SetModal(true);

    // The cell lies inside the lower window and outside the modal one, which covers columns 22 to
    // 37. The modal window gets the press and the release all the same, and the click made from
    // them.
    comp.processMouse(Mouse(5, 5, MouseLeft));
    comp.processMouse(Mouse(5, 5, MouseRelease));
    EXPECT_EQ(Stack().back(), modal);
    EXPECT_TRUE(under->events.empty());
    EXPECT_EQ(modal->Of(EventMouse).size(), 2u);
    EXPECT_EQ(modal->Of(EventClick).size(), 1u);
}

TEST_F(ComposerTest, AClickOnAnotherWindowRaisesItAndReachesNothing) {
    auto under = Push(0, 0, 20, 10);
    auto top = Push(22, 0, 16, 6);

    // The press is used up by raising the window. Even the change of activity sends neither window
    // an event here, unlike the lower command, which tells both.
    comp.processMouse(Mouse(5, 5, MouseLeft));
    EXPECT_EQ(Stack(), (ControlList{top, under}));
    EXPECT_TRUE(under->Active());
    EXPECT_FALSE(top->Active());
    EXPECT_TRUE(under->events.empty());
    EXPECT_TRUE(top->events.empty());
}

TEST_F(ComposerTest, AClickOnTheEmptyScreenDeactivatesEveryWindowButKeysStillArrive) {
    auto a = Push(0, 0, 10, 5);
    auto b = Push(12, 0, 10, 5);
    comp.processMouse(Mouse(30, 10, MouseLeft));
    EXPECT_FALSE(a->Active());
    EXPECT_FALSE(b->Active());
    EXPECT_EQ(Stack(), (ControlList{a, b}));

    // Keys go to the topmost window by its place in the stack and not by its active flag, so b
    // still receives this one while inactive.
    comp.processKey(Char(U'x'));
    ASSERT_EQ(b->Of(EventKey).size(), 1u);
    EXPECT_EQ(ProbeOf(1).Of(EventKey).size(), 1u);
}

TEST_F(ComposerTest, AReleaseInThePressColumnOrRowIsAClick) {
    struct Case {
        int releaseX, releaseY;
        std::size_t clicks;
    };
    // The press is at (6, 4). A release at (12, 4) shares its row and one at (6, 7) its column, so
    // both count as clicks; (12, 7) shares neither. The press and release themselves are delivered
    // in all four cases.
    const std::vector<Case> cases = {{6, 4, 1}, {12, 4, 1}, {6, 7, 1}, {12, 7, 0}};
    for (const auto& c : cases) {
        initComposer();
        probes.clear();
        auto w = Push(0, 0, 30, 10);
        comp.processMouse(Mouse(6, 4, MouseLeft));
        comp.processMouse(Mouse(c.releaseX, c.releaseY, MouseRelease));
        EXPECT_EQ(ProbeOf(0).Of(EventClick).size(), c.clicks) << c.releaseX << "," << c.releaseY;
        EXPECT_EQ(ProbeOf(0).Of(EventMouse).size(), 2u);
    }
}

TEST_F(ComposerTest, AGrabbingControlGetsEveryEventAndNothingIsRaised) {
    auto under = Push(0, 0, 20, 10);
    auto top = Push(22, 0, 16, 6);
    auto grabber = probes.back();

    // From here until ReleaseEvents, mouse and key events go straight to this control. Its own
    // window is bypassed too, which is why top records nothing below.
    comp.GrabEvents(grabber);
    comp.processMouse(Mouse(5, 5, MouseLeft));
    comp.processMouse(Mouse(6, 6, MouseRelease));
    comp.processKey(Key(KeyF2));
    EXPECT_EQ(Stack(), (ControlList{under, top}));
    EXPECT_EQ(grabber->Of(EventMouse).size(), 2u);
    EXPECT_EQ(grabber->Keys(), std::vector<KeyCode>{KeyF2});
    EXPECT_TRUE(under->events.empty());
    EXPECT_TRUE(top->events.empty());

    comp.ReleaseEvents();
    comp.processMouse(Mouse(5, 5, MouseLeft));
    EXPECT_EQ(Stack(), (ControlList{top, under}));
}

TEST_F(ComposerTest, DraggingTheTitleMovesButNeverOntoTheLastColumnOrRow) {
    auto w = Push(5, 2, 10, 5);
    // Column 10 is free title space: [_^] takes columns 6 to 9 and [X] columns 12 to 14. A press
    // on one of those would work a button and not start a drag.
    comp.processMouse(Mouse(10, 2, MouseLeft));
    EXPECT_EQ(comp.dragType, DragMove);

    // A move is the pointer's distance from the anchor: from (10, 2) to (12, 3) is +2, +1, which
    // takes the window from (5, 2) to (7, 3). An accepted step makes the pointer's cell the new
    // anchor.
    comp.processMouse(Mouse(12, 3, MouseLeft, ModMotion));
    EXPECT_EQ(w->Pos(), std::make_pair(7, 3));
    ASSERT_EQ(w->Of(EventMove).size(), 1u);
    EXPECT_EQ(w->Of(EventMove)[0].X, 7);

    comp.processMouse(Mouse(34, 3, MouseLeft, ModMotion));
    EXPECT_EQ(w->Pos(), std::make_pair(29, 3));  // right edge at column 38
    // A refused step leaves the anchor at column 34. The next event at column 33 is therefore one
    // column back from it, giving x = 28; had the anchor followed to 35, it would be 27.
    comp.processMouse(Mouse(35, 3, MouseLeft, ModMotion));
    EXPECT_EQ(w->Pos(), std::make_pair(29, 3));  // column 39 is refused
    comp.processMouse(Mouse(33, 3, MouseLeft, ModMotion));
    EXPECT_EQ(w->Pos(), std::make_pair(28, 3));  // measured from the kept anchor

    // From row 3 to row 7 would put the window at y = 7 with its bottom edge on row 11. Dragging
    // stops one row and one column earlier than the keyboard move, which may use the last ones.
    comp.processMouse(Mouse(33, 7, MouseLeft, ModMotion));
    EXPECT_EQ(w->Pos(), std::make_pair(28, 3));  // bottom edge on the last row: refused
    comp.processMouse(Mouse(33, 6, MouseLeft, ModMotion));
    EXPECT_EQ(w->Pos(), std::make_pair(28, 6));

    comp.processMouse(Mouse(33, 6, MouseRelease));
    EXPECT_EQ(comp.dragType, DragNone);
    EXPECT_TRUE(ProbeOf(0).events.empty());  // the drag never reached the contents
}

TEST_F(ComposerTest, DraggingBordersResizesAndTheMinimumStillHolds) {
    auto w = Push(5, 2, 10, 5);
    comp.processMouse(Mouse(14, 6, MouseLeft));  // bottom-right corner
    EXPECT_EQ(comp.dragType, DragResizeBottomRight);
    // The pointer goes 3 right and 2 down from the corner, so 10 by 5 becomes 13 by 7. The
    // top-left corner stays put, hence one resize event and no move event.
    comp.processMouse(Mouse(17, 8, MouseLeft, ModMotion));
    EXPECT_EQ(w->Size(), std::make_pair(13, 7));
    EXPECT_EQ(w->Pos(), std::make_pair(5, 2));
    EXPECT_EQ(w->Of(EventResize).size(), 1u);
    EXPECT_TRUE(w->Of(EventMove).empty());
    EXPECT_EQ(ProbeOf(0).Size(), std::make_pair(11, 5));
    comp.processMouse(Mouse(17, 8, MouseRelease));

    comp.processMouse(Mouse(5, 4, MouseLeft));  // left edge
    EXPECT_EQ(comp.dragType, DragResizeLeft);
    // Dragging the left edge changes position and width together. The width stops at its minimum
    // while x still follows the pointer, so the right edge shifts from column 17 to 18.
    comp.processMouse(Mouse(9, 4, MouseLeft, ModMotion));
    // 13 - 4 = 9 is below the minimum width 10: the window moves without shrinking.
    EXPECT_EQ(w->Pos(), std::make_pair(9, 2));
    EXPECT_EQ(w->Size(), std::make_pair(10, 7));
    comp.processMouse(Mouse(9, 4, MouseRelease));

    w->SetSizable(false);
    comp.processMouse(Mouse(9, 8, MouseLeft));  // the bottom-left corner is inside now
    EXPECT_EQ(comp.dragType, DragNone);
}

TEST_F(ComposerTest, TitleButtonsCloseLowerAndMaximise) {
    auto bottom = Push(0, 0, 20, 10);
    auto top = Push(10, 2, 20, 6);
    std::vector<std::int64_t> seen;
    top->OnClose([&](const Event& ev) {
        seen.push_back(ev.X);
        return true;
    });

    comp.processMouse(Mouse(13, 2, MouseLeft));  // maximise: [_^] starts at column 11
    EXPECT_TRUE(top->Maximized());
    // Maximised, the window starts at (0, 0), so the cell three columns from its left edge moves
    // from (13, 2) to (3, 0).
    comp.processMouse(Mouse(3, 0, MouseLeft));  // the same cell of the maximised window
    EXPECT_FALSE(top->Maximized());
    EXPECT_EQ(top->Pos(), std::make_pair(10, 2));

    comp.processMouse(Mouse(12, 2, MouseLeft));  // send to bottom
    EXPECT_EQ(Stack(), (ControlList{top, bottom}));

    // Needed before the close button can work: a press on a window that is not on top would only
    // raise it.
    comp.activateWindow(top);
    // The [X] takes the last three columns of the window, 27 to 29. The button follows the same
    // protocol as the keyboard command: the question first, then the notice.
    comp.processMouse(Mouse(28, 2, MouseLeft));  // close
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 0}));
    EXPECT_EQ(Stack(), ControlList{bottom});
    EXPECT_EQ(comp.dragType, DragNone);
}

}  // namespace
}  // namespace panekit
