// The door on Linux: the descriptors the board handed over are noted before
// anything is opened, and the Linux platform goes in once the command line
// has said where the caller's line and the sysop's console are.
#include "doorkit/platform/linux/linux_platform.h"
#include "poll/session.h"

namespace {

void install_linux(const od_cmd_line& asked) {
  odp::install_linux_platform(odp::linux_options_for(asked));
}

}  // namespace

int main(int argc, char** argv) {
  odp::start_linux_process();
  return ballotry_main(argc, argv, install_linux);
}
