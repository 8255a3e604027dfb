// The Linux machine under the kit. A door needs none of it: the session opens
// on it by itself (install_default_platform), and the descriptors the board
// handed over are noted as the process starts. Tests and programs that put
// the pieces in themselves use it.
#pragma once

#include "doorkit/cmdline.h"
#include "doorkit/platform/linux/options.h"

namespace odp {

// Notes the descriptors the board handed over (the caller's line is judged
// by them) and holds closed standard descriptors on /dev/null, once. Runs as
// the process starts, before main; the platform's installation asks again
// after an uninstall has forgotten them.
void start_linux_process();

// The Linux options for what the command line asked: the caller's line, the
// sysop's console and the caller's character set.
[[nodiscard]] LinuxOptions linux_options_for(const odk::CmdLine& asked);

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
