#include "doorkit/dropfiles/fields.h"

#include <cstring>

#include "doorkit/kit.h"

namespace odk {

long read_number(const char* text, bool* found) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long value = 0;
  bool any = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    any = true;
    // Far beyond any 16-bit field; stop growing so nothing overflows.
    if (value < 100000000L) value = value * 10 + (*p - '0');
  }
  if (found != nullptr) *found = any;
  return negative ? -value : value;
}

bool read_unsigned(const char* text, unsigned long* value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return false;
  unsigned long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v < 100000000UL) v = v * 10 + static_cast<unsigned long>(*p - '0');
  *value = v;
  return true;
}

void copy_text(char* dest, std::size_t dest_size, const char* src) {
  if (dest_size == 0) return;
  std::size_t n = std::strlen(src);
  if (n >= dest_size) n = dest_size - 1;
  std::memcpy(dest, src, n);
  dest[n] = 0;
}

void strip_line_end(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
}

void name_cased(char* field, std::size_t field_size, const char* line, std::size_t max_chars) {
  char tmp[256];
  copy_text(tmp, sizeof tmp, line);
  strip_line_end(tmp);
  if (max_chars < sizeof tmp) tmp[max_chars] = 0;
  toname(tmp);
  copy_text(field, field_size, tmp);
}

}  // namespace odk
