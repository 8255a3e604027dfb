// SFDOORS.DAT: thirty-two lines, read at start-up and written back at
// shutdown as the board wrote it, with only the lines of fields the session
// changed written anew.
#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/dropfiles/kept_file.h"

namespace odk {

namespace {

using C = od_control_t;
using D = DropImage;

template <auto Field>
constexpr LineWriter truth_line(int line) {
  return {line, flag_changed<Field>,
          [](odt::TextBuffer& out, const C& now, const D&, std::string_view) {
            out.write(now.*Field != 0 ? "TRUE" : "FALSE");
          }};
}

// Each number must match the place where sfdoors_read takes the same field, since only the
// counting ties the two together. Lines without a row, such as 4 and 8, go back as read.
constexpr LineWriter kLines[] = {
    number_line<&C::caller_usernum>(1),
    text_line<&C::user_name>(2),
    text_line<&C::user_password>(3),
    {5, changed<&C::baud>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view) {
       out.printf("%u", now.baud);
     }},
    {6, changed<&C::port>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view) {
       // Reverses port_field, so port 0 is written as 1 and -1 as 0. A line that read COM1 loses
       // its prefix once the port changes.
       out.printf("%d", now.port + 1);
     }},
    number_line<&C::caller_timelimit>(7),
    truth_line<&C::caller_ansi>(10),
    number_line<&C::user_security>(11),
    number_line<&C::user_uploads>(12),
    number_line<&C::user_downloads>(13),
    truth_line<&C::ra_sysop_next>(17),
    truth_line<&C::ra_error_free>(21),
    number_line<&C::user_todayk>(28),
    number_line<&C::user_upk>(29),
    number_line<&C::user_downk>(30),
    text_line<&C::user_homephone>(31),
    text_line<&C::user_location>(32),
};

}  // namespace

// Each step consumes exactly one line, so adding, dropping or moving one shifts all the fields
// after it.
bool sfdoors_read(odt::TextLines& in, od_control_t& c, DropImage& image, NamedLine&) {
  DropLines lines(in, image);
  lines.number(c.caller_usernum);      // 1
  lines.name(c.user_name, 35);         // 2
  lines.name(c.user_password, 15);     // 3
  lines.keep(0);                       // 4
  if (const char* rate = lines.next()) {  // 5: 0 for a local session
    // When no number is found, baud keeps the value it had before the read.
    odt::Number value = odt::read_number(rate, odt::Sign::refused);
    if (value.found) c.baud = rate_field(value.value);
  }
  if (const char* port = lines.next())  // 6: 1 or COM1 for the first port
    read_port(port, &c.port);
  lines.number(c.caller_timelimit);    // 7
  lines.keep(13);                      // 8
  lines.keep(14);                      // 9
  lines.truth(c.caller_ansi);          // 10
  lines.number(c.user_security);       // 11
  lines.number(c.user_uploads);        // 12
  lines.number(c.user_downloads);      // 13
  lines.keep(1);                       // 14
  lines.keep(2);                       // 15
  lines.keep(3);                       // 16
  lines.truth(c.ra_sysop_next);        // 17
  lines.keep(4);                       // 18
  lines.keep(5);                       // 19
  lines.keep(6);                       // 20
  lines.truth(c.ra_error_free);        // 21
  for (int slot = 7; slot <= 12; ++slot)  // 22..27
    lines.keep(slot);
  lines.number(c.user_todayk);         // 28
  lines.number(c.user_upk);            // 29
  lines.number(c.user_downk);          // 30
  lines.name(c.user_homephone, 12);    // 31
  lines.name(c.user_location, 25);     // 32
  // On false the record still holds whatever the lines before the missing one supplied, and no
  // snapshot is taken.
  return lines.finish(c);
}

// The storestr slots play no part here; unchanged lines come from the image's copy of the whole
// file.
void sfdoors_write(odt::TextBuffer& out, const od_control_t& record, const DropImage& image) {
  write_back(out, record, image, kLines);
}

}  // namespace odk
