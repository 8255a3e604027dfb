// Whether the caller is on a line of their own, whatever the drop file says:
// a line named on the command line, a network connection on standard input,
// or a terminal there that is not the sysop's console. A drop file that says
// "local" then names the wrong session, and the door runs on the line.
#pragma once

#include <cstddef>

namespace odp {

// The platform's line_is_remote on the line the options name; what the line
// is goes into what for the log.
[[nodiscard]] bool line_is_remote(char* what, std::size_t cap);

}  // namespace odp
