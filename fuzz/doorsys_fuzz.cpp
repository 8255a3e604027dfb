// DOOR.SYS as the node's drop file, in either form.
#include <strings.h>

#include "doorkit/od.h"
#include "fuzz/support/drop_file.h"

namespace {

// The short form begins with the caller's name, the full form with the port
// ("COM1:", "COM0:STDIO"); a caller whose name, as written back, begins like
// a port line makes a file the kit reads as the full form.
bool name_reads_as_port() {
  return od_control.od_info_type == OD_INFO_DOORSYS_SHORT &&
         ::strncasecmp(od_control.user_name, "com", 3) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::fuzz_drop_file("DOOR.SYS", data, size, name_reads_as_port);
  return 0;
}
