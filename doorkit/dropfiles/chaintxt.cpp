// CHAIN.TXT: thirty lines, one value each, read at start-up and written back
// at shutdown with the lines the kit does not interpret as they came.
#include <strings.h>

#include <climits>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/kit.h"

namespace odk {

namespace {

KeptRate chain_rate;

// Line 16 counts seconds; the field counts minutes. The number is taken
// whole and the minutes held to the field's range, so a long time limit
// never wraps round into a negative one.
void read_seconds(const char* line) {
  bool found = false;
  long seconds = line != nullptr ? read_number(line, &found) : 0;
  if (!found) return;
  long minutes = seconds / 60;
  if (minutes > SHRT_MAX) minutes = SHRT_MAX;
  if (minutes < SHRT_MIN) minutes = SHRT_MIN;
  od_control.caller_timelimit = static_cast<od_int>(minutes);
}

// Line 20: KB for the local keyboard, otherwise the rate.
void read_rate(const char* line) {
  if (line == nullptr) return;
  char text[8];
  copy_text(text, sizeof text, line);
  strip_line_end(text);
  if (::strcasecmp(text, "KB") == 0) chain_rate.take_local();
  else chain_rate.take(line);
}

}  // namespace

void reset_chaintxt_reader() { chain_rate = KeptRate{}; }

bool chaintxt_read(odp::TextIn& in) {
  auto& c = od_control;
  DropLines lines(in);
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
  lines.number(c.ra_screenwidth);         // 9
  lines.number(c.user_screen_length);     // 10
  lines.number(c.user_security);          // 11
  lines.number(is_sysop);                 // 12
  lines.number(is_cosys);                 // 13
  lines.number(c.caller_ansi);            // 14
  lines.next();                           // 15: remote flag, follows from the rate
  read_seconds(lines.next());             // 16
  lines.keep(3);                          // 17
  lines.keep(4);                          // 18
  lines.keep(5);                          // 19
  read_rate(lines.next());                // 20
  if (const char* port = lines.next())    // 21: 1 for COM1, 0 for local
    read_port(port, &c.port);
  lines.keep(6);                          // 22
  lines.name(c.user_password, 14);        // 23
  lines.keep(2);                          // 24
  for (int slot = 7; slot <= 12; ++slot)  // 25..30
    lines.keep(slot);
  return lines.ok();
}

void chaintxt_write(odp::TextOut& out) {
  const auto& c = od_control;
  out.printf("%d\n", c.caller_usernum);
  out.printf("%s\n", c.ra_userhandle);
  out.printf("%s\n", c.user_name);
  out.printf("%s\n", c.caller_callsign);
  write_kept(out, storestr[0]);
  // A NUL or a line end here would take the line with it.
  if (c.caller_sex != 0 && c.caller_sex != '\n') out.printf("%c\n", c.caller_sex);
  else out.write("\n");
  write_kept(out, storestr[1]);
  out.printf("%s\n", c.user_lastdate);
  // Screen widths run past 127 (132 columns), so the byte is unsigned here.
  out.printf("%d\n", static_cast<unsigned char>(c.ra_screenwidth));
  out.printf("%u\n", c.user_screen_length);
  out.printf("%u\n", c.user_security);
  out.printf("%d\n", is_sysop);
  out.printf("%d\n", is_cosys);
  out.printf("%d\n", static_cast<signed char>(c.caller_ansi));
  out.write(c.baud != 0 ? "1\n" : "0\n");
  out.printf("    %ld.00\n", static_cast<long>(c.caller_timelimit) * 60);
  write_kept(out, storestr[3]);
  write_kept(out, storestr[4]);
  write_kept(out, storestr[5]);
  if (c.baud == 0) out.write("KB\n");
  else out.printf("%lu\n", chain_rate.current());
  out.printf("%d\n", c.port + 1);
  write_kept(out, storestr[6]);
  out.printf("%s\n", c.user_password);
  write_kept(out, storestr[2]);
  for (int slot = 7; slot <= 12; ++slot) write_kept(out, storestr[slot], slot == 12);
}

}  // namespace odk
