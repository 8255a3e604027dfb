// A bounded copy of a text into a fixed field.
#pragma once

#include <cstddef>

namespace odt {

// Copies src into dest, which holds dest_size bytes: at most dest_size - 1
// characters, then a NUL. No more than dest_size - 1 bytes of src are read,
// so src may be a field that fills its size without a NUL of its own. Bytes
// of dest after the NUL stay as they were; a dest_size of 0 writes nothing.
void copy_text(char* dest, std::size_t dest_size, const char* src);

}  // namespace odt
