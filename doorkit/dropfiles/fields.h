// Conversions that the drop-file readers share.
#pragma once

#include <cstddef>

#include "doorkit/dropfiles/drop_image.h"
#include "doorkit/od.h"
#include "doorkit/text/text_buffer.h"
#include "doorkit/text/text_lines.h"
#include "doorkit/text/copy.h"
#include "doorkit/text/number.h"

namespace odk {

// The kit's bounded copy and the range holding of its numbers, as the
// readers name them.
using odt::copy_text;
using odt::held;

// Name-casing of drop-file names and places: lower case but for the first
// letter of each word, and the line end that a line read leaves removed.
void toname(char* text);
// Copies at most max_chars of line into field (of field_size bytes), then
// name-cases it and drops a line end.
void name_cased(char* field, std::size_t field_size, const char* line, std::size_t max_chars);
// Removes a trailing line end.
void strip_line_end(char* text);

// The lines of a text drop file, taken one at a time in order. A missing
// line makes every later step do nothing and ok() false, so a reader lists
// its lines one call each and checks once at the end. Lines kept as read go
// into image.
class DropLines {
 public:
  DropLines(odt::TextLines& in, DropImage& image) : in_(in), image_(image) {}
  // The next line, its line end kept; null when the file ended before it.
  const char* next();
  // The next line's leading number, held at the field's range; a line
  // without a number leaves the field as it was.
  template <typename T>
  void number(T& field) {
    if (const char* line = next()) {
      odt::Number n = odt::read_number(line);
      if (n.found) field = held<T>(n.value);
    }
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
  // in the image for the write-back. The last step of a reader whose file
  // is written back.
  [[nodiscard]] bool finish(const od_control_t& record);

 private:
  odt::TextLines& in_;
  DropImage& image_;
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
