/*
 * Checks a check box control from three sides: its size and state rules, its reaction to keys and
 * clicks, and the cells it draws. The first tests need no screen and read the state back directly.
 * The callback tests collect reports in a shared, locked record and poll it, because the callback
 * runs on other threads. The drawing tests create an in-memory screen first, draw the box into it
 * and compare rows of text and of colour letters.
 */
#include "panekit/controls/checkbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "panekit/draw/theme.h"
#include "support/screen.h"

namespace {

using namespace panekit;
using testsupport::TestScreen;
using testsupport::WaitUntil;

Event SpaceKey() {
    Event ev;
    ev.Type = EventKey;
    ev.Key = KeySpace;
    return ev;
}

// What the change callback saw, shared with the callback's own task.
struct Changes {
    // Guards both vectors, since callbacks append from their own threads while the test polls.
    std::mutex mutex;
    std::vector<std::int64_t> values;
    std::vector<std::thread::id> threads;

    std::size_t Count() {
        std::lock_guard lock(mutex);
        return values.size();
    }
    std::vector<std::int64_t> Values() {
        std::lock_guard lock(mutex);
        return values;
    }
};

std::shared_ptr<Changes> Record(CheckBox& box) {
    auto changes = std::make_shared<Changes>();
    // The callback holds its own reference to the record, so a late call still has valid memory
    // after the test's pointer is gone.
    box.OnChange([changes](std::int64_t value) {
        std::lock_guard lock(changes->mutex);
        changes->values.push_back(value);
        changes->threads.push_back(std::this_thread::get_id());
    });
    return changes;
}

TEST(CheckBoxTest, CreateAndSetSize) {
    auto box = CreateCheckBox(nullptr, AutoSize, "Register", Fixed);
    // The automatic width is the caption's 8 characters plus 4 columns for the box and the blank
    // after it.
    EXPECT_EQ(box->Size(), std::make_pair(12, 1));
    EXPECT_EQ(box->Constraints(), std::make_pair(12, 1));
    EXPECT_EQ(box->State(), CheckUnchecked);
    EXPECT_TRUE(box->TabStop());
    EXPECT_EQ(box->Title(), "Register");
    // The caption's length is counted in characters, not bytes: 2 + 4 = 6, although the text takes
    // six bytes in UTF-8.
    EXPECT_EQ(CreateCheckBox(nullptr, AutoSize, "中文", Fixed)->Size(), std::make_pair(6, 1));

    box->SetSize(2000, 1);  // too wide: ignored
    EXPECT_EQ(box->Size(), std::make_pair(12, 1));
    box->SetSize(11, 1);  // below the minimum: ignored
    EXPECT_EQ(box->Size(), std::make_pair(12, 1));
    box->SetSize(KeepValue, 5);
    EXPECT_EQ(box->Size(), std::make_pair(12, 1));
    box->SetSize(30, 300);  // too high: the whole call is ignored
    EXPECT_EQ(box->Size(), std::make_pair(12, 1));
    // An acceptable call changes the width only; the height stays 1 although 3 was asked for.
    box->SetSize(30, 3);
    EXPECT_EQ(box->Size(), std::make_pair(30, 1));
}

TEST(CheckBoxTest, SetStateClamps) {
    struct Case {
        bool threeState;
        std::int64_t value;
        std::int64_t stored;
    };
    // The lower bound is 0 in both modes; the upper bound is 1 with two states and 2 with three.
    const std::vector<Case> cases = {
        {false, -3, 0}, {false, 1, 1}, {false, 2, 1}, {false, 5, 1},
        {true, -1, 0},  {true, 2, 2},  {true, 7, 2},
    };
    for (const auto& c : cases) {
        auto box = CreateCheckBox(nullptr, 10, "x", Fixed);
        // The mode is set before the state because it decides the upper limit: 2 is stored as 2
        // here, but as 1 in a two-state box.
        box->SetAllow3State(c.threeState);
        box->SetState(c.value);
        EXPECT_EQ(box->State(), c.stored) << c.value << (c.threeState ? " 3-state" : "");
    }
}

TEST(CheckBoxTest, SpaceAndClickCycleTheStates) {
    Event click = BareEvent(EventClick);
    auto box = CreateCheckBox(nullptr, 10, "x", Fixed);
    std::vector<std::int64_t> seen;
    for (int i = 0; i < 3; ++i) {
        // The middle step is a click and the outer ones are key presses, so the result 1, 0, 1
        // shows that both inputs advance the same cycle.
        EXPECT_TRUE(box->ProcessEvent(i == 1 ? click : SpaceKey()));
        seen.push_back(box->State());
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 0, 1}));

    auto triple = CreateCheckBox(nullptr, 10, "x", Fixed);
    triple->SetAllow3State(true);
    seen.clear();
    // Four presses are one more than a full cycle, so the last one shows the wrap: 0 to 1, 2, 0
    // and then 1 again.
    for (int i = 0; i < 4; ++i) {
        triple->ProcessEvent(SpaceKey());
        seen.push_back(triple->State());
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 0, 1}));
}

