// The sysop's local console on Linux: a terminal presenter and a keyboard on
// the door's own terminal or on another one, or nothing (headless).
#pragma once

namespace odp {

// Attaches the console the options ask for, once the kit knows whether the
// session is local. Only fills the platform's presenter and keyboard where
// they are still empty.
void open_linux_console(bool local_session);

// Takes the console away again: the platform's presenter and keyboard where
// they are the console's, the terminal's saved mode, and the terminal it
// opened (another than the door's own). For the platform's uninstall.
void close_linux_console();

// Descriptors of the console's terminal, -1 when headless.
[[nodiscard]] int console_in_fd();
[[nodiscard]] int console_out_fd();

// The console's presenter when it is the platform's, else null.
class TerminalPresenter;
[[nodiscard]] TerminalPresenter* console_presenter();

}  // namespace odp
