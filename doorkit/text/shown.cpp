/*
 * Copies text up to a NUL, the source's size or the room left, replacing control bytes on the way.
 */
#include "doorkit/text/shown.h"

namespace odt {

std::size_t copy_shown(char* dest, std::size_t dest_size, const char* src, std::size_t src_size) {
  if (dest_size == 0) return 0;
  std::size_t n = 0;
  while (n + 1 < dest_size && n < src_size && src[n] != '\0') {
    auto b = static_cast<unsigned char>(src[n]);
    dest[n] = is_control_byte(b) ? '?' : src[n];
    ++n;
  }
  dest[n] = '\0';
  return n;
}

}  // namespace odt