TEST(CheckBoxTest, WhenEventsAreRefused) {
    auto box = CreateCheckBox(nullptr, 10, "x", Fixed);
    Event other;
    other.Type = EventKey;
    other.Key = KeyEnter;
    EXPECT_FALSE(box->ProcessEvent(other));
    Event press;
    press.Type = EventMouse;
    press.Key = MouseLeft;
    EXPECT_FALSE(box->ProcessEvent(press));  // only the click after the release toggles

    box->SetActive(false);
    EXPECT_FALSE(box->ProcessEvent(SpaceKey()));
    EXPECT_TRUE(box->ProcessEvent(BareEvent(EventClick)));  // the click still counts
    // Only the click got through, taking the state from 0 to 1; had the refused key toggled as
    // well, it would be back at 0.
    EXPECT_EQ(box->State(), CheckChecked);

    box->SetActive(true);
    // Disabling refuses both inputs, whereas inactivity refuses only the key, so the state stays
    // as the earlier click left it.
    box->SetEnabled(false);
    EXPECT_FALSE(box->ProcessEvent(SpaceKey()));
    EXPECT_FALSE(box->ProcessEvent(BareEvent(EventClick)));
    EXPECT_EQ(box->State(), CheckChecked);
}

TEST(CheckBoxTest, ChangeCallbackRunsOnItsOwnTask) {
    auto box = CreateCheckBox(nullptr, 10, "x", Fixed);
    auto changes = Record(*box);

    box->ProcessEvent(SpaceKey());
    // The callback may run after ProcessEvent has returned, so the count is polled rather than
    // read once.
    ASSERT_TRUE(WaitUntil([&] { return changes->Count() == 1; }));
    box->SetState(CheckChecked);  // unchanged: no callback
    // A requested 5 differs from the current 1 before clamping, and that is enough for a report.
    // The value reported is the clamped one, which is why 1 appears twice in the list below.
    box->SetState(5);             // clamps to the same 1, yet reports it
    ASSERT_TRUE(WaitUntil([&] { return changes->Count() == 2; }));
    box->SetState(CheckUnchecked);
    ASSERT_TRUE(WaitUntil([&] { return changes->Count() == 3; }));

    auto values = changes->Values();
    std::sort(values.begin(), values.end());  // separate tasks: no promised order
    EXPECT_EQ(values, (std::vector<std::int64_t>{0, 1, 1}));
    // Locked only after Values() has returned, because that method takes the same non-recursive
    // mutex.
    std::lock_guard lock(changes->mutex);
    for (auto id : changes->threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(CheckBoxTest, StateChangesWhileDrawing) {
    TestScreen screen(20, 1);
    auto box = CreateCheckBox(nullptr, 20, "Register service", Fixed);
    auto changes = Record(*box);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The box starts at 0, so the first call (i = 0) changes nothing. The other 49 calls each
        // flip the state, which gives the 49 reports awaited below, and the last one (i = 49)
        // leaves the box checked.
        for (int i = 0; i < 50; ++i) box->SetState(i % 2);
        done = true;
    });
    while (!done) box->Draw();
    writer.join();
    ASSERT_TRUE(WaitUntil([&] { return changes->Count() == 49; }));
    // The last draw of the loop may have run before the final SetState, so the box is drawn once
    // more with the writer finished. The row fills the width exactly: 4 + 16 = 20.
    box->Draw();
    EXPECT_ROWS(screen.Rows(), {"[X] Register service"});
}

// Puts boxes at column 1 of a 14-column screen, so a box 12 wide leaves one untouched column on
// either side, where drawing outside its bounds would show. Boxes start inactive, so tests see the
// inactive colours unless they activate the box.
class CheckBoxScreenTest : public ::testing::Test {
  protected:
    CheckBoxPtr Box(int width, const std::string& title) {
        auto box = CreateCheckBox(nullptr, width, title, Fixed);
        box->SetPos(1, 0);
        box->SetActive(false);
        return box;
    }
    TestScreen screen{14, 1};
};

