#include "panekit/term/memory_terminal.h"

namespace panekit::term {

MemoryTerminal::MemoryTerminal(int width, int height)
    : width(width), height(height), back(width * height), shown(width * height) {}
MemoryTerminal::~MemoryTerminal() = default;
std::string MemoryTerminal::Init() { return {}; }
void MemoryTerminal::SelectInputMode() {}
std::pair<int, int> MemoryTerminal::Size() { return {width, height}; }
void MemoryTerminal::SetCell(int, int, char32_t, ColorAttr, ColorAttr) {}
void MemoryTerminal::Clear(ColorAttr, ColorAttr) {}
void MemoryTerminal::Flush() {}
void MemoryTerminal::SetCursor(int, int) {}
void MemoryTerminal::HideCursor() {}
TermEvent MemoryTerminal::PollEvent() { return {}; }
void MemoryTerminal::Close() {}
void MemoryTerminal::FailInit(std::string) {}
void MemoryTerminal::Resize(int, int) {}
void MemoryTerminal::PushEvent(const TermEvent&) {}
void MemoryTerminal::PushKey(KeyCode, std::uint8_t) {}
void MemoryTerminal::PushChar(char32_t) {}
void MemoryTerminal::PushText(const std::string&) {}
void MemoryTerminal::PushMouse(int, int, KeyCode, std::uint8_t) {}
void MemoryTerminal::PushError(const std::string&) {}
void MemoryTerminal::CloseInput() {}
MemoryTerminal::Cell MemoryTerminal::CellAt(int, int, Buffer) const { return {}; }
std::vector<std::string> MemoryTerminal::Rows(Buffer) const { return {}; }
std::string MemoryTerminal::Row(int, Buffer) const { return {}; }
std::vector<std::string> MemoryTerminal::FgRows(Buffer) const { return {}; }
std::vector<std::string> MemoryTerminal::BgRows(Buffer) const { return {}; }
char MemoryTerminal::ColorLetter(ColorAttr) { return '.'; }
std::optional<std::pair<int, int>> MemoryTerminal::Cursor() const { return cursor; }
int MemoryTerminal::InitCount() const { return 0; }
bool MemoryTerminal::InputModeSelected() const { return false; }
bool MemoryTerminal::Closed() const { return false; }
int MemoryTerminal::FlushCount() const { return 0; }
int MemoryTerminal::LastFlushChangedCells() const { return 0; }
long MemoryTerminal::TotalFlushChangedCells() const { return 0; }
std::size_t MemoryTerminal::PendingEvents() const { return 0; }
bool MemoryTerminal::WaitForFlushCount(int, std::chrono::milliseconds) const { return false; }
bool MemoryTerminal::WaitUntilInputConsumed(std::chrono::milliseconds) const { return false; }

}  // namespace panekit::term
