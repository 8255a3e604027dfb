/*
 * Gathers a file's bytes in a fixed array; write and printf both end in put, which alone checks
 * the capacity.
 */
#include "doorkit/text/text_buffer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace odt {

void TextBuffer::write(const char* text) {
  join_lines(text, end_, [this](std::span<const char> run) { put(run); });
}

void TextBuffer::put(std::span<const char> bytes) {
  std::size_t n = std::min(bytes.size(), kCapacity - used_);
  // The part that fits is still stored, and the flag is never cleared.
  if (n < bytes.size()) overflowed_ = true;
  std::copy_n(bytes.data(), n, bytes_ + used_);
  used_ += n;
}

void TextBuffer::printf(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  write(buf);
}

}  // namespace odt
