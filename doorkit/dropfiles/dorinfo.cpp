// DORINFOn.DEF: twelve lines, read only.
#include <cstdio>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"

namespace odk {

namespace {

// A first and a last name on two lines, each name-cased and cut to max
// characters, joined by one blank.
void read_two_part_name(DropLines& lines, char* field, std::size_t size, std::size_t max) {
  char first[40] = {};
  char last[40] = {};
  if (const char* line = lines.next()) name_cased(first, sizeof first, line, max);
  if (const char* line = lines.next()) name_cased(last, sizeof last, line, max);
  // A field shorter than the two names takes what fits.
  if (lines.ok() && std::snprintf(field, size, "%s %s", first, last) < 0) field[0] = '\0';
}

}  // namespace

bool dorinfo_read(odt::TextLines& in, od_control_t& c, DropImage& image, NamedLine&) {
  DropLines lines(in, image);
  if (const char* line = lines.next())  // 1
    name_cased(c.system_name, sizeof c.system_name, line, 39);
  read_two_part_name(lines, c.sysop_name, sizeof c.sysop_name, 19);  // 2, 3
  // 4: COM1 gives port 0, COM0 gives -1 (local), COM10 gives 9; a line
  // without a port number leaves the first port.
  if (const char* line = lines.next()) read_port(line, &c.port);
  if (const char* line = lines.next()) {  // 5: the rate, as 2400 BAUD,N,8,1
    odt::Number rate = odt::read_number(line, odt::Sign::refused);
    if (rate.found) c.baud = rate_field(rate.value);
  }
  lines.skip();                                                   // 6
  read_two_part_name(lines, c.user_name, sizeof c.user_name, 17);  // 7, 8
  lines.name(c.user_location, 25);                                // 9
  if (const char* line = lines.next()) c.caller_ansi = line[0] == '0' ? 0 : 1;  // 10
  // 11, 12: a line without a number gives 0.
  if (const char* line = lines.next())
    c.user_security = held<od_uint>(odt::read_number(line).value);
  if (const char* line = lines.next())
    c.caller_timelimit = held<od_int>(odt::read_number(line).value);
  return lines.ok();
}

}  // namespace odk
