// CALLINFO.BBS: thirty-one lines, read at start-up and never written.
#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"

namespace odk {

// The calls on lines must follow the file's order, since each takes the next line or lines;
// leaving out a skip would shift every later field.
bool callinfo_read(odt::TextLines& in, od_control_t& c, DropImage& image, NamedLine&) {
  DropLines lines(in, image);
  lines.name(c.user_name, 35);             // 1
  lines.skip();                            // 2
  lines.name(c.user_location, 25);         // 3
  lines.number(c.user_security);           // 4
  lines.number(c.caller_timelimit);        // 5
  // Only a capital M as first character turns ANSI off; an absent line leaves the setting alone.
  if (const char* mode = lines.next())     // 6: M (MONO) for no graphics
    c.caller_ansi = mode[0] == 'M' ? 0 : 1;
  lines.name(c.user_password, 15);         // 7
  lines.skip(9);                           // 8..16
  lines.name(c.user_homephone, 12);        // 17
  lines.skip(5);                           // 18..22
  lines.number(c.user_screen_length);      // 23
  lines.skip(5);                           // 24..28
  if (const char* port = lines.next())     // 29: COM1, or 1, for the first port
    read_port(port, &c.port);
  lines.skip();                            // 30
  if (const char* rate = lines.next()) {   // 31
    // Text without a number leaves the rate as it was.
    odt::Number value = odt::read_number(rate, odt::Sign::refused);
    if (value.found) c.baud = rate_field(value.value);
  }
  // Fields are stored as they are read, so c may be partly filled when this is false.
  return lines.ok();
}

}  // namespace odk