TEST_F(CheckBoxScreenTest, BoxMarksAndCaption) {
    auto box = Box(12, "Register");
    box->Draw();
    EXPECT_ROWS(screen.Rows(), {" [ ] Register "});
    box->SetState(CheckChecked);
    box->Draw();
    EXPECT_ROWS(screen.Rows(), {" [X] Register "});
    // Needed before CheckUnknown is set; a two-state box would clamp it to checked and draw an X.
    box->SetAllow3State(true);
    box->SetState(CheckUnknown);
    box->Draw();
    EXPECT_ROWS(screen.Rows(), {" [?] Register "});
}

TEST(CheckBoxNarrowTest, BoxWithoutRoomForTheCaption) {
    const std::vector<std::pair<int, std::string>> cases = {
        {2, "              "},                         // background only
        {3, " [ ]          "}, {4, " [ ]          "},  // no room for the caption yet
        {5, " [ ] R        "}, {8, " [ ] Regi     "},  // the caption is cut to the room left
    };
    // Four columns go to the box and its blank, and the caption gets the rest: width 5 leaves one
    // letter, width 8 leaves four.
    for (const auto& [width, row] : cases) {
        TestScreen fresh(14, 1);
        auto box = CreateCheckBox(nullptr, width, "Register", Fixed);
        box->SetPos(1, 0);
        box->SetActive(false);
        box->Draw();
        EXPECT_ROWS(fresh.Rows(), {row}) << "width " << width;
        // The background shows the true extent even where the text is blank: one free column, the
        // box's width in cyan, then 13 - width free columns, 14 in all.
        EXPECT_ROWS(fresh.BgRows(), {"." + std::string(width, 'c') + std::string(13 - width, '.')});
    }
}

TEST_F(CheckBoxScreenTest, CaptionAlignmentAndMarkup) {
    auto box = Box(12, "<t:red>On");
    // The caption has 12 - 4 = 8 columns. The tag takes none of them, so "On" needs two and six
    // blanks go before it. The box marks stay at the left.
    box->SetAlign(AlignRight);
    box->Draw();
    EXPECT_ROWS(screen.Rows(), {" [ ]       On "});
    EXPECT_ROWS(screen.FgRows(), {".kkkkkkkkkkrr."});
}

TEST_F(CheckBoxScreenTest, ColoursByState) {
    auto box = Box(6, "ab");
    box->Draw();
    EXPECT_ROWS(screen.FgRegion(1, 0, 6, 1), {"kkkkkk"});  // inactive: black on cyan
    EXPECT_ROWS(screen.BgRegion(1, 0, 6, 1), {"cccccc"});

    box->SetActive(true);
    box->Draw();
    EXPECT_ROWS(screen.FgRegion(1, 0, 6, 1), {"WWWWWW"});  // active: white bold on cyan
    EXPECT_ROWS(screen.BgRegion(1, 0, 6, 1), {"cccccc"});

    // The box is still active here, so this also shows that the disabled colours win over the
    // active ones.
    box->SetEnabled(false);
    box->Draw();
    EXPECT_ROWS(screen.FgRegion(1, 0, 6, 1), {"cccccc"});  // disabled: cyan on black
    EXPECT_ROWS(screen.BgRegion(1, 0, 6, 1), {"kkkkkk"});

    // Its own colours, not the active ones, apply to the active keys.
    box->SetEnabled(true);
    box->SetActiveTextColor(ColorRed);
    box->SetTextColor(ColorYellow);
    box->Draw();
    EXPECT_ROWS(screen.FgRegion(1, 0, 6, 1), {"yyyyyy"});
}

TEST_F(CheckBoxScreenTest, ThemeWithTooFewGlyphs) {
    {
        // The lock covers only the edit of the shared theme and is released before the box is
        // created and drawn.
        std::unique_lock lock(thememtx);
        themeManager.themes["default"].objects["CheckBox"] = "<>";
    }
    auto box = Box(12, "Register");
    box->SetState(CheckChecked);
    box->Draw();
    // The two glyphs given replace the brackets, while the missing check mark falls back to X.
    EXPECT_ROWS(screen.Rows(), {" <X> Register "});
    // The theme manager is shared by the whole process, so the edit must not reach the tests that
    // follow.
    ThemeReset();
}

TEST_F(CheckBoxScreenTest, HiddenBoxDrawsNothing) {
    auto box = Box(12, "Register");
    box->SetVisible(false);
    box->Draw();
    EXPECT_ROWS(screen.Rows(), {"              "});
}

}  // namespace
