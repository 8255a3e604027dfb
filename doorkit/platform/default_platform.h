// The machine a door runs on when it has installed none itself: the first
// kit call that opens the session puts it in, by what the command line asked.
// The platform library linked with the kit defines it (the Linux one:
// doorkit/platform/linux/); a test's fakes, installed first, stay.
#pragma once

#include "doorkit/cmdline.h"
#include "doorkit/platform/file_system.h"

namespace odp {

void install_default_platform(const odk::CmdLine& asked);

// The file system of that platform, for what the kit does with files before
// any platform is installed (a door's shared files read outside a session).
[[nodiscard]] FileSystem& default_file_system();

}  // namespace odp
