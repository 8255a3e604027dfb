/*
 * Bounds a copy by the field's size, checking the room before reading each source byte.
 */
#include "doorkit/text/copy.h"

#include <cstring>

namespace odt {

void copy_text(char* dest, std::size_t dest_size, const char* src) {
  if (dest_size == 0) return;
  std::size_t n = 0;
  while (n + 1 < dest_size && src[n] != 0) ++n;
  std::memmove(dest, src, n);
  dest[n] = 0;
}

}  // namespace odt
