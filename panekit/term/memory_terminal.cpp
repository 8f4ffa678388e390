/*
 * Keeps a terminal in memory as two row-major grids. Drawing calls write to the back grid, and
 * Flush counts how it differs from the shown grid, copies it over and wakes threads waiting for a
 * flush count. Events take a separate path: the Push calls append to a queue that PollEvent drains
 * in order. The grids, cursor and counters are guarded by the terminal's own mutex and the queue
 * by a second one inside it, and no method holds both at once.
 */
#include "panekit/term/memory_terminal.h"

#include <algorithm>
#include <cctype>
#include <deque>

#include "panekit/term/utf8.h"

namespace panekit::term {

namespace {

using Lock = std::unique_lock<std::mutex>;

constexpr ColorAttr colorNumberMask = 0x0F;

}  // namespace

struct MemoryTerminal::InputQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TermEvent> events;
    bool closed = false;
    // Counts readers inside PollEvent's wait; it changes only under this queue's mutex, so a
    // waiter sees it in step with the events.
    int waitingReaders = 0;
};

// The parameters hide the members, so the grid size uses this->width, already clamped: a width of
// -5 gives an empty grid. Both grids start equal, so the first Flush counts only cells that
// drawing has changed.
MemoryTerminal::MemoryTerminal(int width, int height)
    : width(std::max(width, 0)),
      height(std::max(height, 0)),
      back(static_cast<std::size_t>(this->width) * this->height),
      shown(back),
      input(std::make_shared<InputQueue>()) {}

MemoryTerminal::~MemoryTerminal() = default;

std::string MemoryTerminal::Init() {
    Lock lock(mutex);
    // A refused Init leaves the count and the closed flag as they were.
    if (!initFailure.empty()) return initFailure;
    ++initCount;
    closed = false;
    return {};
}

void MemoryTerminal::SelectInputMode() {
    Lock lock(mutex);
    inputModeSelected = true;
}

std::pair<int, int> MemoryTerminal::Size() {
    Lock lock(mutex);
    return {width, height};
}

// Reads the size without locking, so the caller must hold the mutex, which is not recursive.
bool MemoryTerminal::inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height;
}

void MemoryTerminal::storeCell(int x, int y, char32_t ch, ColorAttr fg, ColorAttr bg) {
    Lock lock(mutex);
    // The bounds test and the write share one lock, because Resize may replace the grid between
    // calls. At width 80, cell (3, 2) is index 2 * 80 + 3 = 163.
    if (inside(x, y)) back[static_cast<std::size_t>(y) * width + x] = Cell{ch, fg, bg};
}

void MemoryTerminal::Clear(ColorAttr fg, ColorAttr bg) {
    Lock lock(mutex);
    std::fill(back.begin(), back.end(), Cell{U' ', fg, bg});
}

void MemoryTerminal::Flush() {
    Lock lock(mutex);
    int changedCells = 0;
    for (std::size_t i = 0; i < back.size(); ++i) {
        // After a resize every cell counts as changed, even a blank one that equals the blank
        // shown grid.
        if (!shownKnown || back[i] != shown[i]) ++changedCells;
    }
    shown = back;
    shownKnown = true;
    ++flushCount;
    lastChangedCells = changedCells;
    totalChangedCells += changedCells;
    if (frameCheck) {
        // Uses rowsOf because Rows would lock the mutex again.
        auto rows = rowsOf(shown);
        // The counter goes up only when the check refuses the frame, and its old value is 0 just
        // for the first refusal, so later bad frames are counted but do not replace the stored
        // rows.
        if (!frameCheck(rows) && badFrames++ == 0) firstBadFrame = std::move(rows);
    }
    changed.notify_all();
}

void MemoryTerminal::CheckEveryFlush(FrameCheck check) {
    // Setting another check keeps the bad-frame count and the stored frame.
    Lock lock(mutex);
    frameCheck = std::move(check);
}

int MemoryTerminal::BadFrames() const {
    Lock lock(mutex);
    return badFrames;
}

std::vector<std::string> MemoryTerminal::FirstBadFrame() const {
    Lock lock(mutex);
    return firstBadFrame;
}

void MemoryTerminal::SetCursor(int x, int y) {
    Lock lock(mutex);
    cursor = std::make_pair(x, y);
}

