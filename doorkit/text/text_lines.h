// The lines of a DOS text file's bytes, read one at a time into the
// caller's buffer with the line end as "\n": what the drop-file readers
// take, whether the bytes came from a file or from a test.
#pragma once

#include <cstddef>
#include <span>

#include "doorkit/text/dos_lines.h"

namespace odt {

class TextLines {
 public:
  TextLines() = default;
  explicit TextLines(std::span<const char> bytes) : bytes_(bytes), lines_(bytes) {}
  // Reads the next line into buf: at most cap - 1 bytes and a NUL. The line
  // end, read as "\n" whether the bytes have CR LF or LF, is kept when the
  // line had one; a line too long for buf keeps its first cap - 2 bytes and
  // its line end, and the rest of it is skipped. False once every line was
  // read.
  bool read_line(char* buf, std::size_t cap);
  // Reads the next piece of a line into buf, as a C stream's fgets does: at
  // most cap - 1 characters, the line end counted as one and kept as "\n",
  // and a NUL. A line too long for buf comes in pieces, its rest the next
  // piece; the line end of a line that filled buf exactly is a piece of its
  // own. False once every line was read.
  bool read_piece(char* buf, std::size_t cap);
  // Line end of the first line read with one (CR LF until one is seen).
  [[nodiscard]] LineEnd line_end() const { return end_; }
  // Every byte, as given.
  [[nodiscard]] std::span<const char> bytes() const { return bytes_; }

 private:
  // The next line, or what is left of one that read_piece cut.
  bool next_line(TextLine& line);

  std::span<const char> bytes_;
  LineSplitter lines_;
  LineEnd end_ = LineEnd::crlf;
  bool seen_end_ = false;
  // The rest of the line read_piece is in, while in_line_.
  TextLine rest_;
  bool in_line_ = false;
};

}  // namespace odt
