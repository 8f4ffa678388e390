// The main loop on the memory terminal: posted and typed events, quitting, the pause
// flag, terminal resizes and the routing of layout requests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panekit/core/base_control.h"
#include "panekit/core/composer.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/draw/canvas.h"
#include "panekit/term/memory_terminal.h"
#include "support/screen.h"
#include "support/window_stack.h"

namespace {

using namespace panekit;
using term::MemoryTerminal;
using namespace std::chrono_literals;

// Upper bound for each wait on the loop's thread. A wait returns as soon as its condition holds,
// so the full ten seconds pass only when something has gone wrong.
constexpr auto kDeadline = 10s;

// Outlives every test: the input poller of a finished loop keeps its address.
std::atomic<bool> pauseFlag{false};

// A top-level window that records, thread-safely, what the main loop does to it.
class RecordingWindow : public BaseControl, public ScreenResizeHooks {
  public:
    // Pairs an event with the state of the pause flag while it was being handled, so a test can
    // judge afterwards whether a key got through during a pause.
    struct Delivery {
        Event ev;
        bool pausedAtDelivery;
    };

    // Both settings are atomic because the test thread writes them while a running loop may read
    // them from its own thread.
    std::atomic<bool> maximized{false};
    std::atomic<bool> visible{true};

    bool ProcessEvent(const Event& ev) override {
        record([&] { deliveries.push_back({ev, pauseFlag.load()}); });
        return true;
    }
    void Draw() override {
        ScopedUpdate update;
        record([&] { ++draws; });
    }
    bool Visible() override { return visible; }
    void ResizeChildren() override {
        record([&] { calls.push_back("ResizeChildren"); });
    }
    void PlaceChildren() override {
        record([&] { calls.push_back("PlaceChildren"); });
    }

    bool Maximized() override { return maximized; }
    void SetBaseSize(int w, int h) override {
        // The size goes into the text, as in "SetBaseSize 25x9", so comparing one list checks the
        // arguments as well as the order of the calls.
        record(
            [&] { calls.push_back("SetBaseSize " + std::to_string(w) + "x" + std::to_string(h)); });
    }
    void CallScreenResizeHandler(const Event& ev) override {
        record([&] {
            calls.push_back("ScreenResize " + std::to_string(ev.Width) + "x" +
                            std::to_string(ev.Height));
        });
    }

    // Counts from the window's creation, since nothing clears the deliveries: a test that has
    // waited for 1 asks for 2 next. Events that arrived before the call count too, because the
    // condition is tested before sleeping. Returns false once the deadline has passed.
    bool WaitForDeliveries(std::size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kDeadline, [&] { return deliveries.size() >= n; });
    }
    // Matching by prefix lets a test wait for "ScreenResize" without naming the size that follows
    // it.
    bool WaitForCall(const std::string& prefix) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kDeadline, [&] {
            return std::any_of(calls.begin(), calls.end(),
                               [&](const std::string& c) { return c.starts_with(prefix); });
        });
    }
    // Returns a copy made under the lock, so a test can go through it while the loop is still
    // adding events.
    std::vector<Delivery> Deliveries() {
        std::lock_guard lock(mutex);
        return deliveries;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
    int Draws() {
        std::lock_guard lock(mutex);
        return draws;
    }
    void ClearCalls() {
        std::lock_guard lock(mutex);
        calls.clear();
    }

  private:
    // Runs f under the mutex and wakes the waiters after releasing it, so that they can take the
    // lock at once. The mutex is not recursive: f must not call a method of this window that locks
    // it again.
    template <typename F>
    void record(F f) {
        {
            std::lock_guard lock(mutex);
            f();
        }
        changed.notify_all();
    }

    // Guards the deliveries, the calls and the draw count, which the loop's thread writes and the
    // test thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Delivery> deliveries;
    std::vector<std::string> calls;
    int draws = 0;
};

// Builds a character key: the character goes in Ch, and the rest stays as BareEvent set it.
Event KeyEvent(std::int32_t ch) {
    Event ev = BareEvent(EventKey);
    ev.Ch = ch;
    return ev;
}

