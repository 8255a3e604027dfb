// DOOR.SYS as the node's drop file, in either form.
#include "fuzz/support/drop_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::fuzz_drop_file("DOOR.SYS", data, size);
  return 0;
}
