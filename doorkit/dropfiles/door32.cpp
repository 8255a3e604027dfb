// DOOR32.SYS: eleven lines, read only. The board names the caller's line
// by its kind and a descriptor: 0 local, 1 serial, 2 telnet.
//
// Boards fill the first lines loosely (0 with a real socket, 2 with no
// handle at all), so the session is local only when the kind is 0 and the
// rate is 0; otherwise the caller is on the named descriptor when it is
// open, else on standard input and output.

#include <cstring>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/text/nocase.h"

namespace odk {

namespace {

// A remote line whose rate the board left at 0.
constexpr od_uint kUnknownRemoteRate = 38400;

// Line 10: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 MaxGfx; some boards write
// the word instead.
void read_emulation(const char* line, od_control_t& c) {
  char word[16];
  copy_text(word, sizeof word, line);
  strip_line_end(word);
  odt::Number number = odt::read_number(word);
  long mode = number.value;
  if (!number.found) {
    if (odt::same_nocase(word, "ANSI")) mode = 1;
    else if (odt::same_nocase(word, "ASCII")) mode = 0;
    else return;
  }
  c.caller_ansi = mode >= 1 && mode <= 4 ? 1 : 0;
  c.od_avatar = mode == 2 ? 1 : 0;
}

}  // namespace

bool door32_read(odt::TextLines& in, od_control_t& c, DropImage& image, NamedLine& line) {
  DropLines lines(in, image);
  const char* kind_line = lines.next();  // 1
  odt::Number kind = kind_line != nullptr ? odt::read_number(kind_line) : odt::Number{};
  long handle = -1;
  lines.number(handle);  // 2
  unsigned long rate = 0;
  if (const char* l = lines.next()) rate = odt::read_number(l, odt::Sign::refused).value;  // 3
  lines.skip();                                   // 4: BBS software
  lines.number(c.caller_usernum);                 // 5
  lines.name(c.user_name, 35);                    // 6
  if (const char* alias = lines.next()) {         // 7
    copy_text(c.ra_userhandle, sizeof c.ra_userhandle, alias);
    strip_line_end(c.ra_userhandle);
  }
  lines.number(c.user_security);                  // 8
  lines.number(c.caller_timelimit);               // 9
  if (const char* l = lines.next()) read_emulation(l, c);  // 10
  lines.skip();                                   // 11: node
  if (!lines.ok() || !kind.found || kind.value < 0 || kind.value > 2) return false;

  if (kind.value == 0 && rate == 0) {
    c.baud = 0;
    c.port = -1;
    return true;
  }
  c.port = 0;
  c.baud = rate != 0 ? rate_field(rate) : kUnknownRemoteRate;
  line.named = true;
  line.fd = handle >= 0 && handle <= 65535 ? static_cast<int>(handle) : -1;
  line.telnet = kind.value == 2;
  return true;
}

}  // namespace odk
