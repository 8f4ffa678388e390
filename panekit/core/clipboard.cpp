/*
 * Moves text between the program and the system clipboard through an external clipboard program,
 * and keeps an in-process copy for when none can take the text. Reads and writes choose the
 * program afresh on each call from the environment. A write tries the program, records in the
 * shared store whether that worked, and then also sends the text to the terminal as an OSC 52
 * sequence. A read falls back on the store when no program is found or the run fails. One mutex
 * guards the store and another the terminal sink, and neither is held while a program or the sink
 * runs.
 */
#include "panekit/core/clipboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "base/file_io.h"
#include "panekit/core/clipboard_tool.h"

namespace panekit {

namespace {

struct ToolCandidate {
    const char* name;
    const char* readProgram;
    std::vector<std::string> readArgs;
    const char* writeProgram;
    std::vector<std::string> writeArgs;
};

const std::vector<ToolCandidate>& WaylandTools() {
    static const std::vector<ToolCandidate> tools = {
        {"wl-clipboard", "wl-paste", {"--no-newline"}, "wl-copy", {}},
    };
    return tools;
}

const std::vector<ToolCandidate>& XTools() {
    static const std::vector<ToolCandidate> tools = {
        {"xclip",
         "xclip",
         {"-selection", "clipboard", "-o"},
         "xclip",
         {"-selection", "clipboard", "-i"}},
        {"xsel", "xsel", {"--clipboard", "--output"}, "xsel", {"--clipboard", "--input"}},
    };
    return tools;
}

std::optional<ClipboardTool> FirstInstalled(const std::vector<ToolCandidate>& candidates,
                                            const std::string& searchPath) {
    for (const auto& candidate : candidates) {
        std::string reader = FindExecutable(candidate.readProgram, searchPath);
        std::string writer = FindExecutable(candidate.writeProgram, searchPath);
        // A candidate counts only when both its programs are found, so copy and paste go through
        // the same tool. List order is the preference: xclip wins over xsel.
        if (reader.empty() || writer.empty()) continue;
        ClipboardTool tool;
        tool.name = candidate.name;
        tool.readCommand.push_back(reader);
        tool.readCommand.insert(tool.readCommand.end(), candidate.readArgs.begin(),
                                candidate.readArgs.end());
        tool.writeCommand.push_back(writer);
        tool.writeCommand.insert(tool.writeCommand.end(), candidate.writeArgs.begin(),
                                 candidate.writeArgs.end());
        return tool;
    }
    return std::nullopt;
}

// The in-process clipboard. `held` is true when its text is the latest copy, that is
// when the last write did not reach a clipboard program.
struct ProcessClipboard {
    std::mutex mutex;
    std::string text;
    bool held = false;
    std::chrono::milliseconds toolTimeout{2000};
};

ProcessClipboard& Store() {
    static ProcessClipboard store;
    return store;
}

void WriteToControllingTerminal(const std::string& bytes) {
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile. A process without a
    // controlling terminal fails here and sends nothing.
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    // Best effort: a terminal that takes no OSC 52 leaves the in-process copy.
    WriteAll(fd, bytes.data(), bytes.size(), "/dev/tty");
    ::close(fd);
}

struct Osc52Output {
    std::mutex mutex;
    TerminalSink sink = WriteToControllingTerminal;
};

Osc52Output& Osc52() {
    static Osc52Output output;
    return output;
}

void SendOsc52(const std::string& text) {
    TerminalSink sink;
    {
        // The sink is copied under the lock and called after its release, so it may call
        // SetOsc52Sink itself without deadlock.
        std::lock_guard lock(Osc52().mutex);
        sink = Osc52().sink;
    }
    if (sink) sink(Osc52Sequence(text));
}

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Takes the store's mutex, which is not recursive, so callers must not hold it already.
std::chrono::milliseconds ToolTimeout() {
    std::lock_guard lock(Store().mutex);
    return Store().toolTimeout;
}

}  // namespace

ClipboardEnvironment CurrentClipboardEnvironment() {
    return {EnvOrEmpty("DISPLAY"), EnvOrEmpty("WAYLAND_DISPLAY"), EnvOrEmpty("PATH")};
}

// With both displays set, Wayland is tried first, and the X tools still serve if wl-copy or
// wl-paste is not installed.
std::optional<ClipboardTool> FindClipboardTool(const ClipboardEnvironment& env) {
    if (!env.waylandDisplay.empty()) {
        if (auto tool = FirstInstalled(WaylandTools(), env.searchPath)) return tool;
    }
    if (!env.display.empty()) {
        if (auto tool = FirstInstalled(XTools(), env.searchPath)) return tool;
    }
    return std::nullopt;
}

std::pair<std::string, Error> ReadClipboard() {
    Error toolError;
    if (auto tool = FindClipboardTool(CurrentClipboardEnvironment())) {
        ToolRun run = RunClipboardTool(tool->readCommand, std::nullopt, true, ToolTimeout());
        if (run.succeeded) return {run.output, {}};
        toolError = run.error;
    }
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    // A failed read is reported only when no newer copy is held here. Without any tool the error
    // is empty, so the stored text is returned, empty before the first copy.
    if (!toolError.empty() && !store.held) return {{}, toolError};
    return {store.text, {}};
}

Error WriteClipboard(const std::string& text) {
    bool reachedTool = false;
    if (auto tool = FindClipboardTool(CurrentClipboardEnvironment())) {
        ToolRun run = RunClipboardTool(tool->writeCommand, text, false, ToolTimeout());
        reachedTool = run.succeeded;
    }
    {
        auto& store = Store();
        std::lock_guard lock(store.mutex);
        store.held = !reachedTool;
        // Text the tool accepted is not kept, so a later failed read gives the error instead of a
        // stale copy.
        store.text = reachedTool ? std::string() : text;
    }
    SendOsc52(text);
    return {};
}

void SetClipboardToolTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(Store().mutex);
    Store().toolTimeout = timeout;
}

// An empty sink turns the OSC 52 output off.
void SetOsc52Sink(TerminalSink sink) {
    std::lock_guard lock(Osc52().mutex);
    Osc52().sink = std::move(sink);
}

void UseControllingTerminalForOsc52() { SetOsc52Sink(WriteToControllingTerminal); }

std::string Base64Encode(std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts stop bytes from 0x80 up from sign-extending into the other bits where char is
        // signed.
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes remain, and the missing ones count as zero bits. "Hi" gives 0x486900,
        // hence indexes 18, 6 and 36, and the result "SGk=".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Base64 keeps control characters in the text from ending the sequence before its closing BEL.
std::string Osc52Sequence(std::string_view text) {
    return "\x1b]52;c;" + Base64Encode(text) + "\x07";
}

void ClearProcessClipboard() {
    std::lock_guard lock(Store().mutex);
    Store().text.clear();
    Store().held = false;
}

}  // namespace panekit
