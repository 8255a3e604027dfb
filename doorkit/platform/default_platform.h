// The machine a door runs on when it has installed none itself: the first
// kit call that opens the session puts it in, by what the command line asked.
// The platform library linked with the kit defines it (the Linux one:
// doorkit/platform/linux/); a test's fakes, installed first, stay.
#pragma once

#include "doorkit/cmdline.h"

namespace odp {

void install_default_platform(const odk::CmdLine& asked);

}  // namespace odp
