// A vertical list of text lines (colour tags allowed) with one selected line, a scroll
// bar in its rightmost column, keyboard and mouse navigation, and a callback for each
// change of selection.
//
// The lines may be appended from another task (the installer's log) while the main loop
// draws: AddItem holds the control's lock for writing, Draw holds it for reading, and
// event handling holds it for writing around each navigation step; the other public
// operations take it too. Callbacks run with the lock released, so they may use the
// list box themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panekit/core/base_control.h"

namespace panekit {

// Scroll-bar arithmetic in single precision, truncated toward zero.
// The thumb's index in a track of length - 2 cells for line itemNo; -1 for no line.
std::int64_t ThumbPosition(std::int64_t itemNo, std::int64_t itemCount, std::int64_t length);
// The line for a click on track row position (1 = the first cell below the up arrow);
// -1 when there is nothing to select.
std::int64_t ItemByThumbPosition(std::int64_t position, std::int64_t itemCount,
                                 std::int64_t length);

class ListBox : public BaseControl {
  public:
    void Draw() override;
    bool ProcessEvent(const Event& ev) override;

    // Appends a line and, with AddItemMoveDown set, moves the selection one line down.
    // Callable from any task.
    void AddItem(const std::string& item);
    void Clear();
    // Selects line id and scrolls it into view; false when there is no such line. No
    // callback runs.
    bool SelectItem(std::int64_t id);
    std::int64_t SelectedItem() const;
    // The selected line, or "" without a selection.
    std::string SelectedItemText() const;
    // The line and true, or "" and false when there is no line id.
    std::pair<std::string, bool> Item(std::int64_t id) const;
    std::int64_t ItemCount() const;
    // The index of the line shown in the first row.
    std::int64_t TopLine() const;
    // The first line that begins with text, or -1; without case sensitivity both are
    // lower-cased first.
    std::int64_t PartialFindItem(const std::string& text, bool caseSensitive) const;
    // Scrolls so that the selected line is visible.
    void EnsureVisible();

    // Reports a changed or confirmed selection: Y = the line's index, Msg = its text.
    void OnSelectItem(std::function<void(Event)> fn) { onSelectItem = std::move(fn); }
    // Sees each key first; true = the key is used up.
    void OnKeyPress(std::function<bool(KeyCode)> fn) { onKeyPress = std::move(fn); }

    // AddItem also moves the selection one line down. Set it before lines arrive.
    bool AddItemMoveDown = false;

  private:
    friend std::shared_ptr<ListBox> CreateListBox(const ControlPtr& parent, int width, int height,
                                                  int scale);

    // The unlocked forms of the public operations, for use under the lock.
    bool selectItem(std::int64_t id);
    void ensureVisible();
    std::string selectedText() const;

    // Navigation steps; each that changes the selection leaves a report in pendingReport.
    void home();
    void end();
    void moveUp(std::int64_t dy);
    void moveDown(std::int64_t dy);
    bool processMouseClick(const Event& ev);
    bool processKey(const Event& ev);
    void recalcPositionByScroll();
    void report();
    // Calls onSelectItem with a pending report, outside the lock.
    void deliverReport(std::optional<Event> pending);
    std::optional<Event> takeReport();

    void drawItems(ColorAttr listText, ColorAttr listBack, ColorAttr selText, ColorAttr selBack);
    void drawScroll();

    std::vector<std::string> items;
    std::int64_t currSelection = -1;
    std::int64_t topLine = 0;
    std::int64_t buttonPos = -1;
    std::function<void(Event)> onSelectItem;
    std::function<bool(KeyCode)> onKeyPress;
    std::optional<Event> pendingReport;
};

// width AutoSize becomes 5, height AutoSize 3; the minimum size is the size. A tab
// stop; a negative scale is left unset. A non-null parent gets it as its last child.
std::shared_ptr<ListBox> CreateListBox(const ControlPtr& parent, int width, int height, int scale);

}  // namespace panekit
