// Windows driven through the real main loop: typed keys and mouse events from the
// in-memory terminal, posted events, dialog-like windows opened and closed from other
// tasks, and a terminal resize with maximised windows.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "panekit/core/composer.h"
#include "panekit/core/mainloop.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "support/probe_control.h"
#include "support/screen.h"

namespace panekit {
namespace {

using testsupport::AddProbe;
using testsupport::ProbeControl;
using testsupport::WaitUntil;

// A modal question window built the way the toolkit's dialogs are built: added from
// any task, filled in under the update lock, answering close requests through its close
// hook, and holding its window only weakly (the composer owns it).
class DialogLike {
  public:
    std::atomic<int> result{DialogAlive};
    std::atomic<int> onCloseCalls{0};

    // Runs on a task of its own, as the installer's run task opens its message boxes.
    void Open() {
        std::thread([this] {
            auto window = comp.AddWindow(20, 8, 40, 6, "Question");
            ScopedUpdate update(comp);
            window->SetModal(true);
            button = AddProbe(window, 9, 1);
            button->handler = [this](const Event& ev) {
                if (ev.Type == EventMouse && ev.Key == MouseRelease) Choose(DialogButton1);
                return true;
            };
            window->OnClose([this](const Event& ev) { return onWindowClose(ev); });
            view = window;
        }).join();
    }

    // The X of every close event the window received.
    std::vector<std::int64_t> CloseNotices() {
        std::lock_guard lock(mutex);
        return notices;
    }

    std::shared_ptr<ProbeControl> button;

  private:
    // The button's click: answer, then remove the window that is delivering the event.
    void Choose(int k) {
        result = k;
        if (auto window = view.lock()) comp.DestroyWindow(window);
        ++onCloseCalls;
    }

    bool onWindowClose(const Event& ev) {
        {
            std::lock_guard lock(mutex);
            notices.push_back(ev.X);
        }
        if (result != DialogAlive) return true;
        result = DialogClosed;
        if (ev.X != 1) {
            if (auto window = view.lock()) comp.DestroyWindow(window);
        }
        ++onCloseCalls;
        return true;
    }

    std::weak_ptr<Window> view;
    std::mutex mutex;
    std::vector<std::int64_t> notices;
};

class ComposerLoopTest : public ::testing::Test {
  protected:
    ComposerLoopTest() : screen(80, 24) {
        initComposer();
        initMainLoop();
    }

    ~ComposerLoopTest() override {
        if (loopThread.joinable()) {
            if (!ended) Stop();
            loopThread.join();
        }
        // The loop has ended: its poller may now read an endless end of input.
        screen.terminal().CloseInput();
        initComposer();
        initMainLoop();
    }

    term::MemoryTerminal& terminal() { return screen.terminal(); }

    void StartLoop() {
        loopThread = std::thread([this] {
            MainLoop(nullptr);
            ended = true;
        });
    }

    // Waits for the loop to end and joins it; false when it did not end in time.
    bool LoopEnds() {
        if (!WaitUntil([this] { return ended.load(); })) return false;
        loopThread.join();
        return true;
    }

    void TypeQuit() {
        terminal().PushKey(KeyCtrlQ);
        terminal().PushKey(KeyCtrlQ);
    }

    void Click(int x, int y) {
        terminal().PushMouse(x, y, MouseLeft);
        terminal().PushMouse(x, y, MouseRelease);
    }

    static std::size_t StackSize() { return comp.getWindowList().size(); }

    // The installer-like main window: the whole screen, one probe filling it.
    std::shared_ptr<ProbeControl> OpenMainWindow() {
        mainWindow = comp.AddWindow(0, 0, 80, 24, "Main");
        return AddProbe(mainWindow, 1, 1, 1);
    }

