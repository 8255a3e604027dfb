// Information codes of display files: control-F or control-K and a code byte,
// replaced by one item of the caller's data, or, for control-K "X", the end
// of the call. Items go to both sides like any door output, except control-K
// "A" and "B", which only the sysop sees.
#include <cstdint>
#include <cstring>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"
#include "doorkit/text/shown.h"

namespace odk {

namespace {

// Sends the first n bytes of a drop file's text field (up to its zero, which
// it need not hold), each control byte as '?': the board wrote them, and a
// name holding a terminal code would otherwise work that code on the
// caller's terminal.
template <std::size_t N>
void send_shown(const char (&field)[N], std::size_t n) {
  char shown[N + 1];
  std::size_t length = odt::copy_shown(shown, sizeof shown, field, n);
  if (length > 0) od_disp(shown, static_cast<od_int>(length), TRUE);
}

// Sends a text field of the record whole.
template <std::size_t N>
void send_field(const char (&field)[N]) {
  send_shown(field, N);
}

void send_on_off(bool on) { od_disp_str(on ? "ON" : "OFF"); }

bool bit(char flags, unsigned value) { return (static_cast<unsigned char>(flags) & value) != 0; }

// One flag byte as eight marks, bit 0 first: "X" set, "-" clear.
void send_flags(char flags) {
  char row[9];
  for (unsigned b = 0; b < 8; ++b) row[b] = bit(flags, 1u << b) ? 'X' : '-';
  row[8] = 0;
  od_disp_str(row);
}

// The caller's name up to its first blank.
void send_first_name() {
  const auto& name = od_control.user_name;
  std::size_t n = strnlen(name, sizeof name);
  const void* blank = std::memchr(name, ' ', n);
  if (blank != nullptr) n = static_cast<std::size_t>(static_cast<const char*>(blank) - name);
  send_shown(name, n);
}

template <std::size_t N>
void show_local_field(const char (&field)[N]) {
  char text[N + 1];
  odt::copy_shown(text, sizeof text, field, N);
  odp::screen.cputs(text);
}

}  // namespace

void info_code_f(unsigned char code) {
  const auto& c = od_control;
  switch (code) {
    case 'A': send_field(c.user_name); break;
    case 'B': send_field(c.user_location); break;
    case 'C': send_field(c.user_password); break;
    case 'D': send_field(c.user_dataphone); break;
    case 'E': send_field(c.user_homephone); break;
    case 'F': send_field(c.user_lastdate); break;
    case 'G': send_field(c.user_lasttime); break;
    case 'H': send_flags(c.user_flags[0]); break;
    case 'I': send_flags(c.user_flags[1]); break;
    case 'J': send_flags(c.user_flags[2]); break;
    case 'K': send_flags(c.user_flags[3]); break;
    case 'L': od_printf("%d", static_cast<int>(c.user_credit)); break;
    case 'M': od_printf("%u", static_cast<unsigned>(c.user_messages)); break;
    case 'N': od_printf("%u", static_cast<unsigned>(c.user_lastread)); break;
    case 'O': od_printf("%u", static_cast<unsigned>(c.user_security)); break;
    case 'P': od_printf("%u", static_cast<unsigned>(c.user_numcalls)); break;
    case 'Q': od_printf("%u", static_cast<unsigned>(c.user_uploads)); break;
    case 'R': od_printf("%u", static_cast<unsigned>(c.user_upk)); break;
    case 'S': od_printf("%u", static_cast<unsigned>(c.user_downloads)); break;
    case 'T': od_printf("%u", static_cast<unsigned>(c.user_downk)); break;
    case 'U': od_printf("%d", static_cast<int>(c.user_time_used)); break;
    case 'V': od_printf("%u", static_cast<unsigned>(c.user_screen_length)); break;
    case 'W': send_first_name(); break;
    case 'X': send_on_off(c.caller_ansi != 0); break;
    case 'Y': send_on_off(bit(c.user_attribute, 4)); break;
    case 'Z': send_on_off(bit(c.user_attribute, 2)); break;
    case '0': send_on_off(bit(c.user_attribute, 64)); break;
    case '1': send_on_off(bit(c.user_attribute, 128)); break;
    case '2': send_on_off(bit(c.user_attrib2, 1)); break;
    case '3': send_field(c.ra_userhandle); break;
    case '4': send_field(c.ra_firstcall); break;
    case '5': send_field(c.ra_birthday); break;
    case '6': send_field(c.ra_subdate); break;
    case '8': send_on_off(bit(c.user_attrib2, 2)); break;
    case '9':
      od_printf("%u:%u", static_cast<unsigned>(c.user_uploads),
                static_cast<unsigned>(c.user_downloads));
      break;
    case ':':
      od_printf("%u:%u", static_cast<unsigned>(c.user_upk), static_cast<unsigned>(c.user_downk));
      break;
    case ';': send_on_off(bit(c.user_attrib2, 4)); break;
    default: break;  // unknown codes do nothing
  }
}

void info_code_k(unsigned char code) {
  const auto& c = od_control;
  switch (code) {
    case 'A':
      odp::screen.cprintf("%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(c.system_calls)));
      break;
    case 'B': show_local_field(c.system_last_caller); break;
    case 'M': od_printf("%d", static_cast<int>(c.user_time_used)); break;
    case 'N': od_disp_str("00"); break;
    case 'Q': od_printf("%d", static_cast<int>(c.caller_timelimit)); break;
    case 'R': od_printf("%u", static_cast<unsigned>(c.baud)); break;
    case 'V': send_field(c.event_starttime); break;
    case 'X': od_exit(2, TRUE);
    default: break;  // unknown codes do nothing
  }
}

}  // namespace odk
