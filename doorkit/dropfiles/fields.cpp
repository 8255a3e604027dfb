#include "doorkit/dropfiles/fields.h"

#include <cassert>
#include <cstring>
#include <iterator>

#include "doorkit/dropfiles/kept_file.h"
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

bool same_nocase(const char* a, const char* b, std::size_t n) {
  auto fold = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
    if (a[i] == 0) return true;
  }
  return true;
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

const char* DropLines::next() {
  if (!ok_) return nullptr;
  ok_ = in_.read_line(line_, sizeof line_);
  return ok_ ? line_ : nullptr;
}

void DropLines::keep(int slot) {
  assert(slot >= 0 && slot < static_cast<int>(std::size(storestr)));
  if (ok_) ok_ = in_.read_line(storestr[slot], kKeptChars + 1);
}

void DropLines::byte(char& field) {
  bool found = false;
  const char* line = next();
  long value = line != nullptr ? read_number(line, &found) : 0;
  if (found) field = static_cast<char>(held<unsigned char>(value));
}

bool DropLines::finish() {
  if (ok_) keep_as_read(in_);
  return ok_;
}

void DropLines::truth(char& field) {
  if (const char* line = next()) field = read_truth(line) ? 1 : 0;
}

bool DropLines::optional(char* buf, std::size_t cap) {
  return ok_ && in_.read_line(buf, cap);
}

bool read_truth(const char* line) {
  char text[8];
  copy_text(text, sizeof text, line);
  strip_line_end(text);
  return !same_nocase(text, "FALSE");
}

od_uint rate_field(unsigned long rate) {
  return rate > 0xFFFFUL ? od_uint{0xFFFF} : static_cast<od_uint>(rate);
}

bool read_port(const char* line, char* port) {
  bool com = same_nocase(line, "COM", 3);
  const char* number = com ? line + 3 : line;
  if (com && (*number < '0' || *number > '9')) return false;
  bool found = false;
  long value = read_number(number, &found);
  if (!found) return false;
  *port = port_field(value);
  return true;
}

char port_field(long number) {
  if (number <= 0) return -1;
  return static_cast<char>(number > kLastPort + 1 ? kLastPort : number - 1);
}

}  // namespace odk