    testsupport::TestScreen screen;
    WindowPtr mainWindow;
    std::atomic<bool> ended{false};
    std::thread loopThread;
};

TEST_F(ComposerLoopTest, CtrlQTwiceEndsTheLoopWithoutAnyWindow) {
    StartLoop();
    TypeQuit();
    EXPECT_TRUE(LoopEnds());
}

TEST_F(ComposerLoopTest, CtrlQTwiceEndsTheLoopAndTheWindowSeesNeitherKey) {
    auto contents = OpenMainWindow();
    StartLoop();
    terminal().PushChar(U'a');
    TypeQuit();
    ASSERT_TRUE(LoopEnds());
    EXPECT_EQ(contents->Keys(), std::vector<KeyCode>{0});
}

TEST_F(ComposerLoopTest, DialogsClosedByThePostedCommandAndByTheShortcut) {
    auto contents = OpenMainWindow();
    StartLoop();

    DialogLike posted;
    posted.Open();
    ASSERT_EQ(StackSize(), 2u);
    PutEvent(BareEvent(EventCloseWindow));
    ASSERT_TRUE(WaitUntil([] { return StackSize() == 1; }));

    DialogLike typed;
    typed.Open();
    ASSERT_EQ(StackSize(), 2u);
    terminal().PushKey(KeyCtrlW);
    terminal().PushKey(KeyCtrlC);
    terminal().PushKey(KeyEsc);  // the close command stays pending until Esc
    TypeQuit();
    ASSERT_TRUE(LoopEnds());

    for (DialogLike* d : {&posted, &typed}) {
        EXPECT_EQ(d->result.load(), DialogClosed);
        EXPECT_EQ(d->onCloseCalls.load(), 1);
        EXPECT_EQ(d->CloseNotices(), (std::vector<std::int64_t>{1, 0}));
    }
    EXPECT_EQ(comp.getWindowList(), ControlList{mainWindow});
    EXPECT_TRUE(mainWindow->Active());
    // The Ctrl+C of the shortcut reached the dialog, never the window beneath.
    EXPECT_TRUE(contents->Of(EventKey).empty());
}

TEST_F(ComposerLoopTest, AButtonThatRemovesItsOwnWindowLeavesNoClickBehind) {
    auto contents = OpenMainWindow();
    StartLoop();

    DialogLike dialog;
    dialog.Open();
    Click(23, 10);  // on the dialog's button, above the main window's contents
    TypeQuit();
    ASSERT_TRUE(LoopEnds());

    EXPECT_EQ(dialog.result.load(), DialogButton1);
    EXPECT_EQ(dialog.onCloseCalls.load(), 1);
    EXPECT_EQ(dialog.CloseNotices(), std::vector<std::int64_t>{0});
    EXPECT_EQ(dialog.button->Of(EventMouse).size(), 2u);
    EXPECT_EQ(comp.getWindowList(), ControlList{mainWindow});
    EXPECT_TRUE(contents->Of(EventMouse).empty());
    EXPECT_TRUE(contents->Of(EventClick).empty());
}

TEST_F(ComposerLoopTest, AModalDialogTakesTheClicksMeantForTheWindowBeneath) {
    auto contents = OpenMainWindow();
    StartLoop();

    DialogLike dialog;
    dialog.Open();
    Click(5, 20);  // the main window only
    terminal().PushKey(KeyEnter);
    TypeQuit();
    ASSERT_TRUE(LoopEnds());

    EXPECT_EQ(StackSize(), 2u);
    EXPECT_EQ(dialog.result.load(), DialogAlive);
    EXPECT_TRUE(contents->events.empty());
}

TEST_F(ComposerLoopTest, DialogsComeAndGoFromAnotherTaskWhileTheLoopDraws) {
    OpenMainWindow();
    StartLoop();

    std::thread installerTask([] {
        for (int i = 0; i < 30; ++i) {
            auto window = comp.AddWindow(10 + i % 5, 5, 30, 6, "Working");
            {
                ScopedUpdate update(comp);
                window->SetModal(true);
                AddProbe(window, 5, 1, 1)->fill = U'*';
            }
            PutEvent(BareEvent(EventRedraw));
            comp.DestroyWindow(window);
        }
    });
    installerTask.join();
    TypeQuit();
    ASSERT_TRUE(LoopEnds());

    EXPECT_EQ(comp.getWindowList(), ControlList{mainWindow});
    EXPECT_TRUE(mainWindow->Active());
    // The last refresh shows the main window alone.
    for (const auto& row : terminal().Rows(term::MemoryTerminal::Buffer::Shown)) {
        EXPECT_EQ(row.find('*'), std::string::npos) << row;
    }
}

// While the loop redraws back to back, another task adds and removes dialogs, which draws
// and flushes on that task. Every flush must show a whole frame: the main window's title
// is on every one, never a screen that the other task had just cleared.
TEST_F(ComposerLoopTest, EveryFlushShowsAWholeFrameWhileAnotherTaskAddsWindows) {
    OpenMainWindow()->fill = U'm';
    const auto wholeFrame = [](const testsupport::Picture& rows) {
        return rows[0].find("Main") != std::string::npos && rows[22].find('m') != std::string::npos;
    };
    StartLoop();
    // The main window was drawn before its contents were added: the frames are whole from
    // the loop's first redraw on.
    ASSERT_TRUE(WaitUntil([&] { return wholeFrame(terminal().Rows(term::MemoryTerminal::Buffer::Shown)); }));
    terminal().CheckEveryFlush(wholeFrame);

    std::atomic<bool> adding{true};
    std::thread redrawer([&] {
        while (adding) _putEvent(BareEvent(EventRedraw));
    });
    std::thread installerTask([] {
        for (int i = 0; i < 200; ++i) {
            // Built before it goes on the stack, so the task needs no lock for it.
            auto window = comp.AddWindow(10 + i % 5, 5, 30, 6, "Working",
                                         [](const WindowPtr& built) { AddProbe(built, 5, 1, 1); });
            comp.DestroyWindow(window);
        }
    });
    installerTask.join();
    adding = false;
    redrawer.join();
    TypeQuit();
    ASSERT_TRUE(LoopEnds());

    EXPECT_EQ(terminal().BadFrames(), 0);
    EXPECT_EQ(terminal().FirstBadFrame(), testsupport::Picture{});
}

TEST_F(ComposerLoopTest, ATerminalResizeGivesMaximisedWindowsTheNewSize) {
    auto normal = comp.AddWindow(2, 2, 30, 10, "Normal");
    auto maxed = comp.AddWindow(5, 5, 20, 8, "Maxed");
    auto maxedContents = AddProbe(maxed, 1, 1, 1);
    auto huge = comp.AddWindow(0, 0, 90, 5, "Huge");
    maxed->SetMaximized(true);
    huge->SetMaximized(true);

    std::vector<std::pair<std::int64_t, std::int64_t>> seenNormal, seenMaxed;
    normal->OnScreenResize([&](const Event& ev) { seenNormal.push_back({ev.Width, ev.Height}); });
    maxed->OnScreenResize([&](const Event& ev) { seenMaxed.push_back({ev.Width, ev.Height}); });

    StartLoop();
    terminal().Resize(60, 20);
    TypeQuit();
    ASSERT_TRUE(LoopEnds());

    EXPECT_EQ(canvas.ScreenSize(), std::make_pair(60, 20));
    EXPECT_EQ(maxed->Size(), std::make_pair(60, 20));
    EXPECT_EQ(maxed->Pos(), std::make_pair(0, 0));
    EXPECT_EQ(maxedContents->Size(), std::make_pair(58, 18));
    EXPECT_EQ(huge->Size(), std::make_pair(90, 20));  // never below its minimum width
    EXPECT_EQ(normal->Size(), std::make_pair(30, 10));
    EXPECT_EQ(normal->Pos(), std::make_pair(2, 2));
    using Sizes = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(seenNormal, (Sizes{{60, 20}}));
    EXPECT_EQ(seenMaxed, (Sizes{{60, 20}}));

    maxed->SetMaximized(false);  // restoring still returns to the saved geometry
    EXPECT_EQ(maxed->Pos(), std::make_pair(5, 5));
    EXPECT_EQ(maxed->Size(), std::make_pair(20, 8));
}

}  // namespace
}  // namespace panekit