// Starts the library with one recording window but no loop. A test either calls StartLoop and
// talks to the loop's thread, or calls ProcessEvent itself and sees the effects at once on its own
// thread.
class MainLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The flag is shared by the whole program, so a test that ended early during a pause would
        // otherwise hand it on raised.
        pauseFlag = false;
        StartLibrary();
        window = std::make_shared<RecordingWindow>();
        testsupport::PushWindow(window);
    }

    void TearDown() override {
        // The future is valid only if a loop was started and its end has not been collected. This
        // also stops the loop of a test that left early on a failed assertion.
        if (running.valid()) {
            Stop();
            EXPECT_TRUE(LoopEnded());
        }
        // Lets this run's poller out of its poll, so no later test's input reaches it.
        terminal->CloseInput();
        initComposer();
    }

    void StartLibrary() {
        // The terminal has to be installed before InitLibrary, whose result depends on whether
        // that terminal can be initialized.
        terminal = std::make_shared<MemoryTerminal>(20, 6);
        term::InstallTerminal(terminal);
        ASSERT_TRUE(InitLibrary());
    }

    void StartLoop() {
        // The launch policy forces a thread of its own. A future from std::async blocks in its
        // destructor until the task is done, so the loop must be stopped before this one is
        // replaced or destroyed.
        running = std::async(std::launch::async, [] { MainLoop(&pauseFlag); });
    }

    // Collects the end of the loop, rethrowing anything MainLoop threw. After a true result the
    // future is no longer valid, so call this again only after another StartLoop; after false it
    // can be tried again.
    bool LoopEnded() {
        if (running.wait_for(kDeadline) != std::future_status::ready) return false;
        running.get();
        return true;
    }

    std::shared_ptr<MemoryTerminal> terminal;
    std::shared_ptr<RecordingWindow> window;
    std::future<void> running;
};

TEST_F(MainLoopTest, PostedAndTypedEventsReachTheTopWindowAndQuitEndsTheLoop) {
    StartLoop();
    PutEvent(KeyEvent('p'));
    // Fixes the order of the two keys: one is posted directly and the other comes through the
    // terminal's poller, so without this wait either could arrive first.
    ASSERT_TRUE(window->WaitForDeliveries(1));
    terminal->PushChar(U't');
    ASSERT_TRUE(window->WaitForDeliveries(2));

    Stop();
    ASSERT_TRUE(LoopEnded());
    const auto got = window->Deliveries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ev.Type, EventKey);
    EXPECT_EQ(got[0].ev.Ch, 'p');
    EXPECT_EQ(got[1].ev.Type, EventKey);
    EXPECT_EQ(got[1].ev.Key, 0);
    EXPECT_EQ(got[1].ev.Ch, 't');
    EXPECT_GT(window->Draws(), 0);  // the loop redraws before every wait
}

TEST_F(MainLoopTest, RedrawDrawsEveryVisibleWindowAndFlushesOnce) {
    auto hidden = std::make_shared<RecordingWindow>();
    hidden->visible = false;
    testsupport::PushWindow(hidden);
    // Read after both windows are in place, so that flushes caused by the setup are not counted.
    const int flushesBefore = terminal->FlushCount();

    ProcessEvent(BareEvent(EventRedraw));
    EXPECT_EQ(window->Draws(), 1);
    EXPECT_EQ(hidden->Draws(), 0);
    // One flush, once every window is drawn.
    EXPECT_EQ(terminal->FlushCount(), flushesBefore + 1);
}

TEST_F(MainLoopTest, StopTwiceEndsThisLoopOnlyOnce) {
    StartLoop();
    Stop();
    Stop();
    ASSERT_TRUE(LoopEnded());

    // The second quit request is never taken; a later loop is not ended by it.
    terminal->CloseInput();
    StartLibrary();
    testsupport::PushWindow(window);
    StartLoop();
    PutEvent(KeyEvent('k'));
    // The window got nothing from the first loop, so one delivery is enough to show that the
    // second loop handled the key.
    ASSERT_TRUE(window->WaitForDeliveries(1));
    // A zero wait only asks for the current state: timeout means that the loop is still running.
    EXPECT_EQ(running.wait_for(0s), std::future_status::timeout);
}

TEST_F(MainLoopTest, PauseHoldsATypedKeyUntilTheFlagFalls) {
    StartLoop();
    // Two refreshes of one window (one flush each) before the loop's first wait, and
    // the poller waiting in its poll.
    ASSERT_TRUE(terminal->WaitForFlushCount(2));
    ASSERT_TRUE(terminal->WaitUntilInputConsumed());

    pauseFlag = true;
    // The loop was already waiting when the flag rose: one more event is still handled.
    PutEvent(KeyEvent('a'));
    ASSERT_TRUE(window->WaitForDeliveries(1));

    // The poll under way takes the first key and holds it; no new poll starts.
    terminal->PushChar(U'b');
    terminal->PushChar(U'c');
    // Two keys were pushed and one is still queued, so 'b' has left the terminal while 'c' waits
    // for the next poll.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return terminal->PendingEvents() == 1; }));

    pauseFlag = false;
    // Three deliveries in all: 'a' from during the pause, then the two typed keys, which therefore
    // stand at positions 1 and 2.
    ASSERT_TRUE(window->WaitForDeliveries(3));
    const auto got = window->Deliveries();
    EXPECT_EQ(got[1].ev.Ch, 'b');
    EXPECT_FALSE(got[1].pausedAtDelivery);
    EXPECT_EQ(got[2].ev.Ch, 'c');
    EXPECT_FALSE(got[2].pausedAtDelivery);
}

