// The drop-file targets: the fuzzer's bytes as the one drop file of the
// node, a session opened on it that shows the caller's data and ends, and,
// for the formats written back, a second session on the file as written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_support {

// Runs the sessions for the bytes as the drop file name.
void fuzz_drop_file(const char* name, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz_support
