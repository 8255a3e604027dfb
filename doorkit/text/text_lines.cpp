#include "doorkit/text/text_lines.h"

#include <algorithm>
#include <cstring>

namespace odt {

bool TextLines::next_line(TextLine& line) {
  if (in_line_) {
    in_line_ = false;
    line = rest_;
    return true;
  }
  if (!lines_.next(line)) return false;
  if (line.ended && !seen_end_) end_ = line.end, seen_end_ = true;
  return true;
}

bool TextLines::read_piece(char* buf, std::size_t cap) {
  // A piece holds one character at least.
  if (cap < 2) {
    if (cap == 1) buf[0] = 0;
    return false;
  }
  TextLine line;
  if (!next_line(line)) {
    buf[0] = 0;
    return false;
  }
  const std::size_t most = cap - 1;
  if (line.text.size() >= most) {
    // The piece is full before the line ends: the rest, and the line end
    // alone when nothing else is left, come next.
    std::memcpy(buf, line.text.data(), most);
    buf[most] = 0;
    rest_ = {line.text.subspan(most), line.ended, line.end};
    in_line_ = !rest_.text.empty() || rest_.ended;
    return true;
  }
  std::memcpy(buf, line.text.data(), line.text.size());
  std::size_t n = line.text.size();
  if (line.ended) buf[n++] = '\n';
  buf[n] = 0;
  return true;
}

bool TextLines::read_line(char* buf, std::size_t cap) {
  if (cap == 0) return false;
  TextLine line;
  if (!next_line(line)) {
    buf[0] = 0;
    return false;
  }
  // Room is kept for the line end even on a line without one.
  std::size_t n = cap < 2 ? 0 : std::min(line.text.size(), cap - 2);
  std::memcpy(buf, line.text.data(), n);
  if (line.ended && n + 1 < cap) buf[n++] = '\n';
  buf[n] = 0;
  return true;
}

}  // namespace odt
