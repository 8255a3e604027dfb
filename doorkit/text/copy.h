// A bounded copy of a NUL-terminated text into a fixed field.
#pragma once

#include <cstddef>

namespace odt {

// Copies src into dest, which holds dest_size bytes: at most dest_size - 1
// characters and a NUL. src is read no further than the field could take,
// so it may be a field without a NUL of its own. Bytes of dest after the
// NUL stay as they were. True when src fitted whole.
bool copy_text(char* dest, std::size_t dest_size, const char* src);

}  // namespace odt
