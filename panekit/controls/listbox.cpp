/*
 * Keeps a list of lines with one selection and the index of the first visible line, and turns
 * keys, clicks and appended lines into changes of these. Public operations take the lock and call
 * the unlocked helpers, because the mutex must not be locked again by its holder. A navigation
 * step may leave a report in a single slot; the caller takes it out before releasing the lock and
 * delivers it afterwards. Drawing reads the same state under a shared lock and derives the thumb
 * from the selection.
 */
#include "panekit/controls/listbox.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "panekit/core/composer.h"
#include "panekit/draw/lower_case.h"
#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"

namespace panekit {

std::int64_t ThumbPosition(std::int64_t itemNo, std::int64_t itemCount, std::int64_t length) {
    if (itemNo < 0) return -1;
    // The last line goes to the last track cell, index length - 3. Returning here also keeps a
    // single line from dividing by zero below.
    if (itemNo >= itemCount - 1) return length - 3;
    if (length - 2 < 4) return 0;
    const float share = static_cast<float>(itemNo) / static_cast<float>(itemCount - 1);
    return static_cast<std::int64_t>(share * static_cast<float>(length - 3));
}

std::int64_t ItemByThumbPosition(std::int64_t position, std::int64_t itemCount,
                                 std::int64_t length) {
    if (position < 1 || itemCount < 1) return -1;
    if (itemCount == 1) return 0;
    // A track of one cell has no distance to divide by, so it stands for the first line.
    if (length - 3 == 0) return 0;
    const float exact = static_cast<float>(itemCount - 1) * static_cast<float>(position - 1) /
                        static_cast<float>(length - 3);
    auto item = static_cast<std::int64_t>(exact + 0.9f);
    return std::clamp<std::int64_t>(item, 0, itemCount - 1);
}

std::shared_ptr<ListBox> CreateListBox(const ControlPtr& parent, int width, int height, int scale) {
    auto box = std::make_shared<ListBox>();
    if (width == AutoSize) width = 5;
    if (height == AutoSize) height = 3;

    box->SetSize(width, height);
    box->SetConstraints(width, height);
    box->SetParent(parent);
    box->SetTabStop(true);
    box->SetScale(scale);

    if (parent) parent->AddChild(box);
    return box;
}

// Lines and selection.

void ListBox::AddItem(const std::string& item) {
    std::optional<Event> pending;
    {
        std::unique_lock lock(mtx);
        items.push_back(item);
        if (AddItemMoveDown) moveDown(1);
        // Taken under the same lock as the step that left it, so a step on another task cannot
        // replace it first.
        pending = takeReport();
    }
    deliverReport(std::move(pending));
}

void ListBox::Clear() {
    std::unique_lock lock(mtx);
    items.clear();
    // Selection and scroll position go back with the lines, since an old topLine would point past
    // the lines added next.
    currSelection = -1;
    topLine = 0;
}

bool ListBox::SelectItem(std::int64_t id) {
    std::unique_lock lock(mtx);
    return selectItem(id);
}

bool ListBox::selectItem(std::int64_t id) {
    // A rejected id leaves both selection and scroll position as they were.
    if (id < 0 || id >= static_cast<std::int64_t>(items.size())) return false;
    currSelection = id;
    ensureVisible();
    return true;
}

std::int64_t ListBox::SelectedItem() const {
    std::shared_lock lock(mtx);
    return currSelection;
}

std::string ListBox::SelectedItemText() const {
    std::shared_lock lock(mtx);
    return selectedText();
}

std::string ListBox::selectedText() const {
    if (currSelection < 0 || currSelection >= static_cast<std::int64_t>(items.size())) return "";
    return items[currSelection];
}

std::pair<std::string, bool> ListBox::Item(std::int64_t id) const {
    std::shared_lock lock(mtx);
    if (id < 0 || id >= static_cast<std::int64_t>(items.size())) return {"", false};
    return {items[id], true};
}

std::int64_t ListBox::ItemCount() const {
    std::shared_lock lock(mtx);
    return static_cast<std::int64_t>(items.size());
}

std::int64_t ListBox::TopLine() const {
    std::shared_lock lock(mtx);
    return topLine;
}

std::int64_t ListBox::PartialFindItem(const std::string& text, bool caseSensitive) const {
    std::shared_lock lock(mtx);
    const std::string wanted = caseSensitive ? text : LowerText(text);
    for (std::size_t i = 0; i < items.size(); i++) {
        const std::string line = caseSensitive ? items[i] : LowerText(items[i]);
        // A line shorter than the wanted text never matches, and an empty text matches the first
        // line.
        if (line.compare(0, wanted.size(), wanted) == 0) return static_cast<std::int64_t>(i);
    }
    return -1;
}

void ListBox::EnsureVisible() {
    std::unique_lock lock(mtx);
    ensureVisible();
}

void ListBox::ensureVisible() {
    const auto n = static_cast<std::int64_t>(items.size());
    const std::int64_t h = height;
    if (n <= h || currSelection == -1) return;
    const std::int64_t diff = currSelection - topLine;
    // A selection already in view leaves the scroll position alone, so moving inside the visible
    // rows does not shift the list.
    if (diff >= 0 && diff < h) return;
    if (diff < 0) {
        topLine = currSelection;
        return;
    }
    const std::int64_t top = currSelection - h + 1;
    // Scrolling down puts the selection in the last row: with 20 lines, 5 rows and selection 10,
    // the top becomes 6. The other branch limits the top to n - h, so that no empty rows follow
    // the last line.
    topLine = n - top > h ? top : n - h;
}

// Navigation. Each step that changes the selection leaves a report for onSelectItem.

void ListBox::report() {
    Event ev;
    ev.Type = EventKey;  // every field but Y and Msg stays zero
    ev.Y = currSelection;
    ev.Msg = selectedText();
    pendingReport = std::move(ev);
}

std::optional<Event> ListBox::takeReport() {
    std::optional<Event> pending = std::move(pendingReport);
    // A moved-from optional still holds a value, so without the reset the next call would deliver
    // an emptied report.
    pendingReport.reset();
    return pending;
}

void ListBox::deliverReport(std::optional<Event> pending) {
    // The callback may call the list box again, which would deadlock if a caller still held the
    // lock here.
    if (pending && onSelectItem) onSelectItem(std::move(*pending));
}

void ListBox::home() {
    if (currSelection == 0) return;
    if (!items.empty()) currSelection = 0;
    topLine = 0;
    report();
}

void ListBox::end() {
    const auto n = static_cast<std::int64_t>(items.size());
    if (n == 0 || currSelection == n - 1) return;
    currSelection = n - 1;
    if (n > height) topLine = n - height;
    report();
}

void ListBox::moveUp(std::int64_t dy) {
    if (topLine == 0 && currSelection == 0) return;
    if (currSelection == -1) {
        if (!items.empty()) currSelection = 0;
        return;
    }
    currSelection = std::max<std::int64_t>(currSelection - dy, 0);
    ensureVisible();
    report();
}

void ListBox::moveDown(std::int64_t dy) {
    const auto n = static_cast<std::int64_t>(items.size());
    if (n == 0 || currSelection == n - 1) return;
    currSelection = std::min(currSelection + dy, n - 1);
    ensureVisible();
    report();
}

void ListBox::recalcPositionByScroll() {
    const std::int64_t p =
        ItemByThumbPosition(buttonPos, static_cast<std::int64_t>(items.size()), height);
    if (p < 1) return;
    currSelection = p;
    ensureVisible();
}

// Events.

bool ListBox::ProcessEvent(const Event& ev) {
    if (!BaseControl::Active() || !BaseControl::Enabled()) return false;
    if (ev.Type == EventKey) return processKey(ev);
    if (ev.Type == EventMouse) return processMouseClick(ev);
    return false;
}

bool ListBox::processKey(const Event& ev) {
    // Asked before the lock is taken, so the handler may use the list box itself.
    if (onKeyPress && onKeyPress(ev.Key)) return true;

    bool used = true;
    std::optional<Event> pending;
    {
        std::unique_lock lock(mtx);
        switch (ev.Key) {
            case KeyEnter:
                // Confirms the selection; the window sees Enter too.
                if (currSelection != -1) report();
                used = false;
                break;
            case KeyArrowDown:
                moveDown(1);
                break;
            case KeyArrowUp:
                moveUp(1);
                break;
            case KeyPgdn:
                moveDown(height);
                break;
            case KeyPgup:
                moveUp(height);
                break;
            case KeyEnd:
                end();
                break;
            case KeyHome:
                home();
                break;
            default:
                used = false;
                break;
        }
        // Taken for Enter as well: its report is delivered before the key is answered as unused.
        pending = takeReport();
    }
    deliverReport(std::move(pending));
    return used;
}

bool ListBox::processMouseClick(const Event& ev) {
    if (ev.Key != MouseLeft) return false;

    Event clicked;
    {
        std::unique_lock lock(mtx);
        const auto n = static_cast<std::int64_t>(items.size());
        const std::int64_t dx = ev.X - x;
        const std::int64_t dy = ev.Y - y;

        if (dx == width - 1) {  // the scroll bar
            // Clicks on the bar count as used even when there are too few lines to move between.
            if (dy < 0 || dy >= height || n < 2) return true;
            if (dy == 0) {
                moveUp(1);
            } else if (dy == height - 1) {
                moveDown(1);
            } else {
                buttonPos = dy;
                recalcPositionByScroll();
            }
            std::optional<Event> pending = takeReport();
            // Released by hand because this path returns from inside the locked block and the
            // callback must run unlocked.
            lock.unlock();
            deliverReport(std::move(pending));
            return true;
        }

        if (dx < 0 || dx >= width || dy < 0 || dy >= height) return true;
        if (dy >= n) return true;  // an empty row below the last line

        selectItem(topLine + dy);
        clicked.Y = topLine + dy;
        clicked.Msg = selectedText();
    }

    // The list's lock is released before the composer's is taken: drawing takes them in
    // the other order.
    std::function<void(Event)> callback;
    {
        ScopedUpdate update;
        // The callback is copied under the composer's lock and called after that lock is released
        // too.
        callback = onSelectItem;
    }
    if (callback) callback(std::move(clicked));
    return true;
}

// Drawing.

void ListBox::Draw() {
    std::shared_lock lock(mtx);
    if (hidden) return;
    ScopedAttributes savedColors;

    const bool active = BaseControl::Active();
    const ColorAttr listText = RealColor(fg, style, active ? "EditActiveText" : "EditText");
    const ColorAttr listBack = RealColor(bg, style, active ? "EditActiveBack" : "EditBack");
    const ColorAttr selText = RealColor(fgActive, style, "SelectionText");
    const ColorAttr selBack = RealColor(bgActive, style, "SelectionBack");

    canvas.SetTextColor(listText);
    canvas.SetBackColor(listBack);
    // Clears the full rectangle first, because drawItems paints just the rows that hold a line.
    canvas.FillRect(x, y, width, height, U' ');
    drawItems(listText, listBack, selText, selBack);
    drawScroll();
}

// Only the visible rows are visited; the last column belongs to the scroll bar.
void ListBox::drawItems(ColorAttr listText, ColorAttr listBack, ColorAttr selText,
                        ColorAttr selBack) {
    const auto n = static_cast<std::int64_t>(items.size());
    for (std::int64_t dy = 0, i = topLine; i <= n - 1 && dy <= height - 1; dy++, i++) {
        // Compared by index, so lines with equal text are not highlighted together.
        const bool selected = i == currSelection;
        canvas.SetTextColor(selected ? selText : listText);
        canvas.SetBackColor(selected ? selBack : listBack);
        const int row = y + static_cast<int>(dy);
        canvas.FillRect(x, row, width - 1, 1, U' ');
        canvas.DrawText(x, row, SliceColorized(items[i], 0, width - 1));
    }
}

void ListBox::drawScroll() {
    // Worked out again on each draw, which replaces the row a click on the track stored in
    // buttonPos. Without a selection it is -1.
    buttonPos = ThumbPosition(currSelection, static_cast<std::int64_t>(items.size()), height);
    canvas.DrawScrollBar(x + width - 1, y, 1, height, static_cast<int>(buttonPos));
}

}  // namespace panekit
