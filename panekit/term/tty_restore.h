// Giving the terminal back on every way out of the process.
//
// Before the terminal is taken, its modes are remembered together with a descriptor of
// it. From then until it is given back normally, a fatal signal (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) or an uncaught exception first puts the terminal back: mouse
// reporting off, default colours, cursor shown, keypad mode off, the alternate screen
// left, and the remembered modes set again exactly. The work done at that moment is
// async-signal-safe: precomputed bytes written with write(2) and tcsetattr(3). An
// application that ends in its own way after such a signal has the signals reported to it
// instead (DeferEndingSignals).
#pragma once

#include <termios.h>

#include <string_view>

namespace panekit::term {

// Remembers the modes of the terminal open on fd (which stays open for the rest of the
// process) and arms the emergency restore. Installs the signal and terminate handlers
// the first time.
void ArmTtyRestore(int fd, const termios& modes);

// The terminal was given back normally: sets the remembered modes again and disarms the
// emergency restore.
void DisarmTtyRestore();

// Writes the restore sequence and sets the remembered modes, when armed. Safe inside a
// signal handler and from any thread; doing it twice does no harm.
void RestoreTtyNow();

// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT no longer end the process: each one's
// number is written, as one byte, to fd (the write end of a pipe that the caller reads),
// and the terminal is left as it is. fd -1 goes back to ending the process.
void DeferEndingSignals(int fd);

// The bytes RestoreTtyNow writes.
std::string_view TtyRestoreSequence();

}  // namespace panekit::term
