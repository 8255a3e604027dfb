// Conversions that the drop-file readers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "doorkit/od.h"
#include "doorkit/platform/files.h"

namespace odk {

// A decimal number at the start of text: leading blanks skipped, an optional
// sign, digits up to the first other character. found tells whether any
// digit was there (no digits give 0).
long read_number(const char* text, bool* found = nullptr);
// An unsigned decimal number at the start of text, leading blanks skipped;
// false when the text does not begin with one.
bool read_unsigned(const char* text, unsigned long* value);
// Copies at most max_chars of line into field (of field_size bytes), then
// name-cases it and drops a line end.
void name_cased(char* field, std::size_t field_size, const char* line, std::size_t max_chars);
// Removes a trailing line end.
void strip_line_end(char* text);
// Bounded copy that always terminates.
void copy_text(char* dest, std::size_t dest_size, const char* src);
// True when a and b read the same up to their ends or n characters, letters
// A to Z without regard to case.
[[nodiscard]] bool same_nocase(const char* a, const char* b, std::size_t n = SIZE_MAX);

// A number read from a drop file in a field of type T: held at the field's
// range, so that a number past it never wraps round (40000 minutes would
// read as minus 25536, a security of -1 as 65535).
template <typename T>
[[nodiscard]] constexpr T held(long value) {
  constexpr long lo = static_cast<long>(std::numeric_limits<T>::min());
  constexpr long hi = static_cast<long>(std::numeric_limits<T>::max());
  return static_cast<T>(value < lo ? lo : (value > hi ? hi : value));
}

// The lines of a text drop file, taken one at a time in order. A missing
// line makes every later step do nothing and ok() false, so a reader lists
// its lines one call each and checks once at the end.
class DropLines {
 public:
  explicit DropLines(odp::TextIn& in) : in_(in) {}
  // The next line, its line end kept; null when the file ended before it.
  const char* next();
  // The next line's leading number, held at the field's range; a line
  // without a number leaves the field as it was.
  template <typename T>
  void number(T& field) {
    bool found = false;
    const char* line = next();
    long value = line != nullptr ? read_number(line, &found) : 0;
    if (found) field = held<T>(value);
  }
  // The same for a char field that holds a byte from 0 to 255.
  void byte(char& field);
  // The next line name-cased into field, at most max_chars of it.
  template <std::size_t N>
  void name(char (&field)[N], std::size_t max_chars) {
    if (const char* line = next()) name_cased(field, N, line, max_chars);
  }
  // Reads past count lines.
  void skip(int count = 1) {
    for (int i = 0; i < count; ++i) next();
  }
  // The next line kept in storestr slot k exactly as read.
  void keep(int slot);
  // The next line as a truth: 0 for FALSE, 1 for anything else.
  void truth(char& field);
  // The next line into buf (cap bytes) as read, when there is one; the end
  // of the file here is not a missing line.
  bool optional(char* buf, std::size_t cap);
  [[nodiscard]] bool ok() const { return ok_; }
  // ok(); when the file was whole, also keeps it and the record as read
  // for the write-back. The last step of a reader whose file is written back.
  [[nodiscard]] bool finish();

 private:
  odp::TextIn& in_;
  char line_[255] = {};
  bool ok_ = true;
};

// Longest kept line, line end included.
constexpr std::size_t kKeptChars = 79;

// False only for a line reading FALSE (any case), without its line end.
[[nodiscard]] bool read_truth(const char* line);
// A connection rate in the 16-bit field; a faster one than it can hold
// reads as the fastest it can, so it never turns into a local session.
[[nodiscard]] od_uint rate_field(unsigned long rate);
// A serial port given as a bare number (1 for the first port) or as COM
// and a number, with or without a colon: the number minus 1 (0 and COM0
// give -1, local). False, port untouched, when the line is neither.
bool read_port(const char* line, char* port);
// The port field for a port number (1 for the first port): 0 and below give
// -1 (local); a number past the field's range gives the last port it holds,
// so that a large one never reads as a negative port.
constexpr long kLastPort = 127;
[[nodiscard]] char port_field(long number);

}  // namespace odk
