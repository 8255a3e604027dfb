/*
 * Turns lines of a text drop file into values for the door's record. DropLines reads every line
 * but the kept and optional ones into one shared buffer, so the pointer next() gives holds only
 * until the following call. Its ok_ flag falls at the first missing line and never rises again.
 * The free functions beside it do the conversions and can be called without it.
 */
#include "doorkit/dropfiles/fields.h"

#include <cassert>
#include <cstring>
#include <iterator>

#include "doorkit/dropfiles/kept_file.h"
#include "doorkit/text/nocase.h"

namespace odk {

void toname(char* text) {
  for (char* p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  std::size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '\n') text[n - 1] = 0;
  // Only a blank starts a new word: MARY-ANN LEE becomes Mary-ann Lee.
  for (char* p = text; *p; ++p)
    if (p[0] == ' ' && p[1] >= 'a' && p[1] <= 'z') p[1] = static_cast<char>(p[1] - 'a' + 'A');
}

void strip_line_end(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
}

void name_cased(char* field, std::size_t field_size, const char* line, std::size_t max_chars) {
  char tmp[256];
  copy_text(tmp, sizeof tmp, line);
  strip_line_end(tmp);
  // Cutting after the line end is gone keeps it from counting towards max_chars.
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
  auto& storestr = image_.storestr;
  assert(slot >= 0 && slot < static_cast<int>(std::size(storestr)));
  if (ok_) ok_ = in_.read_line(storestr[slot], kKeptChars + 1);
}

void DropLines::byte(char& field) {
  if (const char* line = next()) {
    odt::Number n = odt::read_number(line);
    // Held as unsigned first, so that 200 keeps its bits even where char is signed.
    if (n.found) field = static_cast<char>(held<unsigned char>(n.value));
  }
}

bool DropLines::finish(const od_control_t& record) {
  if (ok_) keep_as_read(in_, record, image_);
  return ok_;
}

void DropLines::truth(char& field) {
  if (const char* line = next()) field = read_truth(line) ? 1 : 0;
}

bool DropLines::optional(char* buf, std::size_t cap) {
  return ok_ && in_.read_line(buf, cap);
}

bool read_truth(const char* line) {
  // Just enough for FALSE, a two-byte line end and the terminating zero.
  char text[8];
  copy_text(text, sizeof text, line);
  strip_line_end(text);
  return !odt::same_nocase(text, "FALSE");
}

od_uint rate_field(unsigned long rate) {
  return rate > 0xFFFFUL ? od_uint{0xFFFF} : static_cast<od_uint>(rate);
}

bool read_port(const char* line, char* port) {
  bool com = odt::starts_nocase(line, "COM");
  const char* number = com ? line + 3 : line;
  // COM must be followed directly by a digit, so a sign is refused here.
  if (com && (*number < '0' || *number > '9')) return false;
  odt::Number n = odt::read_number(number);
  if (!n.found) return false;
  *port = port_field(n.value);
  return true;
}

char port_field(long number) {
  if (number <= 0) return -1;
  // Number 128 gives 127 by subtraction, and 129 or more is held there.
  return static_cast<char>(number > kLastPort + 1 ? kLastPort : number - 1);
}

}  // namespace odk
