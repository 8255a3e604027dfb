// The drop-file targets: the fuzzer's bytes as the one drop file of the
// node, a session opened on it that shows the caller's data and ends, and,
// for the formats written back, a second session on the file as written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_support {

// Runs the sessions for the bytes as the drop file name. When ambiguous,
// asked after the first session, says the file as written back may read as
// another file (a format whose form follows from its own first line), only
// the first session is checked.
void fuzz_drop_file(const char* name, const std::uint8_t* data, std::size_t size,
                    bool (*ambiguous)() = nullptr);

}  // namespace fuzz_support
