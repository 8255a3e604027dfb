// The sysop's command interpreter, run on the console's terminal.
#pragma once

namespace odp {

// The interpreter to run: COMSPEC, or SHELL when COMSPEC is not set; null
// when neither names one.
[[nodiscard]] const char* shell_command();

// Hands the console's terminal back in its normal mode, runs the
// interpreter there and waits for it, then takes the terminal again and
// redraws the door's screen. False, and nothing run, when the console is
// headless or no interpreter is named.
bool run_linux_shell();

}  // namespace odp
