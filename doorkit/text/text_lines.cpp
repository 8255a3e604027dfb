#include "doorkit/text/text_lines.h"

#include <algorithm>
#include <cstring>

namespace odt {

bool TextLines::read_line(char* buf, std::size_t cap) {
  if (cap == 0) return false;
  TextLine line;
  if (!lines_.next(line)) {
    buf[0] = 0;
    return false;
  }
  if (line.ended && !seen_end_) end_ = line.end, seen_end_ = true;
  // Room is kept for the line end even on a line without one.
  std::size_t n = cap < 2 ? 0 : std::min(line.text.size(), cap - 2);
  std::memcpy(buf, line.text.data(), n);
  if (line.ended && n + 1 < cap) buf[n++] = '\n';
  buf[n] = 0;
  return true;
}

}  // namespace odt
