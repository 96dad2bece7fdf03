#pragma once
// SIGTERM, SIGINT and SIGHUP end the run as Quit does, without asking: the handler only notes
// the signal, and the event loop, which looks at every turn (a turn comes at least every
// 250 ms while a window is open), ends the run in order, so workers stop and temporary folders
// go. A second such signal, the run not having ended yet, ends the process at once, as it would
// without this handling. Copies of the process that fork() makes (SDL's message boxes) get the
// system's handling back. A signal the caller set to be ignored (nohup's SIGHUP, SIGINT in a
// program a shell starts in the background) stays ignored, in the program and in its copies.

#include <optional>
#include <string>

namespace tavio::platform {

// Installs the handlers (once).
void install_quit_signal_handlers();

// The signal that asked the run to end, once: later calls give none.
std::optional<int> take_quit_signal();

// "SIGTERM", "SIGINT", "SIGHUP", else "signal {n}".
std::string signal_name(int signal);

}  // namespace tavio::platform
