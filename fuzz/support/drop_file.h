// The drop-file targets: the fuzzer's bytes as the one drop file of the
// node, and a session opened on it that shows the caller's data and ends
// without changing any of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_support {

// Runs the session for the bytes as the drop file name; the file must end
// the session as it began it.
void fuzz_drop_file(const char* name, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz_support
