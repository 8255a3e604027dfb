// The drop-file targets: the fuzzer's bytes as a drop file, read into a
// record and an image of their own (no session, no file) and written back
// unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_support {

// Reads the bytes as the drop file name twice (the same record both times)
// and, for a format written back, writes them back: the board's file must
// come back byte for byte.
void fuzz_drop_file(const char* name, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz_support
