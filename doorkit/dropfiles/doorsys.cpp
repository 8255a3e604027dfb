// DOOR.SYS in its two forms: the full one, which begins with the serial port
// (COM1: or COM1), and the short one of five lines, which begins with the
// caller's name. Both are written back as the board wrote them, with only
// the lines of fields the session changed written anew.
//
// Boards write the full form with 52 lines or so and read it back after the
// door: line 18 is the seconds left, line 27 their default protocol, 28 and
// 29 the upload and download counts, 30 the kilobytes downloaded today, 31
// and on their own values.

#include <cstring>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/dropfiles/kept_file.h"
#include "doorkit/text/nocase.h"

namespace odk {

namespace {

// Line 1 of the full form: COM and the port number, then a colon (what
// follows it is not looked at) or the end of the line. COM1 gives port 0,
// COM0 gives -1 (local).
bool read_port_line(const char* line, char* port) {
  if (std::strncmp(line, "COM", 3) != 0) return false;
  if (line[3] < '0' || line[3] > '9') return false;
  odt::Number number = odt::read_number(line + 3, odt::Sign::refused);
  const char* p = number.end;
  if (*p != ':') {
    for (; *p == ' ' || *p == '\t'; ++p) {
    }
    if (*p != 0 && *p != '\n') return false;
  }
  *port = port_field(number.value);
  return true;
}

// Line 1 of boards that run doors on standard input and output, or on an
// inherited socket: COM0:STDIO, or COM0:SOCKET and the descriptor number.
// Gives the descriptor, -1 for standard input and output.
bool read_descriptor_line(const char* line, int* fd) {
  if (odt::starts_nocase(line, "COM0:STDIO") && (line[10] == 0 || line[10] == '\n')) {
    *fd = -1;
    return true;
  }
  if (!odt::starts_nocase(line, "COM0:SOCKET")) return false;
  if (line[11] < '0' || line[11] > '9') return false;
  odt::Number n = odt::read_number(line + 11, odt::Sign::refused);
  if (*n.end != 0 && *n.end != '\n') return false;
  *fd = held<int>(n.value);
  return true;
}

// The rate line: not looked at when the port says the session is local.
// Some boards write the locked-rate flag (N or Y) there instead of a number;
// the caller's rate on the line before then stands for it (caller_rate),
// so a remote caller is not taken for a local session.
void read_rate(const char* line, const char* caller_rate, od_control_t& c, const DropImage& d) {
  if (line == nullptr) return;
  odt::Number rate = odt::read_number(line, odt::Sign::refused);
  odt::Number caller =
      caller_rate != nullptr ? odt::read_number(caller_rate, odt::Sign::refused) : odt::Number{};
  if (c.port == -1) c.baud = 0;
  else if (rate.found) c.baud = rate_field(rate.value);
  else if (caller.found) c.baud = rate_field(caller.value);
  // A descriptor line is remote whatever the rate says; 0 means "fast".
  if (d.descriptor_line && c.baud == 0) c.baud = 38400;
}

// Graphics mode: G for ANSI graphics.
void read_graphics(const char* line, od_control_t& c) {
  if (line != nullptr) c.caller_ansi = line[0] == 'G' ? 1 : 0;
}

bool read_full(DropLines& lines, od_control_t& c, DropImage& d) {
  for (int slot = 0; slot <= 2; ++slot)  // 2..4
    lines.keep(slot);
  read_rate(lines.next(), d.storestr[0], c, d);  // 5
  for (int slot = 3; slot <= 6; ++slot)  // 6..9
    lines.keep(slot);
  lines.name(c.user_name, 35);           // 10
  lines.name(c.user_location, 25);       // 11
  lines.name(c.user_homephone, 12);      // 12
  lines.name(c.user_dataphone, 12);      // 13
  lines.name(c.user_password, 15);       // 14
  lines.number(c.user_security);         // 15
  lines.number(c.user_numcalls);         // 16
  lines.name(c.user_lastdate, 8);        // 17
  lines.keep(7);                         // 18: seconds left
  lines.number(c.caller_timelimit);      // 19
  read_graphics(lines.next(), c);        // 20
  lines.number(c.user_screen_length);    // 21
  for (int slot = 8; slot <= 10; ++slot)  // 22..24
    lines.keep(slot);
  lines.name(c.ra_subdate, 8);           // 25
  lines.number(c.caller_usernum);        // 26
  lines.keep(11);                        // 27: default protocol
  lines.number(c.user_uploads);          // 28
  lines.number(c.user_downloads);        // 29
  if (!lines.ok()) return false;
  char todayk[32];                       // 30, when the board wrote it
  if (lines.optional(todayk, sizeof todayk)) {
    odt::Number kb = odt::read_number(todayk);
    if (kb.found) c.user_todayk = held<od_uint>(kb.value);
  }
  return lines.finish(c);
}

bool read_short(DropLines& lines, od_control_t& c, const DropImage& d) {
  if (const char* port = lines.next())  // 2: 1 for COM1; 0 or -1 for local
    read_port(port, &c.port);
  read_rate(lines.next(), nullptr, c, d);  // 3
  lines.number(c.caller_timelimit);     // 4
  read_graphics(lines.next(), c);       // 5
  return lines.finish(c);
}

// Graphics in the board's own letters: GR or NG where it wrote those, else
// G for ANSI and M for none.
void write_graphics(odt::TextBuffer& out, const od_control_t& now, const DropImage&,
                    std::string_view as_read) {
  bool two_letters = as_read.size() >= 2 && (odt::starts_nocase(as_read.data(), "GR") ||
                                             odt::starts_nocase(as_read.data(), "NG"));
  if (two_letters) out.write(now.caller_ansi ? "GR" : "NG");
  else out.write(now.caller_ansi ? "G" : "M");
}

using C = od_control_t;
using D = DropImage;

bool line_changed(const C& now, const D& d) {
  // Line 1 naming a descriptor line is the board's own text, never written anew.
  return !d.descriptor_line && (changed<&C::port>(now, d) || changed<&C::baud>(now, d));
}

constexpr LineWriter kFullLines[] = {
    {1, line_changed,
     [](odt::TextBuffer& out, const C& c, const D&, std::string_view as_read) {
       if (c.baud == 0) out.write("COM0");
       else out.printf("COM%d", c.port + 1);
       if (as_read.find(':') != std::string_view::npos) out.write(":");
     }},
    {5, changed<&C::baud>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view) {
       out.printf("%u", now.baud);
     }},
    text_line<&C::user_name>(10),
    text_line<&C::user_location>(11),
    text_line<&C::user_homephone>(12),
    text_line<&C::user_dataphone>(13),
    text_line<&C::user_password>(14),
    number_line<&C::user_security>(15),
    number_line<&C::user_numcalls>(16),
    text_line<&C::user_lastdate>(17),
    // The seconds left follow the minutes.
    {18, changed<&C::caller_timelimit>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view as_read) {
       write_number_like(out, as_read, static_cast<long>(now.caller_timelimit) * 60);
     }},
    number_line<&C::caller_timelimit>(19),
    {20, flag_changed<&C::caller_ansi>, write_graphics},
    number_line<&C::user_screen_length>(21),
    text_line<&C::ra_subdate>(25),
    number_line<&C::caller_usernum>(26),
    number_line<&C::user_uploads>(28),
    number_line<&C::user_downloads>(29),
    number_line<&C::user_todayk>(30),
};

