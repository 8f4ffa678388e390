// FileSelectDialog: the toolkit's modal chooser for a file or a folder. It lists one
// folder of the real file system (".." for the parent, folders with a trailing "/",
// then the files that the masks accept), with Open, Select and Cancel buttons and an
// edit field in which a name can be typed.
//
//   auto dlg = CreateFileSelectDialog(" Destination Folder ", "*", "/usr/local", true, true,
//                                     "Selected folder:", "OK", "Select", "Cancel");
//   dlg->OnClose([dlg] { if (dlg->Selected) Use(dlg->FilePath); });
//
// Keys: in the list, Enter or Open enters a folder and Backspace goes to the parent; in
// the edit field, Arrow Up and Down move the selection. The dialog is created and driven
// on the main loop's task. It stays alive while its window is on the screen, whether or
// not the caller keeps the returned pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panekit/consts.h"
#include "panekit/dialogs/dialog_ending.h"

namespace panekit {

class Window;
class ListBox;
class EditField;
class Label;
class Button;

class FileSelectDialog : public std::enable_shared_from_this<FileSelectDialog> {
  public:
    // Use CreateFileSelectDialog.
    FileSelectDialog() = default;
    FileSelectDialog(const FileSelectDialog&) = delete;
    FileSelectDialog& operator=(const FileSelectDialog&) = delete;

    // Called once, on the main loop's task, when the dialog ends; the outcome fields
    // hold their final values by then. Replaces an earlier callback. When the dialog
    // ended before any callback was installed, fn runs at once on the calling task;
    // after a callback has run, later ones are dropped.
    void OnClose(std::function<void()> fn);

    // The dialog's window; it belongs to the composer from creation on.
    std::shared_ptr<Window> View;
    // The outcome: the chosen path (the listed folder joined with the typed name, or with
    // the selected entry when nothing is typed), whether it existed when Select was
    // pressed, and whether the dialog ended with Select (false after Cancel or a close).
    std::string FilePath;
    bool Exists = false;
    bool Selected = false;

  private:
    friend std::shared_ptr<FileSelectDialog> CreateFileSelectDialog(
        const std::string& title, const std::string& fileMasks, const std::string& initPath,
        bool selectDir, bool mustExist, const std::string& strSelObj, const std::string& strOpenBtn,
        const std::string& strSelBtn, const std::string& strCancelBtn);

    struct Captions {
        std::string selectedObject, open, select, cancel;
    };
    void buildContents(const Captions& captions);
    void installHandlers();

    void detectPath();
    Error populateFiles();
    bool fileFitsMask(const std::string& name, bool isDir) const;
    void selectFirst();
    void pathUp();
    void pathDown(const std::string& dir);
    void updateEditBox();

    void cancelClicked();
    void selectClicked();
    bool closeRequested(const Event& ev);
    void itemSelected(const std::string& entry);
    void openClicked();
    void editChanged();
    bool editKeyPressed(KeyCode key);
    bool listKeyPressed(KeyCode key);
    // Leaves DialogAlive; false when the dialog had already ended.
    bool markEnded(std::int64_t outcome);

    std::vector<std::string> fileMasks;
    std::string currPath;
    bool mustExist = false;
    bool selectDir = false;
    std::atomic<std::int64_t> result{DialogAlive};

    std::shared_ptr<ListBox> listBox;
    std::shared_ptr<EditField> edFile;
    std::shared_ptr<Label> curDir;
    std::shared_ptr<Button> btnSelect;
    std::shared_ptr<Button> btnOpen;
    std::shared_ptr<Button> btnCancel;
    // The close callback, and the reference that keeps the dialog alive while its window
    // is up.
    DialogEnding ending;
};

using FileSelectDialogPtr = std::shared_ptr<FileSelectDialog>;

// Opens the dialog at (10, 4) on top of every window, titled "title (fileMasks)".
// fileMasks holds shell patterns separated by "," or ":" ("" or "*" lists every file).
// initPath is the folder to list first; a path that does not exist lists its nearest
// existing ancestor, an empty one the working folder. With selectDir a folder is chosen
// and no file is listed; with mustExist a typed name enables Select only when it names
// a listed entry. Empty captions take "Selected object:", "Open", "Select", "Cancel".
FileSelectDialogPtr CreateFileSelectDialog(const std::string& title, const std::string& fileMasks,
                                           const std::string& initPath, bool selectDir,
                                           bool mustExist, const std::string& strSelObj,
                                           const std::string& strOpenBtn,
                                           const std::string& strSelBtn,
                                           const std::string& strCancelBtn);

}  // namespace panekit
