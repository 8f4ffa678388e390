// The system clipboard as the edit field uses it: read the whole clipboard as text, write
// a whole text to it.
//
// Where a clipboard program is installed and its display is reachable (wl-copy/wl-paste
// with WAYLAND_DISPLAY set, xclip or xsel with DISPLAY set) that program serves;
// otherwise, or when the program fails, a clipboard inside the process does, so copy and
// paste still work on a bare server. Every write is also sent to the terminal as an OSC 52
// sequence, which carries the text to the user's own clipboard over SSH.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panekit/consts.h"

namespace panekit {

// Reads the whole clipboard. On failure the text is empty and the error says why.
std::pair<std::string, Error> ReadClipboard();
// Writes a whole text to the clipboard and sends it to the terminal (OSC 52).
Error WriteClipboard(const std::string& text);

// An external clipboard program: the commands (absolute program path first) that print
// the clipboard and that take a new clipboard text on standard input.
struct ClipboardTool {
    std::string name;
    std::vector<std::string> readCommand;
    std::vector<std::string> writeCommand;
};

// What decides which clipboard program serves; normally taken from the environment.
struct ClipboardEnvironment {
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string searchPath;      // PATH
};

ClipboardEnvironment CurrentClipboardEnvironment();
// The program to use, or nothing when the in-process clipboard must serve. Only absolute
// folders of the search path are looked at.
std::optional<ClipboardTool> FindClipboardTool(const ClipboardEnvironment& env);

// How long a clipboard program may take before it is killed and counted as failed.
void SetClipboardToolTimeout(std::chrono::milliseconds timeout);

// Where OSC 52 sequences go. By default they are written to the controlling terminal
// (/dev/tty); an empty function switches them off. Tests install a capture.
using TerminalSink = std::function<void(const std::string& bytes)>;
void SetOsc52Sink(TerminalSink sink);
void UseControllingTerminalForOsc52();

// ESC ] 52 ; c ; <base64 of text> BEL
std::string Osc52Sequence(std::string_view text);
// Standard base64 alphabet with "=" padding.
std::string Base64Encode(std::string_view bytes);

// Forgets what the in-process clipboard holds (for tests).
void ClearProcessClipboard();

}  // namespace panekit
