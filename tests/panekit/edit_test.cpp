#include "panekit/controls/edit.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "panekit/core/clipboard.h"
#include "panekit/draw/textutil.h"
#include "support/screen.h"

namespace {

using namespace panekit;
using testsupport::TestScreen;

// Ch keeps its default of 0, which is how the key-press callback test tells a named key such as
// {KeyArrowUp, 0} from a typed character.
Event KeyEvent(KeyCode key) {
    Event ev;
    ev.Type = EventKey;
    ev.Key = key;
    return ev;
}

// The counterpart of KeyEvent: Key stays 0 and the character travels in Ch as a code point, so a
// Han character is one event rather than three bytes.
Event CharEvent(char32_t ch) {
    Event ev;
    ev.Type = EventKey;
    ev.Ch = static_cast<std::int32_t>(ch);
    return ev;
}

// Decodes first and sends one event per code point, so OnChange can fire once per character, as it
// would with real typing. The results of ProcessEvent are dropped; tests that care about them call
// it directly.
void Type(EditField& field, const std::string& utf8) {
    for (char32_t ch : DecodeUtf8(utf8)) field.ProcessEvent(CharEvent(ch));
}

void Press(EditField& field, KeyCode key, int times = 1) {
    for (int i = 0; i < times; ++i) field.ProcessEvent(KeyEvent(key));
}

// Keeps the clipboard inside the process (no clipboard program, no display) and captures
// the OSC 52 output, restoring the environment afterwards.
class ProcessClipboardScope {
  public:
    // The old values are saved before anything is changed. PATH is only saved here: each test sets
    // its own value after creating the scope, and the destructor puts the old one back.
    ProcessClipboardScope() {
        for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        ClearProcessClipboard();
        // The sink captures this, so it must be removed before the object goes away; the
        // destructor does that first.
        SetOsc52Sink([this](const std::string& bytes) {
            std::lock_guard lock(mutex);
            osc52.push_back(bytes);
        });
    }
    ~ProcessClipboardScope() {
        SetOsc52Sink(nullptr);
        ClearProcessClipboard();
        // Sets a fixed two seconds rather than a remembered value, so a test that shortens the
        // timeout does not affect the next one.
        SetClipboardToolTimeout(std::chrono::milliseconds(2000));
        // A variable that was unset is unset again instead of being set to an empty string; the
        // optional keeps the two cases apart.
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Returns a copy made under the lock, so the caller can compare it while the sink is still
    // free to append.
    std::vector<std::string> Osc52() {
        std::lock_guard lock(mutex);
        return osc52;
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    std::mutex mutex;
    std::vector<std::string> osc52;
};

// An automatic width is the number of code points plus one cell for the cursor behind the text: 3
// + 1 = 4.
TEST(EditFieldCreateTest, SizesAndInitialCursor) {
    auto autoSized = CreateEditField(nullptr, AutoSize, "abc", Fixed);
    EXPECT_EQ(autoSized->Size(), std::make_pair(4, 1));
    EXPECT_EQ(autoSized->Constraints(), std::make_pair(4, 1));
    EXPECT_EQ(autoSized->CursorPos(), 3);
    EXPECT_EQ(autoSized->Offset(), 0);
    EXPECT_TRUE(autoSized->TabStop());

    // Code points, not bytes: three Han characters are three cells.
    EXPECT_EQ(CreateEditField(nullptr, AutoSize, "中文字", Fixed)->Size(), std::make_pair(4, 1));

    // A text longer than the field starts scrolled to its end.
    auto narrow = CreateEditField(nullptr, 10, "abcdefghijklmnopqrst", Fixed);
    EXPECT_EQ(narrow->CursorPos(), 20);
    // The left marker and the cursor take two of the ten cells, so eight characters remain
    // visible: 20 - 8 = 12.
    EXPECT_EQ(narrow->Offset(), 12);
}

// A rejected width leaves the earlier 20 in place, and the height stays 1 whatever is asked for.
// KeepValue leaves the width alone while the 7 for the height is still dropped.
TEST(EditFieldCreateTest, SetSizeLimitsAndHeight) {
    auto field = CreateEditField(nullptr, 10, "", Fixed);
    field->SetSize(20, 5);
    EXPECT_EQ(field->Size(), std::make_pair(20, 1));
    field->SetSize(2000, 1);  // ignored
    EXPECT_EQ(field->Size(), std::make_pair(20, 1));
    field->SetSize(5, 1);  // below the minimum width: ignored
    EXPECT_EQ(field->Size(), std::make_pair(20, 1));
    field->SetSize(KeepValue, 7);
    EXPECT_EQ(field->Size(), std::make_pair(20, 1));
}

// One row of the key table: the field is created with start and width, gets the keys in order, and
// must end with the given text, cursor and offset, both counted in code points.
struct KeyCase {
    const char* name;
    std::string start;
    int width;
    std::vector<Event> keys;
    std::string text;
    std::int64_t cursor;
    std::int64_t offset;
};

TEST(EditFieldKeysTest, CursorAndEditingKeys) {
    const Event left = KeyEvent(KeyArrowLeft), right = KeyEvent(KeyArrowRight);
    const Event home = KeyEvent(KeyHome), end = KeyEvent(KeyEnd);
    const Event bs8 = KeyEvent(KeyBackspace), bs127 = KeyEvent(KeyBackspace2);
    const Event delKey = KeyEvent(KeyDelete);
    // The offsets come from the two cells lost to the marker and the cursor. At width 5, typing
    // "e" after "abcd" leaves no cell for the cursor, so the offset becomes 5 - 3 = 2, and "f"
    // makes it 3. Moving left from the end of ten characters at width 6 starts at offset 6; the
    // fifth step takes the cursor to 5, before the first visible character, and the offset follows
    // it to 5.
    const std::vector<KeyCase> cases = {
        {"insert in the middle", "abcd", 10, {left, left, CharEvent('X')}, "abXcd", 3, 0},
        {"insert at the front", "abc", 10, {home, CharEvent('X')}, "Xabc", 1, 0},
        {"end after home", "abc", 10, {home, end}, "abc", 3, 0},
        {"space key inserts a blank", "ab", 10, {KeyEvent(KeySpace)}, "ab ", 3, 0},
        {"backspace 8 at the end", "abc", 10, {bs8}, "ab", 2, 0},
        {"backspace 127 in the middle", "abc", 10, {left, bs127}, "ac", 1, 0},
        {"backspace after the first", "abc", 10, {home, right, bs8}, "bc", 0, 0},
        {"backspace at the start", "abc", 10, {home, bs8}, "abc", 0, 0},
        {"backspace empties", "a", 10, {bs8, bs8}, "", 0, 0},
        {"delete in the middle", "abc", 10, {home, right, delKey}, "ac", 1, 0},
        {"delete the last", "abc", 10, {left, delKey}, "ab", 2, 0},
        {"delete at the end", "abc", 10, {delKey}, "abc", 3, 0},
        {"arrows on an empty text", "", 10, {left, right, home, end}, "", 0, 0},
        {"right stops at the end", "ab", 10, {right, right}, "ab", 2, 0},
        {"left stops at the start", "ab", 10, {left, left, left}, "ab", 0, 0},
        {"Ctrl+R clears", "abc", 10, {KeyEvent(KeyCtrlR)}, "", 0, 0},
        {"Han insert", "中文", 10, {left, CharEvent(U'字')}, "中字文", 2, 0},
        {"Han backspace", "中文", 10, {bs127}, "中", 1, 0},
        {"Han delete", "中文字", 10, {home, delKey}, "文字", 0, 0},
        {"typing reaches the width", "abcd", 5, {CharEvent('e')}, "abcde", 5, 2},
        {"typing goes on scrolling", "abcd", 5, {CharEvent('e'), CharEvent('f')}, "abcdef", 6, 3},
        {"right scrolls near the edge",
         "abcdefghij",
         6,
         {home, right, right, right, right},
         "abcdefghij",
         4,
         1},
        {"left scrolls back at the marker",
         "abcdefghij",
         6,
         {left, left, left, left, left},
         "abcdefghij",
         5,
         5},
        {"home from a scrolled text", "abcdefghij", 6, {home}, "abcdefghij", 0, 0},
        {"end of a long text", "abcdefghij", 6, {home, end}, "abcdefghij", 10, 6},
        {"backspace below the width resets the scroll", "abcdef", 5, {bs8, bs8}, "abcd", 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for each case, with the cursor at the end of the start text; this is why
        // many cases begin with left or home.
        auto field = CreateEditField(nullptr, c.width, c.start, Fixed);
        for (const auto& ev : c.keys) field->ProcessEvent(ev);
        EXPECT_EQ(field->Title(), c.text);
        EXPECT_EQ(field->CursorPos(), c.cursor);
        EXPECT_EQ(field->Offset(), c.offset);
    }
}

// The result tells whether the field used the key. The clipboard scope is needed because the table
// includes Ctrl+C and Ctrl+V, which would otherwise reach the real clipboard of the machine.
TEST(EditFieldKeysTest, WhichKeysTheFieldTakes) {
    ProcessClipboardScope clipboard;
    setenv("PATH", "/nonexistent", 1);
    const std::vector<std::pair<Event, bool>> cases = {
        {KeyEvent(KeyEnter), false},     {KeyEvent(KeyTab), false},
        {KeyEvent(KeyArrowUp), false},   {KeyEvent(KeyArrowDown), false},
        {KeyEvent(KeyPgup), false},      {KeyEvent(KeyPgdn), false},
        {KeyEvent(KeyEsc), false},       {KeyEvent(KeyF1), false},
        {KeyEvent(KeyCtrlSpace), false}, {CharEvent('a'), true},
        {KeyEvent(KeySpace), true},      {KeyEvent(KeyBackspace), true},
        {KeyEvent(KeyBackspace2), true}, {KeyEvent(KeyDelete), true},
        {KeyEvent(KeyArrowLeft), true},  {KeyEvent(KeyArrowRight), true},
        {KeyEvent(KeyHome), true},       {KeyEvent(KeyEnd), true},
        {KeyEvent(KeyCtrlR), true},      {KeyEvent(KeyCtrlC), true},
        {KeyEvent(KeyCtrlV), true},
    };
    for (const auto& [ev, handled] : cases) {
        // A new field each time, since keys such as Ctrl+R and Ctrl+V change the text for whatever
        // comes after them.
        auto field = CreateEditField(nullptr, 10, "text", Fixed);
        EXPECT_EQ(field->ProcessEvent(ev), handled) << "key " << ev.Key << " ch " << ev.Ch;
    }
    Event mouse;
    mouse.Type = EventMouse;
    mouse.Key = MouseLeft;
    EXPECT_FALSE(CreateEditField(nullptr, 10, "text", Fixed)->ProcessEvent(mouse));
}

TEST(EditFieldKeysTest, InactiveOrDisabledFieldIgnoresKeys) {
    auto field = CreateEditField(nullptr, 10, "abc", Fixed);
    field->SetActive(false);
    EXPECT_FALSE(field->ProcessEvent(CharEvent('x')));
    // Made active again first, so that the next refusal can only come from the field being
    // disabled.
    field->SetActive(true);
    field->SetEnabled(false);
    EXPECT_FALSE(field->ProcessEvent(CharEvent('x')));
    EXPECT_EQ(field->Title(), "abc");
}

// A key that the limit or the read-only state blocks is still reported as handled; only the text
// stays as it was.
TEST(EditFieldKeysTest, MaxWidthAndReadOnly) {
    auto limited = CreateEditField(nullptr, 10, "abc", Fixed);
    limited->SetMaxWidth(3);
    EXPECT_TRUE(limited->ProcessEvent(CharEvent('d')));
    EXPECT_EQ(limited->Title(), "abc");
    Press(*limited, KeyBackspace);
    // After the backspace the text is "ab", so "x" fills the third place and "y" is dropped.
    Type(*limited, "xy");
    EXPECT_EQ(limited->Title(), "abx");

    auto frozen = CreateEditField(nullptr, 10, "abc", Fixed);
    frozen->SetReadOnly(true);
    for (KeyCode key : {KeyBackspace, KeyBackspace2, KeyDelete, KeyCtrlR, KeyCtrlV, KeySpace})
        EXPECT_TRUE(frozen->ProcessEvent(KeyEvent(key)));
    Type(*frozen, "q");
    Press(*frozen, KeyHome);
    Press(*frozen, KeyDelete);
    EXPECT_EQ(frozen->Title(), "abc");
    EXPECT_EQ(frozen->CursorPos(), 0);  // the cursor still moves
}

// Msg carries the text after the change. "ab" gives two calls, the first Delete removes "b" and
// gives "a", and Ctrl+R gives the empty text; the other steps change nothing and must stay silent.
TEST(EditFieldCallbackTest, OnChangeRunsOncePerActualChange) {
    auto field = CreateEditField(nullptr, 10, "", Fixed);
    std::vector<std::string> seen;
    field->OnChange([&](const Event& ev) { seen.push_back(ev.Msg); });

    Press(*field, KeyCtrlR);  // empty already: no change
    EXPECT_TRUE(seen.empty());
    Type(*field, "ab");
    Press(*field, KeyArrowLeft);
    Press(*field, KeyDelete);
    Press(*field, KeyDelete);  // at the end: nothing
    field->SetTitle("a");      // the same text: no change
    Press(*field, KeyCtrlR);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", "a", ""}));
}

// What onChange sees of the cursor and the scroll position: typing moves them after the
// callback, Backspace moves the cursor before it and the scroll position after it, Delete
// and an emptying SetTitle move them after it.
TEST(EditFieldCallbackTest, OnChangeSeesTheCursorWhereEachStepHasMovedItSoFar) {
    struct Case {
        const char* what;
        int width;
        const char* text;
        std::function<void(EditField&)> before;  // runs before the callback is set
        std::function<void(EditField&)> step;
        std::int64_t seenCursor, seenOffset, cursorAfter, offsetAfter;
    };
    auto noMove = [](EditField&) {};
    const std::vector<Case> cases = {
        {"typing", 10, "abc", noMove, [](EditField& f) { Type(f, "d"); }, 3, 0, 4, 0},
        {"typing that scrolls", 5, "abcd", noMove, [](EditField& f) { Type(f, "e"); }, 4, 0, 5, 2},
        {"backspace at the end", 5, "abcde", noMove, [](EditField& f) { Press(f, KeyBackspace); },
         4, 2, 4, 0},
        {"backspace on the second character", 10, "abc",
         [](EditField& f) { Press(f, KeyArrowLeft, 2); },
         [](EditField& f) { Press(f, KeyBackspace); }, 0, 0, 0, 0},
        {"delete", 5, "abcde", [](EditField& f) { Press(f, KeyArrowLeft); },
         [](EditField& f) { Press(f, KeyDelete); }, 4, 2, 4, 0},
        {"emptying SetTitle", 10, "abc", noMove, [](EditField& f) { f.SetTitle(""); }, 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto field = CreateEditField(nullptr, c.width, c.text, Fixed);
        c.before(*field);
        std::int64_t seenCursor = -1, seenOffset = -1;
        field->OnChange([&](const Event&) {
            seenCursor = field->CursorPos();
            seenOffset = field->Offset();
        });
        c.step(*field);
        EXPECT_EQ(seenCursor, c.seenCursor) << c.what;
        EXPECT_EQ(seenOffset, c.seenOffset) << c.what;
        EXPECT_EQ(field->CursorPos(), c.cursorAfter) << c.what;
        EXPECT_EQ(field->Offset(), c.offsetAfter) << c.what;
    }
}

// The callback changes the field while ProcessEvent is still running. Its condition no longer
// matches "/opt/ab", so it cannot repeat itself. SetTitle must leave the cursor at the end, at 7,
// for the following "c" to be appended and the cursor to reach 8.
TEST(EditFieldCallbackTest, CallbackMayChangeTheField) {
    auto field = CreateEditField(nullptr, 10, "", Fixed);
    field->OnChange([&](const Event& ev) {
        if (ev.Msg == "ab") field->SetTitle("/opt/ab");
    });
    Type(*field, "abc");
    EXPECT_EQ(field->Title(), "/opt/abc");
    EXPECT_EQ(field->CursorPos(), 8);
}

TEST(EditFieldCallbackTest, KeyPressCallbackSeesKeysFirstButNeverTab) {
    auto field = CreateEditField(nullptr, 10, "", Fixed);
    std::vector<std::pair<KeyCode, std::int32_t>> seen;
    field->OnKeyPress([&](KeyCode key, std::int32_t ch) {
        seen.emplace_back(key, ch);
        // Returning true swallows the key: "x" is not inserted, and the up arrow counts as handled
        // although the field itself does not take it.
        return ch == 'x' || key == KeyArrowUp;
    });
    EXPECT_TRUE(field->ProcessEvent(CharEvent('x')));
    EXPECT_TRUE(field->ProcessEvent(KeyEvent(KeyArrowUp)));
    EXPECT_TRUE(field->ProcessEvent(CharEvent('y')));
    EXPECT_FALSE(field->ProcessEvent(KeyEvent(KeyTab)));
    EXPECT_FALSE(field->ProcessEvent(KeyEvent(KeyEnter)));
    EXPECT_EQ(field->Title(), "y");
    // Enter appears here although ProcessEvent returned false for it: the callback saw it and
    // declined, and the field has no use for it. Tab is missing because it is not offered to the
    // callback.
    EXPECT_EQ(seen, (std::vector<std::pair<KeyCode, std::int32_t>>{
                        {0, 'x'}, {KeyArrowUp, 0}, {0, 'y'}, {KeyEnter, 0}}));
}

TEST(EditFieldClipboardTest, CopyThenPasteInProcessSendsOsc52) {
    ProcessClipboardScope clipboard;
    // With no program to be found on the PATH, copy and paste have to go through the clipboard
    // kept in the process.
    setenv("PATH", "/nonexistent", 1);
    auto source = CreateEditField(nullptr, 10, "/opt/中文", Fixed);
    auto target = CreateEditField(nullptr, 10, "old", Fixed);
    std::vector<std::string> changes;
    target->OnChange([&](const Event& ev) { changes.push_back(ev.Msg); });

    Press(*source, KeyCtrlC);
    Press(*target, KeyCtrlV);
    EXPECT_EQ(target->Title(), "/opt/中文");
    EXPECT_EQ(target->CursorPos(), 7);
    // Pasting replaces the whole text "old" rather than inserting at the cursor, and it reports
    // one change, not one per character.
    EXPECT_EQ(changes, (std::vector<std::string>{"/opt/中文"}));
    EXPECT_EQ(clipboard.Osc52(), (std::vector<std::string>{"\x1b]52;c;L29wdC/kuK3mloc=\x07"}));
}

// Only the control characters themselves go: the escape, the carriage return and the line feed.
// The printable "[2J" behind the escape stays, since no escape sequence is parsed.
TEST(EditFieldClipboardTest, PasteDropsLineBreaksAndControlCharacters) {
    ProcessClipboardScope clipboard;
    setenv("PATH", "/nonexistent", 1);
    WriteClipboard("/usr/local/\x1b[2JOrvantis\r\n");
    auto field = CreateEditField(nullptr, 10, "", Fixed);
    Press(*field, KeyCtrlV);
    EXPECT_EQ(field->Title(), "/usr/local/[2JOrvantis");
}

TEST(EditFieldClipboardTest, PasswordFieldRefusesToCopy) {
    ProcessClipboardScope clipboard;
    setenv("PATH", "/nonexistent", 1);
    WriteClipboard("before");
    auto field = CreateEditField(nullptr, 10, "secret", Fixed);
    field->SetPasswordMode(true);
    // The key counts as handled even though nothing is copied, and the earlier clipboard content
    // must survive.
    EXPECT_TRUE(field->ProcessEvent(KeyEvent(KeyCtrlC)));
    EXPECT_EQ(ReadClipboard().first, "before");
    EXPECT_EQ(clipboard.Osc52().size(), 1u);  // only the write above
}

TEST(EditFieldClipboardTest, UnreadableClipboardEmptiesTheField) {
    ProcessClipboardScope clipboard;
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/edit_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string bin = pattern;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable and run. It always fails, which stands for a clipboard that cannot be
    // read.
    std::ofstream(bin + "/xclip") << "#!/bin/sh\nexit 1\n";
    chmod((bin + "/xclip").c_str(), 0755);
    // The PATH holds nothing but the failing script, so no real clipboard program can step in. The
    // scope has cleared both display variables, and setting DISPLAY makes an X11 tool eligible.
    setenv("PATH", bin.c_str(), 1);
    setenv("DISPLAY", ":9", 1);

    auto field = CreateEditField(nullptr, 10, "keep?", Fixed);
    Press(*field, KeyCtrlV);
    // A failed read acts like pasting an empty text, so the old content is lost instead of being
    // kept.
    EXPECT_EQ(field->Title(), "");
    EXPECT_EQ(field->CursorPos(), 0);
    std::filesystem::remove_all(bin);
}

// Screen pictures: the field at (1, 1) on a 12 x 3 screen, cursor given in screen cells.
class EditFieldScreenTest : public ::testing::Test {
  protected:
    // Placing the field at (1, 1) leaves a free column on its left, and at least one on its right
    // for widths up to 10, so drawing outside its bounds shows up in the row.
    EditFieldPtr Field(int width, const std::string& text) {
        auto field = CreateEditField(nullptr, width, text, Fixed);
        field->SetPos(1, 1);
        return field;
    }
    // Draws first, then returns all 12 cells of the field's row, so an index into the string is
    // also the screen column.
    std::vector<std::string> Row(EditField& field) {
        field.Draw();
        return screen.Region(0, 1, 12, 1);
    }
    // Empty when the terminal shows no cursor.
    std::optional<std::pair<int, int>> Cursor() { return screen.terminal().Cursor(); }

    TestScreen screen{12, 3};
};

// Nine characters and the cursor exactly fill ten cells. The tenth character brings in the left
// marker, leaving eight visible: 10 - 8 = 2, so the view begins at "c".
TEST_F(EditFieldScreenTest, TextThatFitsAndOneCharacterMore) {
    auto field = Field(10, "abcdefghi");
    EXPECT_ROWS(Row(*field), {" abcdefghi  "});
    EXPECT_EQ(Cursor(), std::make_pair(10, 1));  // in the last cell of the field

    Type(*field, "j");
    EXPECT_EQ(field->Offset(), 2);
    EXPECT_ROWS(Row(*field), {" <cdefghij  "});
    EXPECT_EQ(Cursor(), std::make_pair(10, 1));
}

TEST_F(EditFieldScreenTest, LongTextShowsItsEndThenItsStart) {
    auto field = Field(10, "abcdefghijklmnopqrst");
    EXPECT_ROWS(Row(*field), {" <mnopqrst  "});
    EXPECT_EQ(Cursor(), std::make_pair(10, 1));

    Press(*field, KeyHome);
    EXPECT_ROWS(Row(*field), {" abcdefghi> "});
    EXPECT_EQ(Cursor(), std::make_pair(1, 1));
}

// Nine characters are left from offset 3 and nine cells follow the left marker, yet the last cell
// still shows the right marker, so "l" is hidden behind it. The cursor is on "d", right after the
// left marker: column 1 + 1 = 2.
TEST_F(EditFieldScreenTest, RightMarkerCoversTheLastCharacterThatWouldFit) {
    auto field = Field(10, "abcdefghijkl");
    Press(*field, KeyArrowLeft, 9);
    EXPECT_EQ(field->Offset(), 3);
    EXPECT_EQ(field->Title().size() - field->Offset(), 9u);
    EXPECT_ROWS(Row(*field), {" <defghijk> "});
    EXPECT_EQ(Cursor(), std::make_pair(2, 1));
}

TEST_F(EditFieldScreenTest, HanCharactersTakeOneCellEach) {
    auto field = Field(6, "中文abc");
    EXPECT_ROWS(Row(*field), {" 中文abc      "});
    EXPECT_EQ(Cursor(), std::make_pair(6, 1));
    // Three steps left put the cursor at 2, behind the second Han character. Backspace removes
    // that one and leaves the cursor at 1, which is column 2 on the screen.
    Press(*field, KeyArrowLeft, 3);
    Press(*field, KeyBackspace);
    EXPECT_ROWS(Row(*field), {" 中abc       "});
    EXPECT_EQ(Cursor(), std::make_pair(2, 1));
}

// Deletes from 20 characters down to 9, where the text fits again, and checks every step on the
// way. A scroll offset that lagged behind the shrinking text would push the cursor out of columns
// 1 to 10 or hide the character before it.
TEST_F(EditFieldScreenTest, HoldingBackspaceOnALongTextKeepsCursorAndTextInView) {
    auto field = Field(10, "abcdefghijklmnopqrst");
    for (int left = 19; left >= 9; --left) {
        Press(*field, KeyBackspace);
        SCOPED_TRACE(left);
        Row(*field);
        auto cursor = Cursor();
        ASSERT_TRUE(cursor);
        EXPECT_GE(cursor->first, 1);
        EXPECT_LE(cursor->first, 10);
        // The last character typed stays just left of the cursor.
        EXPECT_EQ(screen.Region(cursor->first - 1, 1, 1, 1),
                  (std::vector<std::string>{std::string(1, static_cast<char>('a' + left - 1))}));
    }
    EXPECT_ROWS(Row(*field), {" abcdefghi  "});
}

TEST_F(EditFieldScreenTest, PasswordModeShowsStars) {
    auto field = Field(10, "secret");
    field->SetPasswordMode(true);
    EXPECT_ROWS(Row(*field), {" ******     "});
    auto longer = Field(5, "secret");
    longer->SetPasswordMode(true);
    longer->Draw();
    // Six characters in five cells leave three stars between the marker and the cursor cell. Only
    // the five cells of this field are compared, because the wider field drawn before at the same
    // place still has a star behind them.
    EXPECT_ROWS(screen.Region(1, 1, 5, 1), {"<*** "});
}

// The states add up: the field stays inactive when it is disabled, and it is still disabled when
// it gets its own text colour. So disabled wins over inactive, and the explicit colour wins over
// both. Each change needs a new Draw to show.
TEST_F(EditFieldScreenTest, ColoursByState) {
    auto field = Field(4, "ab");
    field->Draw();
    EXPECT_ROWS(screen.FgRegion(1, 1, 4, 1), {"WWWW"});  // active: white bold on cyan
    EXPECT_ROWS(screen.BgRegion(1, 1, 4, 1), {"cccc"});

    field->SetActive(false);
    field->Draw();
    EXPECT_ROWS(screen.FgRegion(1, 1, 4, 1), {"kkkk"});  // inactive: black on cyan
    EXPECT_ROWS(screen.BgRegion(1, 1, 4, 1), {"cccc"});

    field->SetEnabled(false);
    field->Draw();
    EXPECT_ROWS(screen.FgRegion(1, 1, 4, 1), {"wwww"});  // disabled: white on blue
    EXPECT_ROWS(screen.BgRegion(1, 1, 4, 1), {"bbbb"});

    field->SetTextColor(ColorRed);  // a colour of its own wins over the theme
    field->Draw();
    EXPECT_ROWS(screen.FgRegion(1, 1, 4, 1), {"rrrr"});
}

TEST_F(EditFieldScreenTest, CursorOnlyWhileActiveAndHiddenOnDeactivation) {
    auto field = Field(10, "ab");
    field->SetActive(false);
    Row(*field);
    EXPECT_FALSE(Cursor());

    field->SetActive(true);
    Row(*field);
    // Column 1 plus the two characters before the cursor.
    EXPECT_EQ(Cursor(), std::make_pair(3, 1));

    // An activation event with X = 0 tells the field that it lost the focus. No Draw follows, so
    // the cursor has to vanish without waiting for a repaint.
    Event lost = BareEvent(EventActivate);
    lost.X = 0;
    field->SetActive(false);
    field->ProcessEvent(lost);
    EXPECT_FALSE(Cursor());
}

// The row must stay blank even though Draw is called directly on the hidden field.
TEST_F(EditFieldScreenTest, HiddenFieldDrawsNothing) {
    auto field = Field(10, "abc");
    field->SetVisible(false);
    EXPECT_ROWS(Row(*field), {"            "});
}

}  // namespace
