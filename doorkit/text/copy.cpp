#include "doorkit/text/copy.h"

#include <cstring>

namespace odt {

bool copy_text(char* dest, std::size_t dest_size, const char* src) {
  if (dest_size == 0) return src[0] == 0;
  std::size_t n = 0;
  while (n < dest_size && src[n] != 0) ++n;
  bool whole = n < dest_size;
  if (!whole) n = dest_size - 1;
  std::memmove(dest, src, n);
  dest[n] = 0;
  return whole;
}

}  // namespace odt
