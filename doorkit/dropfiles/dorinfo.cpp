// DORINFOn.DEF: twelve lines, read only.
#include <cstring>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/kit.h"

namespace odk {

bool dorinfo_read(odp::TextIn& in) {
  auto& c = od_control;
  char line[255];
  char part[40];

  if (!in.read_line(line, sizeof line)) return false;
  name_cased(c.system_name, sizeof c.system_name, line, 39);

  if (!in.read_line(line, sizeof line)) return false;
  name_cased(part, sizeof part, line, 19);
  std::strcat(part, " ");
  copy_text(c.sysop_name, sizeof c.sysop_name, part);
  if (!in.read_line(line, sizeof line)) return false;
  name_cased(part, sizeof part, line, 19);
  std::strncat(c.sysop_name, part, sizeof c.sysop_name - std::strlen(c.sysop_name) - 1);

  // COM1 gives port 0, COM0 gives -1 (local).
  if (!in.read_line(line, sizeof line)) return false;
  c.port = static_cast<char>(std::strlen(line) >= 4 ? line[3] - '1' : -1);

  if (!in.read_line(line, sizeof line)) return false;
  unsigned long rate = 0;
  if (read_unsigned(line, &rate)) c.baud = static_cast<od_uint>(rate);

  if (!in.read_line(line, sizeof line)) return false;  // not used

  if (!in.read_line(line, sizeof line)) return false;
  name_cased(part, sizeof part, line, 17);
  std::strcat(part, " ");
  copy_text(c.user_name, sizeof c.user_name, part);
  if (!in.read_line(line, sizeof line)) return false;
  name_cased(part, sizeof part, line, 17);
  std::strncat(c.user_name, part, sizeof c.user_name - std::strlen(c.user_name) - 1);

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
