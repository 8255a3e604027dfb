// The Linux machine under the kit: what a door's main calls to run on it.
#pragma once

#include "doorkit/od.h"
#include "doorkit/platform/linux/options.h"

namespace odp {

// The first act of a Linux door's main, before anything is opened: notes the
// descriptors the board handed over (the caller's line is judged by them)
// and holds closed standard descriptors on /dev/null. The platform's
// installation does it too, for programs whose main does not.
void start_linux_process();

// The Linux options for what the command line asked: the caller's line, the
// sysop's console and the caller's character set.
[[nodiscard]] LinuxOptions linux_options_for(const od_cmd_line& asked);

// Installs the Linux implementations where nothing is installed yet (a
// test's fakes stay), on the line and console that options name.
void install_linux_platform(const LinuxOptions& options);

// Takes the Linux platform out of the process again, for tests that install
// it in their own process: the lines and the console it opened are closed,
// the terminals it put in raw mode get their modes back, the signals their
// old dispositions, the platform's pieces that are Linux's are emptied (a
// test's fakes stay), and its options and installed flags are as at process
// start. The restore registered for the process's exit does nothing until
// the next install. The door never calls it.
void uninstall_linux_platform();

}  // namespace odp