void MemoryTerminal::HideCursor() {
    Lock lock(mutex);
    cursor.reset();
}

TermEvent MemoryTerminal::PollEvent() {
    // This local copy keeps the queue alive if the terminal is destroyed while the thread waits,
    // so nothing below may touch the terminal's own members.
    const std::shared_ptr<InputQueue> pending = input;
    Lock lock(pending->mutex);
    ++pending->waitingReaders;
    // Tells WaitUntilInputConsumed that a reader has arrived; the wait below releases the mutex so
    // it can look.
    pending->changed.notify_all();
    pending->changed.wait(lock, [&] { return pending->closed || !pending->events.empty(); });
    --pending->waitingReaders;
    // Reached with an empty queue only after CloseInput. Events still queued at that point are
    // handed out first, then each call returns the interrupt.
    if (pending->events.empty()) {
        TermEvent interrupted;
        interrupted.kind = EventInterrupt;
        return interrupted;
    }
    TermEvent ev = std::move(pending->events.front());
    pending->events.pop_front();
    pending->changed.notify_all();
    return ev;
}

void MemoryTerminal::Close() {
    Lock lock(mutex);
    // Only sets the flag, which a later successful Init clears; the grids stay readable and
    // blocked readers stay blocked.
    closed = true;
}

void MemoryTerminal::FailInit(std::string reason) {
    Lock lock(mutex);
    initFailure = std::move(reason);
}

void MemoryTerminal::Resize(int newWidth, int newHeight) {
    {
        Lock lock(mutex);
        newWidth = std::max(newWidth, 0);
        newHeight = std::max(newHeight, 0);
        Grid resized(static_cast<std::size_t>(newWidth) * newHeight);
        for (int y = 0; y < std::min(height, newHeight); ++y) {
            for (int x = 0; x < std::min(width, newWidth); ++x) {
                // The two grids have different row lengths, so each cell's index is worked out
                // anew: going from width 4 to 6, cell (1, 2) moves from index 9 to 13. The old
                // width must stay in place until this copy is done.
                resized[static_cast<std::size_t>(y) * newWidth + x] =
                    back[static_cast<std::size_t>(y) * width + x];
            }
        }
        back = std::move(resized);
        shown.assign(back.size(), Cell{});
        shownKnown = false;
        width = newWidth;
        height = newHeight;
    }
    // Sent after the grid lock is released, so a reader woken by the event can ask for the size at
    // once and gets the new one. The event carries the clamped sizes.
    TermEvent ev;
    ev.kind = EventResize;
    ev.width = newWidth;
    ev.height = newHeight;
    queue(std::move(ev));
}

void MemoryTerminal::queue(TermEvent ev) {
    Lock lock(input->mutex);
    input->events.push_back(std::move(ev));
    // Readers and WaitUntilInputConsumed share this condition variable, so waking just one thread
    // could pick the wrong one.
    input->changed.notify_all();
}

void MemoryTerminal::PushEvent(const TermEvent& ev) { queue(ev); }

void MemoryTerminal::PushKey(KeyCode key, std::uint8_t mod) {
    TermEvent ev;
    ev.kind = EventKey;
    ev.key = key;
    ev.mod = mod;
    queue(std::move(ev));
}

void MemoryTerminal::PushChar(char32_t ch) {
    TermEvent ev;
    ev.kind = EventKey;
    ev.ch = static_cast<std::int32_t>(ch);
    queue(std::move(ev));
}

void MemoryTerminal::PushText(const std::string& utf8) {
    for (char32_t ch : DecodeUtf8(utf8)) PushChar(ch);
}

void MemoryTerminal::PushMouse(int x, int y, KeyCode button, std::uint8_t mod) {
    TermEvent ev;
    ev.kind = EventMouse;
    ev.mouseX = x;
    ev.mouseY = y;
    ev.key = button;
    ev.mod = mod;
    queue(std::move(ev));
}

void MemoryTerminal::PushError(const std::string& err) {
    TermEvent ev;
    ev.kind = EventError;
    ev.err = err;
    queue(std::move(ev));
}

void MemoryTerminal::CloseInput() {
    Lock lock(input->mutex);
    input->closed = true;
    input->changed.notify_all();
}

// Returns a reference into the terminal, so the caller must hold the mutex for as long as it reads
// the cells.
const MemoryTerminal::Grid& MemoryTerminal::grid(Buffer buffer) const {
    return buffer == Buffer::Back ? back : shown;
}

