// Text to the caller and the local screen, and keys from the key buffer.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

constexpr char backstr[] = "\b \b";
constexpr char clearit[] = "\x0c";
constexpr unsigned char kDelete = 127;

}  // namespace

void open_session() {
  if (!session().start.inited) od_init();
}

void put_out(const char* bytes, std::size_t n, bool local_echo) {
  if (n == 0) return;
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes);
  if (local_echo) odp::screen.write(std::span(b, n));
  transmit(b, n);
}

void put_out(const char* text) { put_out(text, std::strlen(text), true); }

od_int next_key(bool wait) {
  for (;;) {
    od_kernal();
    int c = get_char();
    if (c != 0 || !wait) return static_cast<od_int>(static_cast<signed char>(c));
    // A code 0 in the buffer is passed over; an empty buffer is waited for.
    if (key_buffer_empty()) wait_for_input();
  }
}

bool serve_while_output_waits(odp::Ticks& next) {
  if (session().kernel.active) return false;
  od_kernal();
  // A slow caller holds a display file up: the console goes on moving.
  odp::frame_due();
  next = next_kernel_deadline();
  return true;
}

void add_to_buffer(unsigned char c) {
  KeyBuffer& b = session().keys;
  od_int next = static_cast<od_int>((b.head + 1) % KeyBuffer::kSize);
  if (next == b.tail) return;  // full: the key is dropped
  b.keys[b.head] = c;
  b.head = next;
}

int get_char() {
  KeyBuffer& b = session().keys;
  if (b.head == b.tail) return 0;
  unsigned char c = b.keys[b.tail];
  b.tail = static_cast<od_int>((b.tail + 1) % KeyBuffer::kSize);
  return c;
}

bool key_buffer_empty() { return session().keys.head == session().keys.tail; }

int key_buffer_room() {
  const KeyBuffer& b = session().keys;
  return (b.tail - b.head - 1 + KeyBuffer::kSize) % KeyBuffer::kSize;
}

bool line_usable() {
  return od_control.baud != 0 && session().start.line_open && odp::platform.line != nullptr;
}

void transmit(const std::uint8_t* bytes, std::size_t n) {
  if (!line_usable() || n == 0) return;
  odp::platform.line->transmit(std::span<const std::uint8_t>(bytes, n));
}

void wait_for_input() {
  odp::flush_all();
  // Passes run while the output waited for the caller may have taken keys.
  if (!key_buffer_empty()) return;
  if (odp::platform.waiter != nullptr) odp::platform.waiter->wait_until(next_kernel_deadline());
}

}  // namespace odk

using namespace odk;

void od_disp(const char* buffer, od_int length, char local_echo) {
  open_session();
  od_kernal();
  if (length > 0) put_out(buffer, static_cast<std::size_t>(length), local_echo != 0);
  // Output goes out when the door next waits (for a key, a prompt, the end
  // of the session), so a whole screen leaves in one or a few writes.
  od_kernal();
}

void od_disp_str(const char* text) {
  od_disp(text, static_cast<od_int>(std::strlen(text)), TRUE);
}

void od_printf(const char* format, ...) {
  // The session opens before the text is made: opening it begins a fresh
  // one, buffer and all.
  open_session();
  // The expanded text is cut at 254 characters.
  char* buffer = session().display.printed;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, sizeof session().display.printed, format, ap);
  va_end(ap);
  od_disp_str(buffer);
}

od_int od_get_key(int wait) {
  open_session();
  return next_key(wait != 0);
}

void od_clear_keybuffer() {
  session().keys.head = session().keys.tail = 0;
  // An Escape the caller typed before is thrown away with the keys.
  session().caller_input.keys.forget_keys();
  open_session();
  if (line_usable()) odp::platform.line->purge_input();
  od_kernal();
}

void od_input_str(char* buffer, od_int max_length, unsigned char min_char,
                  unsigned char max_char) {
  od_int pos = 0;
  open_session();
  const LineInputScope shown(buffer, pos);
  for (;;) {
    auto c = static_cast<unsigned char>(od_get_key(TRUE));
    if (c == 13) {
      buffer[pos] = 0;
      od_disp_str("\n\r");
      return;
    }
    // Backspace erases, as 8 or as the 127 most terminals send for it; a
    // 127 is never text.
    if ((c == 8 && pos > 0) || c == kDelete) {
      if (pos > 0) {
        od_disp_str(backstr);
        --pos;
      }
      continue;
    }
    if (c >= min_char && c <= max_char && pos < max_length) {
      char one[2] = {static_cast<char>(c), 0};
      od_disp_str(one);
      buffer[pos++] = static_cast<char>(c);
    }
  }
}

void od_clr_scr() {
  open_session();
  if ((od_control.user_attribute & 2) == 0) return;
  if (caller_takes_ansi_clear()) od_disp(kAnsiClear, sizeof kAnsiClear - 1, FALSE);
  else od_disp(clearit, 1, FALSE);
  odp::screen.clrscr();
  const unsigned char cur_attrib = session().colour.cur_attrib;
  if (od_control.od_avatar && cur_attrib != Colour::kUnknown) {
    const char code[3] = {22, 1, static_cast<char>(cur_attrib)};
    od_disp(code, 3, FALSE);
  }
}
