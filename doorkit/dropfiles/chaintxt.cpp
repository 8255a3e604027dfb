// CHAIN.TXT: thirty lines, one value each, read at start-up and written back
// at shutdown as the board wrote it, with only the lines of fields the
// session changed written anew. Boards write more lines than thirty; those
// come back too.

#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/dropfiles/kept_file.h"
#include "doorkit/text/nocase.h"

namespace odk {

namespace {

// Line 16 counts seconds; the field counts minutes. The number is taken
// whole and the minutes held to the field's range, so a long time limit
// never wraps round into a negative one.
void read_seconds(const char* line, od_control_t& c) {
  if (line == nullptr) return;
  odt::Number seconds = odt::read_number(line);
  if (!seconds.found) return;
  c.caller_timelimit = held<od_int>(seconds.value / 60);
}

// Line 20: KB for the local keyboard, otherwise the rate.
void read_rate(const char* line, od_control_t& c) {
  if (line == nullptr) return;
  char text[8];
  copy_text(text, sizeof text, line);
  strip_line_end(text);
  odt::Number rate = odt::read_number(line, odt::Sign::refused);
  if (odt::same_nocase(text, "KB")) c.baud = 0;
  else if (rate.found) c.baud = rate_field(rate.value);
}

using C = od_control_t;
using D = DropImage;

constexpr LineWriter kLines[] = {
    number_line<&C::caller_usernum>(1),
    text_line<&C::ra_userhandle>(2),
    text_line<&C::user_name>(3),
    text_line<&C::caller_callsign>(4),
    // A NUL or a line end here would take the line with it.
    {6, changed<&C::caller_sex>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view) {
       char sex = now.caller_sex;
       if (sex != 0 && sex != '\n' && sex != '\r') out.put({&sex, 1});
     }},
    text_line<&C::user_lastdate>(8),
    // Screen widths run past 127 (132 columns), so the byte is unsigned here.
    {9, changed<&C::ra_screenwidth>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view as_read) {
       write_number_like(out, as_read, static_cast<unsigned char>(now.ra_screenwidth));
     }},
    number_line<&C::user_screen_length>(10),
    number_line<&C::user_security>(11),
    {12, [](const C&, const D& d) { return d.is_sysop != d.as_read.is_sysop; },
     [](odt::TextBuffer& out, const C&, const D& d, std::string_view as_read) {
       write_number_like(out, as_read, d.is_sysop);
     }},
    {13, [](const C&, const D& d) { return d.is_cosys != d.as_read.is_cosys; },
     [](odt::TextBuffer& out, const C&, const D& d, std::string_view as_read) {
       write_number_like(out, as_read, d.is_cosys);
     }},
    {14, changed<&C::caller_ansi>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view as_read) {
       write_number_like(out, as_read, static_cast<signed char>(now.caller_ansi));
     }},
    // The remote flag follows from the rate.
    {15, changed<&C::baud>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view) {
       out.write(now.baud != 0 ? "1" : "0");
     }},
    {16, changed<&C::caller_timelimit>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view as_read) {
       write_number_like(out, as_read, static_cast<long>(now.caller_timelimit) * 60);
     }},
    {20, changed<&C::baud>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view) {
       if (now.baud == 0) out.write("KB");
       else out.printf("%u", now.baud);
     }},
    {21, changed<&C::port>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view as_read) {
       write_number_like(out, as_read, now.port + 1);
     }},
    text_line<&C::user_password>(23),
};

}  // namespace

bool chaintxt_read(odt::TextLines& in, od_control_t& c, DropImage& image, NamedLine&) {
  DropLines lines(in, image);
  lines.number(c.caller_usernum);         // 1
  lines.name(c.ra_userhandle, 34);        // 2
  lines.name(c.user_name, 34);            // 3
  lines.name(c.caller_callsign, 11);      // 4
  lines.keep(0);                          // 5
  if (const char* sex = lines.next())     // 6: one character, none on an empty line
    c.caller_sex = sex[0] == '\n' ? 0 : sex[0];
  lines.keep(1);                          // 7
  if (const char* date = lines.next()) {  // 8: the first 8 characters
    copy_text(c.user_lastdate, sizeof c.user_lastdate, date);
    strip_line_end(c.user_lastdate);
  }
  lines.byte(c.ra_screenwidth);           // 9
  lines.number(c.user_screen_length);     // 10
  lines.number(c.user_security);          // 11
  lines.number(image.is_sysop);           // 12
  lines.number(image.is_cosys);           // 13
  lines.number(c.caller_ansi);            // 14
  lines.next();                           // 15: remote flag, follows from the rate
  read_seconds(lines.next(), c);          // 16
  lines.keep(3);                          // 17
  lines.keep(4);                          // 18
  lines.keep(5);                          // 19
  read_rate(lines.next(), c);             // 20
  if (const char* port = lines.next())    // 21: 1 for COM1, 0 for local
    read_port(port, &c.port);
  lines.keep(6);                          // 22
  lines.name(c.user_password, 14);        // 23
  lines.keep(2);                          // 24
  for (int slot = 7; slot <= 12; ++slot)  // 25..30
    lines.keep(slot);
  return lines.finish(c);
}

void chaintxt_write(odt::TextBuffer& out, const od_control_t& record, const DropImage& image) {
  write_back(out, record, image, kLines);
}

}  // namespace odk
