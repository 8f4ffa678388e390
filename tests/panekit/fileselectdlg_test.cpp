// The file select dialog on a temporary folder tree, opened from a button of a main
// window and driven through the real main loop with keys and the mouse, as the
// installer's Destination Folder button does.
#include "panekit/dialogs/fileselectdlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "panekit/controls/button.h"
#include "panekit/core/composer.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/dialogs/folder_listing.h"
#include "support/running_loop.h"
#include "support/screen.h"
#include "support/temp_tree.h"

namespace panekit {
namespace {

using testsupport::Picture;
using Buffer = term::MemoryTerminal::Buffer;

constexpr auto Deadline = std::chrono::seconds(10);

// Where the dialog's parts are on an 80 x 24 screen: the window 62 x 21, moved up from
// (10, 4) to (10, 3) so that its bottom border is on the last row; the folder label on
// row 4; the list at (12, 6), 47 x 14 with its scroll bar in column 58; the buttons Open,
// Select and Cancel at column 60, rows 7, 11 and 15; the name caption on row 21 and the
// edit field on row 22, from column 12.
constexpr int WindowX = 10, WindowY = 3, WindowW = 62, WindowH = 21;
constexpr int FolderY = 4;
constexpr int ListX = 12, ListY = 6, ListTextW = 46, ListH = 14;
constexpr int ButtonX = 61, OpenY = 8, SelectY = 12, CancelY = 16;
constexpr int CaptionY = 21;
constexpr int EditX = 12, EditY = 22;

struct Params {
    std::string masks;
    std::string initPath;
    bool selectDir = false;
    bool mustExist = false;
};

struct Outcome {
    bool selected = false;
    std::string path;
    bool exists = false;
};

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class FileSelectDialogTest : public ::testing::Test {
  protected:
    FileSelectDialogTest() : screen(80, 24) {
        tree.Folder("Alpha");
        tree.Folder("docs/sub");
        tree.File("docs/guide.md");
        tree.Folder("locked");
        tree.File("locked/secret.txt");
        tree.File("b.md");
        tree.File("notes.txt");
        tree.File("README");
        tree.File("image.png");
        tree.File("Zeta.TXT");
        ::chmod(tree.Path("locked").c_str(), 0);

        InitLibrary();
        mainWindow = WindowManager().AddWindow(0, 0, 80, 24, "Main");
        browse = CreateButton(mainWindow, AutoSize, AutoSize, "Browse", Fixed);
        browse->OnClick([this](const Event&) { openDialog(); });
        ActivateControl(mainWindow, browse);
        // The dialogs list folders on the loop's thread; there permission bits count
        // even for root.
        auto started = std::make_shared<std::promise<void>>();
        auto running = started->get_future();
        loop = std::make_unique<testsupport::RunningLoop>([this, started](const auto& runLoop) {
            testsupport::ScopedPermissionChecks checks;
            permissionsChecked = checks.Active();
            started->set_value();
            runLoop();
        });
        running.wait();
    }
    ~FileSelectDialogTest() override { initComposer(); }

    // Every dialog a test opened has ended by now, each with one close callback.
    void TearDown() override {
        loop.reset();
        EXPECT_EQ(closeCalls.load(), opened.load());
    }

    // Presses Browse and waits until the dialog is on the screen with its contents.
    void open(Params p) {
        // A button ignores Enter while it still shows its last press.
        ASSERT_TRUE(waitFor([&] { return !browse->isPressed(); }));
        params = std::move(p);
        outcome = std::promise<Outcome>();
        terminal().PushKey(KeyEnter);
        ASSERT_TRUE(waitFor([&] { return shownRow(12, CaptionY, 16) == "Selected object:"; }))
            << "the dialog did not open";
    }

    // The outcome handed over by the close callback; an empty one when it never came.
    Outcome outcomeOf() {
        auto future = outcome.get_future();
        if (future.wait_for(Deadline) != std::future_status::ready) {
            ADD_FAILURE() << "the dialog did not end";
            return {};
        }
        return future.get();
    }

    void click(int x, int y) {
        terminal().PushMouse(x, y, MouseLeft);
        terminal().PushMouse(x, y, MouseRelease);
    }

    term::MemoryTerminal& terminal() { return screen.terminal(); }

    // What the last flush showed. The screen is redrawn window by window, each flushed
    // at once, so a flush may show the main window without the dialog over it; the
    // dialog's parts are therefore read only from a flush that shows the whole dialog.
    std::string shownRow(int x, int y, int w) {
        return testsupport::CropRows(terminal().Rows(Buffer::Shown), x, y, w, 1).at(0);
    }
    Picture dialogRows() {
        Picture rows;
        waitFor([&] {
            rows = terminal().Rows(Buffer::Shown);
            return cell(rows, 12, CaptionY, 16) == "Selected object:";
        });
        return rows;
    }
    // Colour letters of the back colours, from a flush that shows the list.
    Picture dialogBackRows() {
        Picture rows;
        waitFor([&] {
            rows = terminal().BgRows(Buffer::Shown);
            const std::string list = cell(rows, ListX, ListY, 1);
            return list == "c" || list == "b";
        });
        return rows;
    }
    static std::string cell(const Picture& rows, int x, int y, int w) {
        return testsupport::CropRows(rows, x, y, w, 1).at(0);
    }

    std::vector<std::string> listed() {
        const Picture rows = dialogRows();
        std::vector<std::string> lines;
        for (int y = ListY; y < ListY + ListH; ++y) {
            std::string line = trimRight(cell(rows, ListX, y, ListTextW));
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }
    // The listed line drawn in the selection colours.
    std::string selectedLine() {
        const Picture back = dialogBackRows();
        for (int y = ListY; y < ListY + ListH; ++y) {
            if (cell(back, ListX, y, 1) == "b") {
                return trimRight(cell(dialogRows(), ListX, y, ListTextW));
            }
        }
        return "";
    }
    std::string folderLabel() { return trimRight(cell(dialogRows(), 11, FolderY, 60)); }
    std::string editText() { return trimRight(cell(dialogRows(), EditX, EditY, 58)); }
    // A disabled button's face is black, an enabled one green.
    bool selectEnabled() { return cell(dialogBackRows(), ButtonX, SelectY, 1) == "g"; }
    bool openEnabled() { return cell(dialogBackRows(), ButtonX, OpenY, 1) == "g"; }

    bool waitFor(const std::function<bool()>& condition) {
        return testsupport::WaitUntil(condition);
    }

    testsupport::TempTree tree;
    testsupport::TestScreen screen;
    std::shared_ptr<Window> mainWindow;
    std::shared_ptr<Button> browse;
    std::unique_ptr<testsupport::RunningLoop> loop;
    std::atomic<bool> permissionsChecked{false};
    std::atomic<int> closeCalls{0};
    std::atomic<int> opened{0};

  private:
    // On the loop's thread, from the Browse button.
    void openDialog() {
        auto dlg = CreateFileSelectDialog("Open", params.masks, params.initPath, params.selectDir,
                                          params.mustExist, "", "", "", "");
        opened.fetch_add(1);
        const int number = opened.load();
        dlg->OnClose([this, dlg, number] {
            // A second call for the same dialog shows up in TearDown's count.
            if (closeCalls.fetch_add(1) + 1 == number) {
                outcome.set_value(Outcome{dlg->Selected, dlg->FilePath, dlg->Exists});
            }
        });
    }

    Params params;
    std::promise<Outcome> outcome;
};

std::string padded(const std::string& text, int width) {
    return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
}

// The whole window, borders included, is on the screen: it moved up one row.
TEST_F(FileSelectDialogTest, LayoutOnAnEightyByTwentyFourScreen) {
    open({"*.txt,*.md", tree.Root(), false, false});
    ASSERT_TRUE(waitFor([&] { return listed().size() == 6; }));
    const std::string rootLine = padded(tree.Root(), 60);
    EXPECT_EQ(WindowY + WindowH, 24);
    EXPECT_ROWS(testsupport::CropRows(dialogRows(), WindowX, WindowY, WindowW, WindowH),
                {
                    "+[_^]=Open (*.txt,*.md)====================================[X]",
                    "|" + rootLine + "|",
                    "|                                                            |",
                    "| ..                                            ^            |",
                    "| Alpha/                                        O            |",
                    "| docs/                                         |   Open     |",
                    "| locked/                                       |            |",
                    "| b.md                                          |            |",
                    "| notes.txt                                     |            |",
                    "|                                               |  Select    |",
                    "|                                               |            |",
                    "|                                               |            |",
                    "|                                               |            |",
                    "|                                               |  Cancel    |",
                    "|                                               |            |",
                    "|                                               |            |",
                    "|                                               v            |",
                    "|                                                            |",
                    "| Selected object:                                           |",
                    "|                                                            |",
                    "+============================================================+",
                });
    // The row above the window is the main window's.
    EXPECT_EQ(cell(dialogRows(), WindowX, WindowY - 1, WindowW), std::string(WindowW, ' '));
    // The list has the focus and ".." is selected, so Select starts disabled.
    EXPECT_EQ(selectedLine(), "..");
    EXPECT_FALSE(selectEnabled());
    EXPECT_TRUE(openEnabled());
    terminal().PushKey(KeyCtrlW);
    terminal().PushKey(KeyCtrlC);
    EXPECT_FALSE(outcomeOf().selected);
}

// Folders first, then the files the masks accept, each group by name without regard to
// case; masks themselves are case-sensitive shell patterns.
TEST_F(FileSelectDialogTest, MasksAndFolderModeDecideWhatIsListed) {
    struct Case {
        Params params;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> folders = {"..", "Alpha/", "docs/", "locked/"};
    auto with = [&](std::vector<std::string> files) {
        std::vector<std::string> lines = folders;
        lines.insert(lines.end(), files.begin(), files.end());
        return lines;
    };
    const std::vector<Case> cases = {
        {{"*.txt,*.md", tree.Root(), false, false}, with({"b.md", "notes.txt"})},
        {{"*.png:*.TXT", tree.Root(), false, false}, with({"image.png", "Zeta.TXT"})},
        {{"*.*", tree.Root(), false, false},
         with({"b.md", "image.png", "notes.txt", "README", "Zeta.TXT"})},
        {{"", tree.Root(), false, false},
         with({"b.md", "image.png", "notes.txt", "README", "Zeta.TXT"})},
        {{"*", tree.Root(), true, true}, folders},
        {{"*.md", tree.Root(), true, false}, folders},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("masks '" + c.params.masks + "'");
        open(c.params);
        EXPECT_TRUE(waitFor([&] { return listed() == c.lines; }))
            << ::testing::PrintToString(listed());
        click(ButtonX, CancelY);
        EXPECT_FALSE(outcomeOf().selected);
    }
}

TEST_F(FileSelectDialogTest, StartsAtTheNearestExistingFolder) {
    open({"*", tree.Path("docs/missing/deeper"), false, false});
    EXPECT_TRUE(waitFor([&] {
        return listed() == std::vector<std::string>{"..", "sub/", "guide.md"};
    })) << ::testing::PrintToString(listed());
    EXPECT_EQ(folderLabel(), tree.Path("docs"));
    click(ButtonX, CancelY);
    outcomeOf();
}

TEST_F(FileSelectDialogTest, AnUnreadableFolderListsOnlyTheParent) {
    if (!permissionsChecked) GTEST_SKIP() << "cannot make a folder unreadable for this process";
    open({"*", tree.Path("locked"), false, false});
    EXPECT_TRUE(waitFor([&] { return listed() == std::vector<std::string>{".."}; }))
        << ::testing::PrintToString(listed());
    EXPECT_FALSE(selectEnabled());
    terminal().PushKey(KeyBackspace2);  // back to a readable folder
    EXPECT_TRUE(waitFor([&] { return listed().size() == 4 + 5; }));
    terminal().PushKey(KeyEnd);
    EXPECT_TRUE(waitFor([&] { return selectedLine() == "Zeta.TXT"; }));
    click(ButtonX, CancelY);
    outcomeOf();
}

TEST_F(FileSelectDialogTest, EnterOpenAndBackspaceMoveBetweenFolders) {
    open({"*", tree.Root(), true, true});
    ASSERT_TRUE(waitFor([&] { return listed().size() == 4; }));
    terminal().PushKey(KeyArrowDown);
    terminal().PushKey(KeyArrowDown);
    ASSERT_TRUE(waitFor([&] { return selectedLine() == "docs/"; }));
    EXPECT_EQ(editText(), "docs/");  // a folder chosen in the list keeps its "/"

    terminal().PushKey(KeyEnter);
    EXPECT_TRUE(waitFor([&] {
        return listed() == std::vector<std::string>{"..", "sub/"};
    })) << ::testing::PrintToString(listed());
    EXPECT_EQ(folderLabel(), tree.Path("docs"));
    EXPECT_EQ(selectedLine(), "..");
    EXPECT_FALSE(selectEnabled());

    terminal().PushKey(KeyBackspace);
    EXPECT_TRUE(waitFor([&] { return listed().size() == 4 && folderLabel() == tree.Root(); }));
    terminal().PushKey(KeyArrowDown);  // Alpha/
    ASSERT_TRUE(waitFor([&] { return selectedLine() == "Alpha/"; }));
    click(ButtonX, OpenY);
    EXPECT_TRUE(waitFor([&] { return listed() == std::vector<std::string>{".."}; }));
    EXPECT_EQ(folderLabel(), tree.Path("Alpha"));

    terminal().PushKey(KeyEnter);  // ".." goes up again
    EXPECT_TRUE(waitFor([&] { return folderLabel() == tree.Root(); }));
    click(ButtonX, CancelY);
    EXPECT_FALSE(outcomeOf().selected);
}

TEST_F(FileSelectDialogTest, AtTheRootThereIsNoParentEntry) {
    open({"*", "/", true, true});
    ASSERT_EQ(folderLabel(), "/");
    EXPECT_NE(listed().front(), "..");
    EXPECT_TRUE(selectEnabled());  // the first entry is a folder
    const std::vector<std::string> rootLines = listed();
    terminal().PushKey(KeyBackspace2);  // nothing above the root
    terminal().PushKey(KeyArrowDown);
    EXPECT_TRUE(waitFor([&] { return selectedLine() == rootLines.at(1); }));
    EXPECT_EQ(folderLabel(), "/");
    EXPECT_EQ(listed(), rootLines);
    terminal().PushKey(KeyCtrlW);
    terminal().PushKey(KeyCtrlC);
    EXPECT_FALSE(outcomeOf().selected);
}

// The installer's use: a folder is chosen, Select gives the listed folder joined with it.
TEST_F(FileSelectDialogTest, SelectingAFolderFromTheList) {
    open({"*", tree.Root(), true, true});
    ASSERT_TRUE(waitFor([&] { return listed().size() == 4; }));
    terminal().PushKey(KeyArrowDown);
    terminal().PushKey(KeyArrowDown);
    ASSERT_TRUE(waitFor([&] { return selectedLine() == "docs/" && selectEnabled(); }));
    click(ButtonX, SelectY);
    const Outcome out = outcomeOf();
    EXPECT_TRUE(out.selected);
    EXPECT_EQ(out.path, tree.Path("docs"));
    EXPECT_TRUE(out.exists);
}

TEST_F(FileSelectDialogTest, TypingANameFollowsTheListAndGatesSelect) {
    open({"*", tree.Root(), true, true});
    ASSERT_TRUE(waitFor([&] { return listed().size() == 4; }));
    click(EditX + 3, EditY);  // the edit field takes the focus
    terminal().PushText("ALPHA");
    // The list follows the typed prefix; the exact name in another case enables Select.
    EXPECT_TRUE(waitFor([&] { return editText() == "ALPHA" && selectedLine() == "Alpha/"; }));
    EXPECT_TRUE(selectEnabled());
    EXPECT_TRUE(openEnabled());

    terminal().PushKey(KeyArrowDown);  // moves the list; the field shows the name bare
    EXPECT_TRUE(waitFor([&] { return editText() == "docs" && selectedLine() == "docs/"; }));
    terminal().PushKey(KeyArrowUp);
    EXPECT_TRUE(waitFor([&] { return editText() == "Alpha" && selectedLine() == "Alpha/"; }));

    terminal().PushKey(KeyCtrlR);  // clear
    terminal().PushText("zz");     // nothing begins with it: Select goes off
    EXPECT_TRUE(waitFor([&] { return editText() == "zz" && !selectEnabled(); }));
    click(ButtonX, SelectY);  // a disabled button does nothing but take the focus

    click(EditX, EditY);
    terminal().PushKey(KeyCtrlR);
    terminal().PushText("do");  // a prefix only: not yet the name
    EXPECT_TRUE(waitFor([&] { return editText() == "do" && selectedLine() == "docs/"; }));
    EXPECT_FALSE(selectEnabled());
    terminal().PushText("cs");
    EXPECT_TRUE(waitFor([&] { return editText() == "docs" && selectEnabled(); }));
    click(ButtonX, SelectY);
    const Outcome out = outcomeOf();
    EXPECT_TRUE(out.selected);
    EXPECT_EQ(out.path, tree.Path("docs"));
}

// A typed text is joined under the listed folder, a leading "/" included; Exists tells
// whether the result is there.
TEST_F(FileSelectDialogTest, TypedPathsAreJoinedUnderTheListedFolder) {
    struct Case {
        std::string typed, path;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"/docs/guide.md", tree.Path("docs/guide.md"), true},
        {"new/file", tree.Path("new/file"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open({"*", tree.Root(), false, false});
        ASSERT_TRUE(waitFor([&] { return listed().size() == 9; }));
        terminal().PushKey(KeyEnd);  // a file: Select goes on
        ASSERT_TRUE(waitFor([&] { return editText() == "Zeta.TXT" && selectEnabled(); }));
        click(EditX, EditY);
        terminal().PushKey(KeyCtrlR);
        terminal().PushText(c.typed);
        ASSERT_TRUE(waitFor([&] { return editText() == c.typed; }));
        click(ButtonX, SelectY);
        const Outcome out = outcomeOf();
        EXPECT_TRUE(out.selected);
        EXPECT_EQ(out.path, c.path);
        EXPECT_EQ(out.exists, c.exists);
    }
}

// Names are the file system's: an escape, a bell or a carriage return in one is shown as
// a substitute cell and does not reach the terminal, so the frame stays where it is.
TEST_F(FileSelectDialogTest, ControlCharactersInNamesKeepTheFrame) {
    tree.Folder("odd/cr\rXX");
    tree.Folder("odd/evil\x1B]2;TITLE\adir");
    open({"*", tree.Path("odd"), true, true});
    ASSERT_TRUE(waitFor([&] { return listed().size() == 3; }));
    EXPECT_ROWS(testsupport::CropRows(dialogRows(), WindowX, ListY, WindowW, 3),
                {
                    "| ..                                            ^            |",
                    "| cr\uFFFDXX/                                        O            |",
                    "| evil\uFFFD]2;TITLE\uFFFDdir/                            |   Open     |",
                });
    terminal().PushKey(KeyArrowDown);
    terminal().PushKey(KeyArrowDown);
    // The edit field shows the chosen name the same way.
    EXPECT_TRUE(waitFor([&] { return editText() == "evil\uFFFD]2;TITLE\uFFFDdir/"; }));
    EXPECT_EQ(cell(dialogRows(), 71, EditY, 1), "|");
    terminal().PushKey(KeyCtrlW);
    terminal().PushKey(KeyCtrlC);
    EXPECT_FALSE(outcomeOf().selected);
}

// A typed name finds a listed folder whatever the case, in any script with case.
TEST_F(FileSelectDialogTest, TypedNamesMatchFoldersInAnyScriptWithoutRegardToCase) {
    tree.Folder("cases/\u2D00\u2D01");          // Georgian small letters
    tree.Folder("cases/\U00010428\U00010429");  // Deseret small letters
    open({"*", tree.Path("cases"), true, true});
    ASSERT_TRUE(waitFor([&] { return listed().size() == 3; }));
    click(EditX, EditY);
    terminal().PushText("\U00010400\U00010401");  // Deseret capitals
    EXPECT_TRUE(
        waitFor([&] { return selectedLine() == "\U00010428\U00010429/" && selectEnabled(); }));
    terminal().PushKey(KeyCtrlR);
    terminal().PushText("\u10A0\u10A1");  // Georgian capitals
    EXPECT_TRUE(waitFor([&] { return selectedLine() == "\u2D00\u2D01/" && selectEnabled(); }));
    click(ButtonX, CancelY);
    EXPECT_FALSE(outcomeOf().selected);
}

TEST_F(FileSelectDialogTest, CancelAndCloseEndWithoutASelection) {
    open({"*", tree.Root(), false, false});
    terminal().PushKey(KeyEnd);
    ASSERT_TRUE(waitFor([&] { return selectEnabled(); }));
    click(ButtonX, CancelY);
    Outcome out = outcomeOf();
    EXPECT_FALSE(out.selected);
    EXPECT_EQ(out.path, "");

    open({"*", tree.Root(), false, false});
    click(70, WindowY);  // the window's close button
    out = outcomeOf();
    EXPECT_FALSE(out.selected);
    EXPECT_TRUE(waitFor([&] { return shownRow(0, 0, 10) == "+[_^]=Main"; }));
    EXPECT_EQ(WindowManager().getWindowList(), ControlList{mainWindow});
}

}  // namespace
}  // namespace panekit
