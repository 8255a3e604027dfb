// Text from outside the door (a drop file's field, the poll file's texts)
// made fit for a terminal: such text may hold any byte, and a control byte
// sent raw would start a code on the terminal that shows it (a new window
// title, a mouse mode, a hidden cursor). Each byte below 32 and 127 is shown
// as '?'; every other byte stays as it is.
#pragma once

#include <cstddef>

namespace odt {

// True for the bytes that are never sent raw.
[[nodiscard]] constexpr bool is_control_byte(unsigned char b) { return b < 32 || b == 127; }

// Copies the text of src (at most src_size bytes, up to its NUL) into dest,
// which holds dest_size bytes, with each control byte as '?'; always
// NUL-terminated when dest_size is above 0. Returns the length copied.
std::size_t copy_shown(char* dest, std::size_t dest_size, const char* src, std::size_t src_size);

// A field's text made fit for a terminal, in a buffer of its own: for an
// argument of printf's "%s", e.g. od_printf("%s\n\r", Shown<60>(text).text).
template <std::size_t N>
struct Shown {
  explicit Shown(const char* src, std::size_t src_size = N) { copy_shown(text, N + 1, src, src_size); }
  char text[N + 1];
};

}  // namespace odt
