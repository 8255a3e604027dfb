// The signals that end a door. Every signal that would end the process by
// default and that someone sends from outside — a hang-up (SIGHUP), a
// request to stop (SIGTERM, SIGINT, SIGQUIT), the user signals, the alarms
// and timers, the CPU limit's warning (SIGXCPU), a power failure, the
// real-time signals but the one of the platform's own waits — sets a flag
// that the kernel reads, so the session ends in order through od_exit: the
// terminal line's modes back, the polls saved, the drop file written. The
// kit takes each only while it still does what it does by default when the
// session opens: a signal the door handles or ignores itself stays the
// door's, and one the board handed over ignored stays ignored, except the
// first three, which are the board's own way to stop a door.
//
// A broken connection (SIGPIPE) and a file grown past its limit (SIGXFSZ)
// do not kill the door: the write that met them fails and says so (the line
// as carrier loss, a file as a write that failed). A resized terminal
// (SIGWINCH) wakes the door, so that the sysop's console is drawn again to
// its new size. Each of these three is taken, too, only while it does what
// it does by default. A crash (SIGSEGV, SIGABRT and the other signals of a
// fault in the program itself) restores the terminals before the process
// dies, and goes on to what handled it before.
#pragma once

namespace odp {

// True once a stopping signal has arrived. The kernel asks this on every
// pass; until the first time it asks, such a signal ends the process at once
// (with the terminals restored), as it would without the door's handlers.
[[nodiscard]] bool stop_requested();

// The same flag, for the platform's own loops, without taking over the
// signals' handling from their default.
[[nodiscard]] bool stop_requested_raw();

// Notes which of the board's stops (SIGHUP, SIGTERM, SIGINT) the board
// handed over ignored: run as the process starts, before the door's main
// can change them. Once; later calls do nothing until the next
// forget_handed_over_signals.
void note_handed_over_signals();
void forget_handed_over_signals();

// Installs the handlers (once). SIGPIPE and SIGXFSZ are ignored from then on
// (unless the door handles them).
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

// The signal that a timer of the platform's own sends to end a wait the
// system gives no time limit (a lock of a shared file): a real-time one,
// never a stop, whose handler does nothing but interrupt the call.
[[nodiscard]] int wait_over_signal();
// Puts its handler in, once: by the first wait that needs it, or with the
// other handlers. Taken before them, it stays for the process.
void take_wait_over_signal();

}  // namespace odp
