// DOOR32.SYS as the node's drop file (read only, never written back).
#include "fuzz/support/drop_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::fuzz_drop_file("DOOR32.SYS", data, size);
  return 0;
}