constexpr LineWriter kShortLines[] = {
    text_line<&C::user_name>(1),
    {2, line_changed,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view) {
       if (now.baud == 0) out.write("-1");
       else out.printf("%d", now.port + 1);
     }},
    {3, changed<&C::baud>,
     [](odt::TextBuffer& out, const C& now, const D&, std::string_view) {
       out.printf("%u", now.baud);
     }},
    number_line<&C::caller_timelimit>(4),
    {5, flag_changed<&C::caller_ansi>, write_graphics},
};

}  // namespace

bool doorsys_read(odt::TextLines& in, od_control_t& c, DropImage& image, NamedLine& line) {
  DropLines lines(in, image);
  const char* first = lines.next();
  if (first == nullptr) return false;
  char port = 0;
  int fd = -1;
  image.descriptor_line = false;
  if (read_descriptor_line(first, &fd)) {
    c.od_info_type = OD_INFO_DOORSYS;
    c.port = 0;
    image.descriptor_line = true;
    line.named = true;
    line.fd = fd;
    return read_full(lines, c, image);
  }
  if (read_port_line(first, &port)) {
    c.od_info_type = OD_INFO_DOORSYS;
    c.port = port;
    return read_full(lines, c, image);
  }
  c.od_info_type = OD_INFO_DOORSYS_SHORT;
  name_cased(c.user_name, sizeof c.user_name, first, 35);  // 1
  return read_short(lines, c, image);
}

void doorsys_write_full(odt::TextBuffer& out, const od_control_t& record,
                        const DropImage& image) {
  write_back(out, record, image, kFullLines);
}

void doorsys_write_short(odt::TextBuffer& out, const od_control_t& record,
                         const DropImage& image) {
  write_back(out, record, image, kShortLines);
}

}  // namespace odk
