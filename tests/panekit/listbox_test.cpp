// The list box: following appended lines, navigation, mouse, scroll-bar arithmetic and
// drawing.
#include "panekit/controls/listbox.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/screen.h"

namespace panekit {
namespace {

using testsupport::TestScreen;

std::shared_ptr<ListBox> ListOf(int lines, int w = 20, int h = 7) {
    auto box = CreateListBox(nullptr, w, h, Fixed);
    for (int i = 0; i < lines; i++) box->AddItem("line " + std::to_string(i));
    return box;
}

Event Key(KeyCode key) {
    Event ev = BareEvent(EventKey);
    ev.Key = key;
    return ev;
}

// The coordinates are those of the screen, not of the box, so they match rows and columns of the
// list only while the box stands at (0, 0).
Event LeftPress(int x, int y) {
    Event ev = BareEvent(EventMouse);
    ev.Key = MouseLeft;
    ev.X = x;
    ev.Y = y;
    return ev;
}

// Records the selection callback.
struct Reports {
    // The callback keeps the address of this object, so a Reports must stay where it is and live
    // as long as the box may still report.
    explicit Reports(ListBox& box) {
        box.OnSelectItem([this](Event ev) { seen.push_back(ev); });
    }
    std::vector<Event> seen;
};

TEST(ListBoxTest, CreationDefaults) {
    auto box = CreateListBox(nullptr, AutoSize, AutoSize, -1);
    EXPECT_EQ(box->Size(), std::make_pair(5, 3));
    EXPECT_EQ(box->Constraints(), std::make_pair(5, 3));
    EXPECT_EQ(box->SelectedItem(), -1);
    EXPECT_EQ(box->SelectedItemText(), "");
    EXPECT_EQ(box->ItemCount(), 0);
    EXPECT_TRUE(box->TabStop());
    EXPECT_FALSE(box->AddItemMoveDown);
}

TEST(ListBoxTest, AppendedLinesAreFollowed) {
    auto box = CreateListBox(nullptr, 20, 7, Fixed);
    // Must be set before the lines are added: it decides at each AddItem whether the selection
    // moves.
    box->AddItemMoveDown = true;
    for (int i = 0; i < 3; i++) box->AddItem("line " + std::to_string(i));
    EXPECT_EQ(box->SelectedItem(), 2);
    EXPECT_EQ(box->TopLine(), 0);
    for (int i = 3; i < 8; i++) box->AddItem("line " + std::to_string(i));
    EXPECT_EQ(box->SelectedItem(), 7);
    EXPECT_EQ(box->TopLine(), 1);

    // Moved two lines above the end, the selection stays two lines above it.
    box->ProcessEvent(Key(KeyArrowUp));
    box->ProcessEvent(Key(KeyArrowUp));
    EXPECT_EQ(box->SelectedItem(), 5);
    box->AddItem("line 8");
    box->AddItem("line 9");
    // Each added line moved the selection on by one, 5 to 7, which keeps the distance to the end
    // at two.
    EXPECT_EQ(box->SelectedItem(), 7);
    EXPECT_EQ(box->SelectedItemText(), "line 7");
}

// Item returns the text together with a flag that tells a missing line from an empty one; an index
// below 0 or past the end gives an empty text and false.
TEST(ListBoxTest, WithoutMoveDownAppendingSelectsNothing) {
    auto box = ListOf(3);
    EXPECT_EQ(box->SelectedItem(), -1);
    EXPECT_EQ(box->Item(1), std::make_pair(std::string("line 1"), true));
    EXPECT_EQ(box->Item(3), std::make_pair(std::string(""), false));
    EXPECT_EQ(box->Item(-1), std::make_pair(std::string(""), false));
}

// A log box of 7 rows that has followed ten lines shows the last seven, the newest
// selected, and the thumb at the bottom of the track.
TEST(ListBoxTest, LogBoxPicture) {
    TestScreen screen(20, 7);
    auto box = CreateListBox(nullptr, 20, 7, Fixed);
    box->AddItemMoveDown = true;
    for (int i = 0; i < 10; i++) box->AddItem("line " + std::to_string(i));
    box->Draw();
    EXPECT_ROWS(screen.Rows(), {
                                   "line 3             ^",
                                   "line 4             |",
                                   "line 5             |",
                                   "line 6             |",
                                   "line 7             |",
                                   "line 8             O",
                                   "line 9             v",
                               });
    // Active list: white bold on cyan; the selection white on blue; the bar white on black.
    const std::string list(19, 'c'), selected(19, 'b');
    // The bar takes the last of the 20 columns, and the selection's blue fills the other 19, past
    // the end of the text.
    EXPECT_ROWS(screen.BgRows(), {list + "k", list + "k", list + "k", list + "k", list + "k",
                                  list + "k", selected + "k"});
    EXPECT_ROWS(screen.FgRegion(0, 5, 20, 2),
                {std::string(19, 'W') + "w", std::string(19, 'w') + "w"});

    // Only the text of the lines changes; the bar keeps its white.
    box->SetActive(false);  // inactive: black on cyan
    box->Draw();
    EXPECT_ROWS(screen.FgRegion(0, 0, 20, 1), {std::string(19, 'k') + "w"});
}

// One of the 6 columns goes to the scroll bar, so 5 characters are shown. The tag colours the text
// but is not part of those 5.
TEST(ListBoxTest, LongLinesAreCutAndTagsDoNotCount) {
    TestScreen screen(6, 3);
    auto box = CreateListBox(nullptr, 6, 3, Fixed);
    box->AddItem("<t:red>abcdefgh");
    box->AddItem("xy");
    box->Draw();
    EXPECT_ROWS(screen.Rows(), {"abcde^", "xy   |", "     v"});
    EXPECT_ROWS(screen.FgRegion(0, 0, 6, 1), {"rrrrrw"});
}

TEST(ListBoxTest, NavigationKeys) {
    const struct {
        const char* name;
        int lines;
        std::int64_t start;  // -1: no selection
        KeyCode key;
        std::int64_t selected, top;
        bool answer;
    } cases[] = {
        // Page Down from line 0 in 20 lines and 7 rows.
        {"page down", 20, 0, KeyPgdn, 7, 1, true},
        {"page up", 20, 10, KeyPgup, 3, 3, true},
        {"page up stops at 0", 20, 3, KeyPgup, 0, 0, true},
        {"down", 20, 6, KeyArrowDown, 7, 1, true},
        {"down at the end", 20, 19, KeyArrowDown, 19, 13, true},
        {"down from nothing", 20, -1, KeyArrowDown, 0, 0, true},
        {"up", 20, 8, KeyArrowUp, 7, 2, true},
        {"up from nothing", 20, -1, KeyArrowUp, 0, 0, true},
        {"end", 20, 0, KeyEnd, 19, 13, true},
        {"home", 20, 19, KeyHome, 0, 0, true},
        {"enter", 20, 4, KeyEnter, 4, 0, false},
        {"other key", 20, 4, KeyF1, 4, 0, false},
        {"end of a short list", 3, 0, KeyEnd, 2, 0, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto box = ListOf(tc.lines);
        if (tc.start >= 0) box->SelectItem(tc.start);
        EXPECT_EQ(box->ProcessEvent(Key(tc.key)), tc.answer);
        EXPECT_EQ(box->SelectedItem(), tc.selected);
        EXPECT_EQ(box->TopLine(), tc.top);
    }
}

TEST(ListBoxTest, SelectionReports) {
    auto box = ListOf(5);
    Reports reports(*box);

    box->ProcessEvent(Key(KeyArrowUp));  // no selection: line 0, without a report
    EXPECT_EQ(box->SelectedItem(), 0);
    EXPECT_TRUE(reports.seen.empty());

    box->ProcessEvent(Key(KeyArrowDown));
    ASSERT_EQ(reports.seen.size(), 1u);
    // A report carries the line's index in Y and its text in Msg; Type and Key are 0, not those of
    // the key event that caused it.
    EXPECT_EQ(reports.seen[0].Y, 1);
    EXPECT_EQ(reports.seen[0].Msg, "line 1");
    EXPECT_EQ(reports.seen[0].Type, 0);
    EXPECT_EQ(reports.seen[0].Key, 0);

    // Enter reports the selection and still leaves the key to the window.
    EXPECT_FALSE(box->ProcessEvent(Key(KeyEnter)));
    ASSERT_EQ(reports.seen.size(), 2u);
    EXPECT_EQ(reports.seen[1].Msg, "line 1");

    box->SelectItem(0);               // no report
    box->ProcessEvent(Key(KeyHome));  // already at the top: nothing
    EXPECT_EQ(reports.seen.size(), 2u);
}

// With no lines, End, Down and Enter report nothing and leave the selection at -1, while Home
// still calls the callback, so a callback must cope with an index of -1.
TEST(ListBoxTest, EmptyList) {
    auto box = ListOf(0);
    Reports reports(*box);
    box->ProcessEvent(Key(KeyEnd));
    box->ProcessEvent(Key(KeyArrowDown));
    box->ProcessEvent(Key(KeyEnter));
    EXPECT_TRUE(reports.seen.empty());
    EXPECT_EQ(box->SelectedItem(), -1);

    box->ProcessEvent(Key(KeyHome));  // reports "no line"
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].Y, -1);
    EXPECT_EQ(reports.seen[0].Msg, "");
    EXPECT_FALSE(box->SelectItem(0));
}

// A true answer from the callback ends the handling of the key; false lets the box go on with it.
// Backspace is therefore used up by the callback, and Arrow Down reaches the list.
TEST(ListBoxTest, KeyCallbackSeesKeysFirstAndMayUseTheBox) {
    auto box = ListOf(5);
    std::vector<KeyCode> keys;
    box->OnKeyPress([&](KeyCode key) {
        keys.push_back(key);
        if (key != KeyBackspace) return false;
        // This runs inside ProcessEvent, so the box must not hold a lock here that Clear and
        // AddItem need, nor rely afterwards on a line count taken before the call.
        box->Clear();  // as the file dialog does when it changes folder
        box->AddItem("..");
        return true;
    });
    EXPECT_TRUE(box->ProcessEvent(Key(KeyBackspace)));
    EXPECT_EQ(box->ItemCount(), 1);
    // Clear has dropped the selection and adding ".." does not set one, so the next Arrow Down
    // starts from nothing.
    EXPECT_EQ(box->SelectedItem(), -1);
    EXPECT_TRUE(box->ProcessEvent(Key(KeyArrowDown)));
    EXPECT_EQ(keys, (std::vector<KeyCode>{KeyBackspace, KeyArrowDown}));
}

TEST(ListBoxTest, InactiveOrDisabledBoxTakesNothing) {
    auto box = ListOf(5);
    box->SetActive(false);
    EXPECT_FALSE(box->ProcessEvent(Key(KeyArrowDown)));
    box->SetActive(true);
    box->SetEnabled(false);
    EXPECT_FALSE(box->ProcessEvent(Key(KeyArrowDown)));
    EXPECT_EQ(box->SelectedItem(), -1);
    box->SetEnabled(true);
    // Even when active and enabled again, the box leaves EventClick alone; lines are selected by
    // EventMouse with a left button press.
    Event click = BareEvent(EventClick);
    EXPECT_FALSE(box->ProcessEvent(click));
}

TEST(ListBoxTest, ClickOnALineSelectsAndReportsIt) {
    auto box = ListOf(20);
    box->SetPos(2, 1);
    Reports reports(*box);
    box->SelectItem(10);  // topLine 4
    EXPECT_EQ(box->TopLine(), 4);
    EXPECT_TRUE(box->ProcessEvent(LeftPress(5, 3)));
    EXPECT_EQ(box->SelectedItem(), 6);
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].Y, 6);
    EXPECT_EQ(reports.seen[0].Msg, "line 6");
}

