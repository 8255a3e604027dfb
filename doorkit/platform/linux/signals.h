// The signals that end a door: a hang-up (SIGHUP) and a request to stop
// (SIGTERM, SIGINT) set a flag that the kernel reads, so the session ends in
// order through od_exit. A broken connection (SIGPIPE) does not kill the
// door: the line sees it as carrier loss. A resized terminal (SIGWINCH)
// wakes the door, so that the sysop's console is drawn again to its new size.
// A crash restores the terminals before the process dies.
#pragma once

namespace odp {

// True once SIGHUP, SIGTERM or SIGINT has arrived. The kernel asks this on
// every pass; until the first time it asks, such a signal ends the process
// at once (with the terminals restored), as it would without the door's
// handlers.
[[nodiscard]] bool stop_requested();

// The same flag, for the platform's own loops, without taking over the
// signals' handling from their default.
[[nodiscard]] bool stop_requested_raw();

// Installs the handlers (once). SIGPIPE is ignored from then on.
void install_signal_handlers();

// Gives every signal the handlers took back what it did before, closes the
// wake descriptor and forgets a stop that came, as if the handlers had never
// been installed: for tests that install them in their own process. The
// door never calls it; its handlers stay until the process ends.
void uninstall_signal_handlers();

// A descriptor that becomes readable when a stopping signal arrives or a
// terminal is resized, for the waiter (-1 before the handlers are installed).
[[nodiscard]] int signal_wake_fd();
// Empties the wake descriptor after the waiter saw it.
void drain_signal_wake();

}  // namespace odp
