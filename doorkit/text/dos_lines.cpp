/*
 * Splits bytes held elsewhere into views, one line per call, moving a position past each.
 */
#include "doorkit/text/dos_lines.h"

namespace odt {

bool LineSplitter::next(TextLine& line) {
  if (pos_ >= bytes_.size()) return false;
  std::span<const char> rest = bytes_.subspan(pos_);
  const void* lf = std::memchr(rest.data(), '\n', rest.size());
  if (lf == nullptr) {
    line = {rest, false, LineEnd::crlf};
    pos_ = bytes_.size();
    return true;
  }
  // For "ab\r\n" the LF is at 3: the text is two bytes and the position moves by 4.
  auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - rest.data());
  bool crlf = at > 0 && rest[at - 1] == '\r';
  line = {rest.first(crlf ? at - 1 : at), true, crlf ? LineEnd::crlf : LineEnd::lf};
  pos_ += at + 1;
  return true;
}

}  // namespace odt
