// A DOS text file made in memory, to be written out whole once it is
// complete: "\n" in a text goes in as the line end chosen, bytes put as
// they are. What the drop-file writers make; the session writes the bytes
// to the board's file.
#pragma once

#include <cstddef>
#include <span>

#include "doorkit/text/dos_lines.h"

namespace odt {

class TextBuffer {
 public:
  // A drop file read is at most 64 KiB; lines written anew may run a little
  // longer than the board's.
  static constexpr std::size_t kCapacity = 68 * 1024;

  explicit TextBuffer(LineEnd end = LineEnd::crlf) : end_(end) {}
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  void write(const char* text);
  void put(std::span<const char> bytes);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // True when something did not fit: the bytes are not the whole file.
  [[nodiscard]] bool overflowed() const { return overflowed_; }
  [[nodiscard]] std::span<const char> bytes() const { return {bytes_, used_}; }

 private:
  LineEnd end_;
  char bytes_[kCapacity];
  std::size_t used_ = 0;
  bool overflowed_ = false;
};

}  // namespace odt