// A left press is answered with true wherever it lands, even outside the box, while the right
// button is answered with false. In none of these cases may the selection, the top line or the
// reports change.
TEST(ListBoxTest, ClicksThatChangeNothing) {
    const struct {
        const char* name;
        int lines;
        KeyCode button;
        int x, y;
        bool answer;
    } cases[] = {
        {"empty row below the last line", 3, MouseLeft, 4, 5, true},
        {"scroll bar of a one-line list", 1, MouseLeft, 19, 3, true},
        {"outside", 10, MouseLeft, 25, 3, true},
        {"above", 10, MouseLeft, 3, -1, true},
        {"right button", 10, MouseRight, 3, 2, false},
        // Row 1 of the track yields line 0, which is below 1: no change.
        {"top of the track", 100, MouseLeft, 19, 1, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto box = ListOf(tc.lines);
        box->SelectItem(0);
        Reports reports(*box);
        Event ev = LeftPress(tc.x, tc.y);
        ev.Key = tc.button;
        EXPECT_EQ(box->ProcessEvent(ev), tc.answer);
        EXPECT_EQ(box->SelectedItem(), 0);
        EXPECT_EQ(box->TopLine(), 0);
        EXPECT_TRUE(reports.seen.empty());
    }
}

TEST(ListBoxTest, ClicksOnTheScrollBar) {
    auto box = ListOf(100);
    // Row 3 of the track: 99 * 2 / 4 + 0.9 = 50.4, line 50, scrolled into view.
    EXPECT_TRUE(box->ProcessEvent(LeftPress(19, 3)));
    EXPECT_EQ(box->SelectedItem(), 50);
    EXPECT_EQ(box->TopLine(), 44);

    // The callback is set after the click on the track, so the two reports counted below come from
    // the arrows alone.
    Reports reports(*box);
    box->ProcessEvent(LeftPress(19, 6));  // the down arrow
    EXPECT_EQ(box->SelectedItem(), 51);
    box->ProcessEvent(LeftPress(19, 0));  // the up arrow
    EXPECT_EQ(box->SelectedItem(), 50);
    EXPECT_EQ(reports.seen.size(), 2u);
}

TEST(ListBoxTest, ScrollBarArithmetic) {
    const struct {
        // With a length of 7 the thumb has positions 0 to 4, and fractions are cut off: 1.78
        // becomes 1. No selection gives -1, and a single line needs its own case because count - 1
        // would be a zero divisor.
        std::int64_t itemNo, count, length, thumb;
    } thumbs[] = {
        {-1, 10, 7, -1}, {0, 1, 7, 4},  // a single line puts the thumb at the bottom
        {9, 10, 7, 4},   {0, 10, 7, 0}, {4, 10, 7, 1},  // 4 / 9 * 4 = 1.78
        {5, 10, 5, 0},                                  // a track shorter than 4
        {50, 100, 7, 2},                                // 50 / 99 * 4 = 2.02
    };
    for (const auto& t : thumbs) {
        EXPECT_EQ(ThumbPosition(t.itemNo, t.count, t.length), t.thumb)
            << t.itemNo << "/" << t.count << " in " << t.length;
    }

    const struct {
        // The line is (count - 1) * (position - 1) / (length - 3) + 0.9, cut to a whole number and
        // kept within the list. Position 9 of 100 lines gives 99 * 8 / 4 + 0.9 = 198.9, lowered to
        // 99; a length of 2 gives 9 * 1 / -1 + 0.9 = -8.1, raised to 0. The arrow row 0 and an
        // empty list give -1.
        std::int64_t position, count, length, item;
    } items[] = {
        {0, 10, 7, -1},  {1, 0, 7, -1},   {1, 1, 7, 0},    {1, 100, 7, 0},
        {3, 100, 7, 50}, {5, 100, 7, 99}, {9, 100, 7, 99},  // lowered to the last line
        {2, 100, 3, 0},                                     // no track: 0
        {2, 10, 2, 0},                                      // negative: raised to 0
    };
    for (const auto& t : items) {
        EXPECT_EQ(ItemByThumbPosition(t.position, t.count, t.length), t.item)
            << t.position << " of " << t.count << " in " << t.length;
    }
}

// The second argument asks for a match of case. Without it "été" finds "ÉTÉ", so folding goes
// beyond ASCII. An empty text matches the first line, but an empty list has none to match and
// gives -1.
TEST(ListBoxTest, PartialFind) {
    auto box = CreateListBox(nullptr, 10, 3, Fixed);
    box->AddItem("xyz");
    box->AddItem("abc");
    box->AddItem("ÉTÉ");
    EXPECT_EQ(box->PartialFindItem("AB", false), 1);
    EXPECT_EQ(box->PartialFindItem("AB", true), -1);
    EXPECT_EQ(box->PartialFindItem("ab", true), 1);
    EXPECT_EQ(box->PartialFindItem("été", false), 2);
    EXPECT_EQ(box->PartialFindItem("", true), 0);
    EXPECT_EQ(box->PartialFindItem("q", false), -1);
    box->Clear();
    EXPECT_EQ(box->PartialFindItem("", true), -1);
}

// The installation task appends log lines while the main loop draws the list.
TEST(ListBoxTest, LinesMayBeAppendedWhileTheBoxIsDrawn) {
    TestScreen screen(20, 7);
    auto box = CreateListBox(nullptr, 20, 7, Fixed);
    // Set before the thread starts, so that the field is not written while AddItem runs on the
    // other thread.
    box->AddItemMoveDown = true;
    std::thread logger([&] {
        for (int i = 0; i < 2000; i++) box->AddItem("line " + std::to_string(i));
    });
    // What these draws show depends on timing, so nothing is compared here; they only have to run
    // alongside AddItem without harm.
    for (int i = 0; i < 200; i++) box->Draw();
    logger.join();
    // After the join no more lines can arrive, and one more draw brings the screen up to the final
    // state, with the newest line on the bottom row.
    box->Draw();
    EXPECT_EQ(box->SelectedItem(), 1999);
    EXPECT_ROWS(screen.Region(0, 6, 9, 1), {"line 1999"});
}

}  // namespace
}  // namespace panekit
