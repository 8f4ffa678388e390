// The in-memory terminal back-end for tests: a grid of cells with a back buffer (what
// drawing writes) and a shown buffer (what the last Flush put on the "screen"), a
// cursor, and a scripted input queue that PollEvent reads. Every operation is
// thread-safe: the input poller may block in PollEvent while other threads draw.
//
// Reading back:
//   Rows()    one UTF-8 string per row, one code point per cell, blanks for empty
//             cells. A wide (Han) character occupies its own cell only; the cell after
//             it is shown as stored, so DrawText of "中文" at x = 0 reads "中 文".
//   FgRows(), BgRows()  one letter per cell for the text / back colour:
//             '.' default, 'k' black, 'r' red, 'g' green, 'y' yellow, 'b' blue,
//             'm' magenta, 'c' cyan, 'w' white, '?' an unused colour number (9..15);
//             upper case when bold ('*' for default bold). Underline and reverse are
//             not shown; CellAt gives the whole attribute.
//   Each of them reads the back buffer by default, or the shown buffer with
//   Buffer::Shown.
//
// A fresh terminal holds blanks with default colours (0) in both buffers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panekit/term/terminal.h"

namespace panekit::term {

class MemoryTerminal : public Terminal {
  public:
    struct Cell {
        char32_t ch = U' ';
        ColorAttr fg = 0;
        ColorAttr bg = 0;
        bool operator==(const Cell&) const = default;
    };
    enum class Buffer { Back, Shown };

    MemoryTerminal(int width, int height);
    ~MemoryTerminal() override;

    // Terminal.
    std::string Init() override;
    void SelectInputMode() override;
    std::pair<int, int> Size() override;
    void Clear(ColorAttr fg, ColorAttr bg) override;
    void Flush() override;
    void SetCursor(int x, int y) override;
    void HideCursor() override;
    TermEvent PollEvent() override;
    void Close() override;

    // Set-up for tests.
    // Makes every later Init fail with this reason (an empty reason lets Init succeed).
    void FailInit(std::string reason);
    // Changes the size (keeping the overlapping cells of the back buffer, forcing the
    // next flush to send every cell) and queues an EventResize with the new size.
    void Resize(int width, int height);

    // Scripted input, read in order by PollEvent.
    void PushEvent(const TermEvent& ev);
    // A non-printable key (Key = code, Ch = 0).
    void PushKey(KeyCode key, std::uint8_t mod = 0);
    // A printable character (Key = 0, Ch = code point).
    void PushChar(char32_t ch);
    // Every code point of a UTF-8 text as a printable character.
    void PushText(const std::string& utf8);
    // A mouse event at a cell: button is MouseLeft .. MouseWheelDown, mod ModMotion for
    // a drag step.
    void PushMouse(int x, int y, KeyCode button, std::uint8_t mod = 0);
    void PushError(const std::string& err);
    // Ends the input: every PollEvent from now on (including those waiting) returns an
    // EventInterrupt at once. Close the input only once the loop has ended or is ending.
    // A terminal destroyed without closing its input leaves its waiting pollers blocked
    // for good (like a real poll that never returns), which is safe.
    void CloseInput();

    // Reading back.
    Cell CellAt(int x, int y, Buffer buffer = Buffer::Back) const;
    std::vector<std::string> Rows(Buffer buffer = Buffer::Back) const;
    std::string Row(int y, Buffer buffer = Buffer::Back) const;
    std::vector<std::string> FgRows(Buffer buffer = Buffer::Back) const;
    std::vector<std::string> BgRows(Buffer buffer = Buffer::Back) const;
    static char ColorLetter(ColorAttr attr);

    // The cursor cell, or nothing when it is hidden (hidden at first).
    std::optional<std::pair<int, int>> Cursor() const;

    int InitCount() const;
    bool InputModeSelected() const;
    bool Closed() const;
    int FlushCount() const;
    // Cells the last Flush found changed since the flush before it (what a diffing
    // flush sends), and the sum over all flushes.
    int LastFlushChangedCells() const;
    long TotalFlushChangedCells() const;
    // Checks every later flushed frame, given as Rows reads it, with check. The check runs
    // under the terminal's lock and must not call the terminal. BadFrames counts the
    // frames it refused; FirstBadFrame is the first of them (empty while there is none).
    using FrameCheck = std::function<bool(const std::vector<std::string>& rows)>;
    void CheckEveryFlush(FrameCheck check);
    int BadFrames() const;
    std::vector<std::string> FirstBadFrame() const;
    // Input events queued and not yet read.
    std::size_t PendingEvents() const;

    // Waiting with a deadline, for tests of threaded code. Each returns false when the
    // deadline passed first.
    bool WaitForFlushCount(int count,
                           std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    // Until the input queue is empty and a reader is blocked in PollEvent.
    bool WaitUntilInputConsumed(
        std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

  protected:
    void storeCell(int x, int y, char32_t ch, ColorAttr fg, ColorAttr bg) override;

  private:
    using Grid = std::vector<Cell>;

    bool inside(int x, int y) const;
    std::vector<std::string> rowsOf(const Grid& cells) const;
    const Grid& grid(Buffer buffer) const;
    std::vector<std::string> colorRows(Buffer buffer, bool foreground) const;
    void queue(TermEvent ev);

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    int width;
    int height;
    Grid back;
    Grid shown;
    bool shownKnown = true;  // false after a resize: the next flush sends every cell
    std::optional<std::pair<int, int>> cursor;
    std::string initFailure;
    int initCount = 0;
    bool inputModeSelected = false;
    bool closed = false;
    int flushCount = 0;
    int lastChangedCells = 0;
    long totalChangedCells = 0;
    FrameCheck frameCheck;
    int badFrames = 0;
    std::vector<std::string> firstBadFrame;
    // Shared with the threads blocked in PollEvent, so that a terminal replaced while
    // a poller still waits leaves that poller parked instead of on freed memory.
    struct InputQueue;
    std::shared_ptr<InputQueue> input;
};

}  // namespace panekit::term