TEST_F(MainLoopTest, TerminalResizeReachesTheCanvasAndTheWindows) {
    window->maximized = true;
    // The minimum is wider than the coming terminal but not taller: width max(22, 25) = 25, height
    // max(9, 2) = 9. The resize handler still gets the plain 22x9.
    window->SetConstraints(25, 2);
    StartLoop();
    terminal->Resize(22, 9);
    // The handler is the last of the four expected calls, so once it is recorded the others are
    // too. The loop is then ended before the canvas is read from this thread.
    ASSERT_TRUE(window->WaitForCall("ScreenResize"));
    Stop();
    ASSERT_TRUE(LoopEnded());

    EXPECT_EQ(canvas.ScreenSize(), std::make_pair(22, 9));
    // A maximized window takes the new size, but never less than its minimum size.
    EXPECT_EQ(window->Calls(), (std::vector<std::string>{"SetBaseSize 25x9", "ResizeChildren",
                                                         "PlaceChildren", "ScreenResize 22x9"}));
}

TEST_F(MainLoopTest, ResizeLeavesAWindowThatIsNotMaximizedToItsHandler) {
    Event resize = BareEvent(EventResize);
    resize.Width = 30;
    resize.Height = 8;
    ProcessEvent(resize);
    EXPECT_EQ(window->Calls(), (std::vector<std::string>{"ScreenResize 30x8"}));
}

TEST_F(MainLoopTest, LayoutRequestActsOnlyOnAWindowOfTheStack) {
    auto child = std::make_shared<RecordingWindow>();
    child->SetParent(window);
    window->AddChild(child);
    // Drops whatever was recorded while the windows were being linked, so the comparisons below
    // see only the layout requests.
    window->ClearCalls();
    child->ClearCalls();

    Event layout = BareEvent(EventLayout);
    // The child belongs to the window's tree but was never pushed on the stack, so its request is
    // ignored, just like one without a target.
    layout.Target = child.get();
    ProcessEvent(layout);
    layout.Target = nullptr;
    ProcessEvent(layout);
    EXPECT_TRUE(window->Calls().empty());
    EXPECT_TRUE(child->Calls().empty());

    layout.Target = window.get();
    ProcessEvent(layout);
    EXPECT_EQ(window->Calls(), (std::vector<std::string>{"ResizeChildren", "PlaceChildren"}));
}

TEST_F(MainLoopTest, EventsWithoutARouteAreDropped) {
    // The window is on top of the stack and records what it is given, so empty lists show that
    // nothing was passed on. EventQuit is in the list too: handed straight to ProcessEvent, it
    // does not reach the window.
    for (EventType type : {EventError, EventInterrupt, EventRaw, EventNone, EventActivate,
                           EventClose, EventMove, EventClick, EventQuit}) {
        ProcessEvent(BareEvent(type));
    }
    EXPECT_TRUE(window->Deliveries().empty());
    EXPECT_TRUE(window->Calls().empty());
}

TEST(MainLoopStart, FailingTerminalStillLeavesAnEmptyComposer) {
    auto terminal = std::make_shared<MemoryTerminal>(10, 3);
    terminal->FailInit("no terminal (test)");
    term::InstallTerminal(terminal);
    EXPECT_FALSE(InitLibrary());
    EXPECT_EQ(InitError(), "no terminal (test)");
    EXPECT_TRUE(WindowManager().getWindowList().empty());
    EXPECT_EQ(WindowManager().topWindow(), nullptr);
    EXPECT_EQ(WindowManager().lastKey, KeyEsc);
    EXPECT_EQ(WindowManager().windowBorder, BorderAuto);
}

// Says on standard error when it is given back, so that the order can be seen.
class AnnouncingTerminal : public MemoryTerminal {
  public:
    using MemoryTerminal::MemoryTerminal;
    // Announces only after the base class has closed, and writes straight to the descriptor, so no
    // stdio buffer can delay the line past the error message that must follow it.
    void Close() override {
        MemoryTerminal::Close();
        static const char line[] = "terminal given back\n";
        ssize_t ignored = write(STDERR_FILENO, line, sizeof line - 1);
        (void)ignored;
    }
};

TEST(MainLoopDeathTest, TerminalErrorEndsTheProgramAfterGivingTheTerminalBack) {
    // In this style the child process starts the test binary afresh instead of continuing from a
    // fork, which matters in a program where earlier tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto terminal = std::make_shared<AnnouncingTerminal>(10, 3);
            term::InstallTerminal(terminal);
            InitLibrary();
            terminal->PushError("input/output error");
            MainLoop(nullptr);
        },
        ::testing::ExitedWithCode(1), "terminal given back\nterminal error: input/output error\n$");
}

}  // namespace
