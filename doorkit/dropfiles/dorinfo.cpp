// DORINFOn.DEF: twelve lines, read only.
#include <cstdio>
#include <cstring>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/kit.h"

namespace odk {

namespace {

// A first and a last name on two lines, each name-cased and cut to max
// characters, joined by one blank.
bool read_two_part_name(odp::TextIn& in, char* field, std::size_t size, std::size_t max) {
  char line[255];
  char first[40];
  char last[40];
  if (!in.read_line(line, sizeof line)) return false;
  name_cased(first, sizeof first, line, max);
  if (!in.read_line(line, sizeof line)) return false;
  name_cased(last, sizeof last, line, max);
  // A field shorter than the two names takes what fits.
  return std::snprintf(field, size, "%s %s", first, last) >= 0;
}

}  // namespace

bool dorinfo_read(odp::TextIn& in) {
  auto& c = od_control;
  char line[255];

  if (!in.read_line(line, sizeof line)) return false;
  name_cased(c.system_name, sizeof c.system_name, line, 39);

  if (!read_two_part_name(in, c.sysop_name, sizeof c.sysop_name, 19)) return false;

  // COM1 gives port 0, COM0 gives -1 (local).
  if (!in.read_line(line, sizeof line)) return false;
  c.port = static_cast<char>(std::strlen(line) >= 4 ? line[3] - '1' : -1);

  if (!in.read_line(line, sizeof line)) return false;
  unsigned long rate = 0;
  if (read_unsigned(line, &rate)) c.baud = static_cast<od_uint>(rate);

  if (!in.read_line(line, sizeof line)) return false;  // not used

  if (!read_two_part_name(in, c.user_name, sizeof c.user_name, 17)) return false;

  if (!in.read_line(line, sizeof line)) return false;
  name_cased(c.user_location, sizeof c.user_location, line, 25);

  if (!in.read_line(line, sizeof line)) return false;
  c.caller_ansi = line[0] == '0' ? 0 : 1;

  if (!in.read_line(line, sizeof line)) return false;
  c.user_security = static_cast<od_uint>(read_number(line));

  if (!in.read_line(line, sizeof line)) return false;
  c.caller_timelimit = static_cast<od_int>(read_number(line));
  return true;
}

}  // namespace odk
