// The installer's start-up: banner, root check, the toolkit, the redraw ticker and the
// main loop.
#pragma once

#include <functional>
#include <string>

// Runs the whole installer and ends the process (status 0; 1 when the terminal cannot be
// taken over). fun_BeforeMainLoop, when given, runs once the window is built, just before
// the main loop starts.
[[noreturn]] void StartInstaller(const std::function<void()>& fun_BeforeMainLoop = nullptr);

// True only when the effective user is root, asked through `id -u`.
bool IsRootUser();

// The decision on the captured output of `id -u`: the last byte (its newline) dropped,
// the rest a decimal number, root when it is 0.
bool IsRootIdOutput(const std::string& str_Output);

// The redraw ticker: every 200 ms turns a raised bl_UiRedraw into one posted
// EventRedraw. Never returns.
[[noreturn]] void UiRedraw();
// One tick of the ticker: when bl_UiRedraw is raised, posts one EventRedraw and lowers
// the flag. True when it posted.
bool UiRedrawTick();

// Gives the process a UTF-8 character type, so character widths are measured right:
// the user's locale when it is UTF-8, otherwise C.UTF-8 (or en_US.UTF-8 where the host
// lacks C.UTF-8).
void UseUtf8CharacterType();

// The banner's text, newline included.
std::string Banner();
