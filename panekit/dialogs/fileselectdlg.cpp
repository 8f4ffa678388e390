/*
 * Runs a modal chooser that shows one folder at a time. CreateFileSelectDialog settles the start
 * folder, builds the controls, connects their handlers and fills the list; after that the
 * controls' events drive everything. A change of folder updates currPath first, then the path
 * label, the list and the selection, because populateFiles reads currPath. The text of a list
 * entry also carries its kind: a trailing slash means a folder and ".." the parent. Select, Cancel
 * and a close of the window all pass through markEnded, and only the first of them goes on to
 * ending.End().
 */
#include "panekit/dialogs/fileselectdlg.h"

#include <algorithm>
#include <utility>

#include "panekit/controls/button.h"
#include "panekit/controls/edit.h"
#include "panekit/controls/frame.h"
#include "panekit/controls/label.h"
#include "panekit/controls/listbox.h"
#include "panekit/core/composer.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/dialogs/folder_listing.h"
#include "panekit/term/terminal.h"

namespace panekit {

namespace {

constexpr const char* ParentEntry = "..";
// What result holds once Select or Cancel answered.
constexpr std::int64_t EndedBySelect = DialogButton1;
constexpr std::int64_t EndedByCancel = DialogButton2;

bool endsWithSlash(const std::string& s) { return s.ends_with('/'); }

// The window keeps the sizes it was built with; when its bottom border would fall below
// the last row (a list of H - 20 rows from row 4 needs 25 rows), it moves up just enough,
// at most to the top row.
void keepBottomOnScreen(Window& view) {
    const int screenH = term::CurrentTerminal().Size().second;
    const auto [x, y] = view.Pos();
    const int height = view.Size().second;
    if (y + height <= screenH) return;
    // On a screen of 30 rows, a window of 28 rows at row 4 would end at 32, so it moves to row 2.
    // The children are then placed again for the new position.
    view.SetPos(x, std::max(0, screenH - height));
    view.PlaceChildren();
}

std::string orDefault(const std::string& caption, const char* fallback) {
    return caption.empty() ? std::string(fallback) : caption;
}

}  // namespace

FileSelectDialogPtr CreateFileSelectDialog(const std::string& title, const std::string& fileMasks,
                                           const std::string& initPath, bool selectDir,
                                           bool mustExist, const std::string& strSelObj,
                                           const std::string& strOpenBtn,
                                           const std::string& strSelBtn,
                                           const std::string& strCancelBtn) {
    auto dlg = std::make_shared<FileSelectDialog>();
    dlg->selectDir = selectDir;
    dlg->mustExist = mustExist;
    // An empty string leaves the list of masks empty, which FileFitsMask takes as accepting every
    // file.
    if (!fileMasks.empty()) dlg->fileMasks = SplitFileMasks(fileMasks);

    const FileSelectDialog::Captions captions{
        orDefault(strSelObj, "Selected object:"), orDefault(strOpenBtn, "Open"),
        orDefault(strSelBtn, "Select"), orDefault(strCancelBtn, "Cancel")};

    // The callback captures dlg and captions by reference, so it relies on being run before
    // AddWindow returns.
    WindowManager().AddWindow(
        10, 4, 20, 16, title + " (" + fileMasks + ")", [&](const std::shared_ptr<Window>& view) {
            dlg->View = view;
            dlg->View->SetModal(true);
            dlg->View->SetPack(Vertical);
            dlg->currPath = initPath;
            // Must come before the label and the list are filled, since it may replace currPath
            // with an existing ancestor or the working folder.
            dlg->detectPath();
            dlg->buildContents(captions);
            keepBottomOnScreen(*dlg->View);
            dlg->installHandlers();
            dlg->curDir->SetTitle(dlg->currPath);
            dlg->populateFiles();  // an unreadable folder simply lists ".." only
            dlg->selectFirst();
            ActivateControl(dlg->View, dlg->listBox);
            // The handlers hold the dialog only weakly, so without this reference a caller that
            // drops its pointer would leave a window whose buttons do nothing.
            dlg->ending.Hold(dlg);
        });
    return dlg;
}

// The window stacks its children vertically: path label, list frame, name frame. The list and the
// edit field are sized from the screen as it is now: 80 x 30 cells give a list of 10 rows and a
// field 58 wide.
void FileSelectDialog::buildContents(const Captions& captions) {
    const auto [screenW, screenH] = term::CurrentTerminal().Size();

    curDir = CreateLabel(View, AutoSize, AutoSize, "", Fixed);
    curDir->SetTextDisplay(AlignRight);

    auto listFrame = CreateFrame(View, 1, 1, BorderNone, 1);
    listFrame->SetPaddings(1, 1);
    listFrame->SetPack(Horizontal);
    listBox = CreateListBox(listFrame, 16, screenH - 20, 1);

    auto nameFrame = CreateFrame(View, 1, 1, BorderNone, Fixed);
    nameFrame->SetPack(Vertical);
    nameFrame->SetPaddings(1, 0);
    CreateLabel(nameFrame, 9, AutoSize, captions.selectedObject, 1);
    edFile = CreateEditField(nameFrame, screenW - 22, "", 1);

    // The parent is listFrame, which packs horizontally, so the buttons stand beside the list
    // although they are created after the name frame.
    auto buttonFrame = CreateFrame(listFrame, 1, 1, BorderNone, Fixed);
    buttonFrame->SetPack(Vertical);
    buttonFrame->SetPaddings(1, 1);
    btnOpen = CreateButton(buttonFrame, 9, AutoSize, captions.open, Fixed);
    btnSelect = CreateButton(buttonFrame, 9, AutoSize, captions.select, Fixed);
    btnCancel = CreateButton(buttonFrame, 9, AutoSize, captions.cancel, Fixed);
}

// Every handler holds the dialog weakly: the dialog keeps its window, so a strong
// reference from the window's controls would keep both alive for good.
void FileSelectDialog::installHandlers() {
    std::weak_ptr<FileSelectDialog> weak = weak_from_this();
    btnCancel->OnClick([weak](const Event&) {
        if (auto dlg = weak.lock()) dlg->cancelClicked();
    });
    btnSelect->OnClick([weak](const Event&) {
        if (auto dlg = weak.lock()) dlg->selectClicked();
    });
    View->OnClose([weak](const Event& ev) {
        auto dlg = weak.lock();
        // With the dialog gone there is nothing left to end, so the close is agreed to.
        return dlg ? dlg->closeRequested(ev) : true;
    });
    listBox->OnSelectItem([weak](Event ev) {
        if (auto dlg = weak.lock()) dlg->itemSelected(ev.Msg);
    });
    listBox->OnKeyPress([weak](KeyCode key) {
        auto dlg = weak.lock();
        return dlg && dlg->listKeyPressed(key);
    });
    btnOpen->OnClick([weak](const Event&) {
        if (auto dlg = weak.lock()) dlg->openClicked();
    });
    edFile->OnChange([weak](const Event&) {
        if (auto dlg = weak.lock()) dlg->editChanged();
    });
    edFile->OnKeyPress([weak](KeyCode key, std::int32_t) {
        auto dlg = weak.lock();
        return dlg && dlg->editKeyPressed(key);
    });
}

void FileSelectDialog::OnClose(std::function<void()> fn) { ending.Listen(std::move(fn)); }

// Listing.

void FileSelectDialog::detectPath() { currPath = DetectStartPath(currPath); }

Error FileSelectDialog::populateFiles() {
    listBox->Clear();
    // A path that is its own parent is the root and gets no "..". The entry is added before the
    // folder is read, so a failed read still leaves a way up.
    if (ParentPath(currPath) != currPath) listBox->AddItem(ParentEntry);
    std::vector<FolderEntry> entries;
    if (Error err = ReadFolder(currPath, entries); !err.empty()) return err;
    SortFolderEntries(entries);
    for (const auto& entry : entries) {
        if (fileFitsMask(entry.name, entry.isDir)) listBox->AddItem(EntryListText(entry));
    }
    return {};
}

bool FileSelectDialog::fileFitsMask(const std::string& name, bool isDir) const {
    return FileFitsMask(FolderEntry{name, isDir}, selectDir, fileMasks);
}

void FileSelectDialog::selectFirst() {
    listBox->SelectItem(0);
    btnSelect->SetEnabled(listBox->SelectedItemText() != ParentEntry);
}

void FileSelectDialog::pathUp() {
    const std::string parent = ParentPath(currPath);
    // At the root the list and its selection stay as they are.
    if (parent == currPath) return;
    currPath = parent;
    curDir->SetTitle(currPath);
    populateFiles();
    selectFirst();
}

// Takes the entry as the list shows it, with its trailing slash.
void FileSelectDialog::pathDown(const std::string& dir) {
    currPath = JoinPath(currPath, dir);
    curDir->SetTitle(currPath);
    populateFiles();
    selectFirst();
}

// Copies the selected entry into the edit field without its slash, "src/" as "src". The field is
// emptied for "..", and for a folder when a file is to be chosen.
void FileSelectDialog::updateEditBox() {
    const std::string s = listBox->SelectedItemText();
    if (s.empty() || s == ParentEntry || (endsWithSlash(s) && !selectDir)) {
        edFile->Clear();
        return;
    }
    edFile->SetTitle(endsWithSlash(s) ? s.substr(0, s.size() - 1) : s);
}

// Ending the dialog.

bool FileSelectDialog::markEnded(std::int64_t outcome) {
    std::int64_t expected = DialogAlive;
    return result.compare_exchange_strong(expected, outcome);
}

// The result is marked before the window is destroyed, so a close request arriving meanwhile finds
// the dialog ended and does nothing more. End comes last because the callback reads the outcome
// fields.
void FileSelectDialog::cancelClicked() {
    if (!markEnded(EndedByCancel)) return;
    WindowManager().DestroyWindow(View);
    {
        ScopedUpdate update(WindowManager());
        Selected = false;
    }
    ending.End();
}

void FileSelectDialog::selectClicked() {
    if (!markEnded(EndedBySelect)) return;
    WindowManager().DestroyWindow(View);
    // The controls can still be read after the window is destroyed, because the dialog holds its
    // own references to them.
    const std::string typed = edFile->Title();
    std::string path = JoinPath(currPath, typed.empty() ? listBox->SelectedItemText() : typed);
    // The file system is asked before the update lock is taken, so a slow disk does not hold up
    // others that need the lock.
    const bool exists = PathExists(path);
    {
        ScopedUpdate update(WindowManager());
        Selected = true;
        FilePath = std::move(path);
        Exists = exists;
    }
    ending.End();
}

// Never refuses. It writes no outcome fields, so Selected keeps its initial false.
bool FileSelectDialog::closeRequested(const Event& ev) {
    if (!markEnded(DialogClosed)) return true;
    // X = 1: the composer removes the window itself once we agree.
    if (ev.X != 1) WindowManager().DestroyWindow(View);
    ending.End();
    return true;
}

// Handlers of the controls.

void FileSelectDialog::itemSelected(const std::string& entry) {
    if (entry == ParentEntry) {
        btnSelect->SetEnabled(false);
        btnOpen->SetEnabled(true);
        return;
    }
    if (endsWithSlash(entry)) {
        btnOpen->SetEnabled(true);
        if (!selectDir) {
            btnSelect->SetEnabled(false);
            return;
        }
    } else {
        btnOpen->SetEnabled(false);
    }
    // Reached for a file, or for a folder when folders are chosen.
    btnSelect->SetEnabled(true);
    // Runs editChanged at once, which settles both buttons again.
    edFile->SetTitle(entry);
}

// Does nothing for a file, for which itemSelected switches Open off.
void FileSelectDialog::openClicked() {
    const std::string entry = listBox->SelectedItemText();
    if (entry == ParentEntry) {
        pathUp();
    } else if (endsWithSlash(entry)) {
        pathDown(entry);
    }
}

// Keeps list and buttons in step with the typed text. While the text is a prefix of the selected
// entry, ignoring case, the selection stays; otherwise it moves to the entry the list finds. With
// mustExist and "notes.txt" selected, "no" leaves Select off and "NOTES.TXT" switches it on.
void FileSelectDialog::editChanged() {
    const std::string text = edFile->Title();
    const std::string typed = LowerText(text);
    std::string s = listBox->SelectedItemText();
    if (!LowerText(s).starts_with(typed)) {
        const std::int64_t i = listBox->PartialFindItem(text, false);
        if (i == -1) {
            // Without mustExist a new name is allowed, so the buttons are left as they were.
            if (mustExist) btnSelect->SetEnabled(false);
            return;
        }
        s = listBox->Item(i).first;
        listBox->SelectItem(i);
    }
    const bool dir = endsWithSlash(s);
    // Folders are listed with a slash, so a typed "src" equals "src/" only through the second
    // test.
    const bool equal = EqualFold(s, text) || EqualFold(s, text + "/");
    btnOpen->SetEnabled(dir || s == ParentEntry);
    if (dir) {
        btnSelect->SetEnabled(selectDir && (equal || !mustExist));
    } else {
        btnSelect->SetEnabled(equal || !mustExist);
    }
}

// The arrows count as used even at either end of the list, where the selection cannot move.
bool FileSelectDialog::editKeyPressed(KeyCode key) {
    const std::int64_t selected = listBox->SelectedItem();
    if (key == KeyArrowUp) {
        if (selected > 0) {
            listBox->SelectItem(selected - 1);
            updateEditBox();
        }
        return true;
    }
    if (key == KeyArrowDown) {
        if (selected < listBox->ItemCount() - 1) {
            listBox->SelectItem(selected + 1);
            updateEditBox();
        }
        return true;
    }
    return false;
}

bool FileSelectDialog::listKeyPressed(KeyCode key) {
    if (key == KeyBackspace || key == KeyBackspace2) {
        pathUp();
        return true;
    }
    // Enter on a file falls through to the end and is reported as not used.
    if (key != KeyEnter) return false;
    const std::string entry = listBox->SelectedItemText();
    if (entry == ParentEntry) {
        pathUp();
        return true;
    }
    if (endsWithSlash(entry)) {
        pathDown(entry);
        return true;
    }
    return false;
}

}  // namespace panekit
