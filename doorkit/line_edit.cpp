// A line of the caller's, edited from a text the door gives: the door's
// buffer takes the line only when Enter ends it; Escape leaves it as it was.
#include <cstring>

#include "doorkit/kit.h"

namespace odk {

namespace {

constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;  // what today's terminals send for Backspace

// Characters of the text in buffer, which holds size bytes: up to its
// terminating zero, and never more than size - 1.
std::size_t text_length(const char* buffer, std::size_t size) {
  const void* end = std::memchr(buffer, 0, size - 1);
  return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer)
                        : size - 1;
}

}  // namespace

}  // namespace odk

using namespace odk;

od_int od_edit_line(char* buffer, od_int size, unsigned char min_char, unsigned char max_char) {
  open_session();
  if (buffer == nullptr || size < 1) return -1;
  const auto room = static_cast<std::size_t>(size) - 1;
  char* text = session().line_edit.text.data();
  static_assert(LineEdit::kMax >= 32767 - 1, "every od_int size fits");
  od_int length = static_cast<od_int>(text_length(buffer, static_cast<std::size_t>(size)));
  std::memcpy(text, buffer, static_cast<std::size_t>(length));
  put_out(text, static_cast<std::size_t>(length), true);
  const LineInputScope shown(text, length);
  for (;;) {
    const auto c = static_cast<unsigned char>(next_key(true));
    if (c == kEnter) {
      std::memcpy(buffer, text, static_cast<std::size_t>(length));
      buffer[length] = 0;
      put_out("\n\r");
      return length;
    }
    if (c == kEscape) {
      put_out("\n\r");
      return -1;
    }
    if (c == kBackspace || c == kDelete) {
      if (length > 0) {
        put_out("\b \b");
        --length;
      }
      continue;
    }
    if (c >= min_char && c <= max_char && static_cast<std::size_t>(length) < room) {
      text[length] = static_cast<char>(c);
      put_out(&text[length], 1, true);
      ++length;
    }
  }
}