MemoryTerminal::Cell MemoryTerminal::CellAt(int x, int y, Buffer buffer) const {
    Lock lock(mutex);
    // A position outside gives a blank default cell, which looks the same as an untouched one.
    if (!inside(x, y)) return Cell{};
    return grid(buffer)[static_cast<std::size_t>(y) * width + x];
}

std::vector<std::string> MemoryTerminal::Rows(Buffer buffer) const {
    Lock lock(mutex);
    return rowsOf(grid(buffer));
}

// Needs the mutex held and a grid of the current size. A zero code point becomes a blank, so each
// row keeps exactly one code point per cell.
std::vector<std::string> MemoryTerminal::rowsOf(const Grid& cells) const {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::u32string row;
        for (int x = 0; x < width; ++x) {
            const char32_t ch = cells[static_cast<std::size_t>(y) * width + x].ch;
            row.push_back(ch == 0 ? U' ' : ch);
        }
        rows.push_back(EncodeUtf8(row));
    }
    return rows;
}

std::string MemoryTerminal::Row(int y, Buffer buffer) const {
    const auto rows = Rows(buffer);
    // Checks y against the copied rows, not the height, which may have changed since Rows released
    // the lock.
    return y >= 0 && y < static_cast<int>(rows.size()) ? rows[y] : std::string();
}

char MemoryTerminal::ColorLetter(ColorAttr attr) {
    static constexpr char letters[] = ".krgybmcw";
    const ColorAttr number = attr & colorNumberMask;
    const bool bold = (attr & AttrBold) != 0;
    // The array holds nine letters and a terminator, so numbers 9 to 15 stop here, bold or not,
    // before they can index past the end. Number 2 with bold goes on to 'r' and comes out as 'R'.
    if (number >= sizeof(letters) - 1) return '?';
    if (number == ColorDefault) return bold ? '*' : '.';
    const char letter = letters[number];
    return bold ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) : letter;
}

std::vector<std::string> MemoryTerminal::colorRows(Buffer buffer, bool foreground) const {
    Lock lock(mutex);
    const Grid& cells = grid(buffer);
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const Cell& cell = cells[static_cast<std::size_t>(y) * width + x];
            row += ColorLetter(foreground ? cell.fg : cell.bg);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> MemoryTerminal::FgRows(Buffer buffer) const {
    return colorRows(buffer, true);
}

std::vector<std::string> MemoryTerminal::BgRows(Buffer buffer) const {
    return colorRows(buffer, false);
}

std::optional<std::pair<int, int>> MemoryTerminal::Cursor() const {
    Lock lock(mutex);
    return cursor;
}

int MemoryTerminal::InitCount() const {
    Lock lock(mutex);
    return initCount;
}

bool MemoryTerminal::InputModeSelected() const {
    Lock lock(mutex);
    return inputModeSelected;
}

bool MemoryTerminal::Closed() const {
    Lock lock(mutex);
    return closed;
}

int MemoryTerminal::FlushCount() const {
    Lock lock(mutex);
    return flushCount;
}

int MemoryTerminal::LastFlushChangedCells() const {
    Lock lock(mutex);
    return lastChangedCells;
}

long MemoryTerminal::TotalFlushChangedCells() const {
    Lock lock(mutex);
    return totalChangedCells;
}

std::size_t MemoryTerminal::PendingEvents() const {
    Lock lock(input->mutex);
    return input->events.size();
}

bool MemoryTerminal::WaitForFlushCount(int count, std::chrono::milliseconds deadline) const {
    Lock lock(mutex);
    // The count runs from the terminal's creation, so flushes already done satisfy it at once. The
    // mutex is free during the wait, which lets Flush proceed.
    return changed.wait_for(lock, deadline, [&] { return flushCount >= count; });
}

bool MemoryTerminal::WaitUntilInputConsumed(std::chrono::milliseconds deadline) const {
    Lock lock(input->mutex);
    // An empty queue alone is not enough, as the last event may still be in handling; with a
    // single reader, its return to PollEvent shows that it has finished.
    return input->changed.wait_for(
        lock, deadline, [&] { return input->events.empty() && input->waitingReaders > 0; });
}

}  // namespace panekit::term
