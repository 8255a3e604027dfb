// SFDOORS.DAT: thirty-two lines, read at start-up and written back at
// shutdown with the lines the kit does not interpret as they came.
#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/kit.h"

namespace odk {

namespace {

KeptRate sfdoors_rate;

}  // namespace

void reset_sfdoors_reader() { sfdoors_rate = KeptRate{}; }

bool sfdoors_read(odp::TextIn& in) {
  auto& c = od_control;
  DropLines lines(in);
  lines.number(c.caller_usernum);      // 1
  lines.name(c.user_name, 35);         // 2
  lines.name(c.user_password, 15);     // 3
  lines.keep(0);                       // 4
  if (const char* rate = lines.next())  // 5: 0 for a local session
    sfdoors_rate.take(rate);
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
  return lines.ok();
}

void sfdoors_write(odp::TextOut& out) {
  const auto& c = od_control;
  auto truth = [&](char value) { out.write(value != 0 ? "TRUE\n" : "FALSE\n"); };
  out.printf("%d\n", c.caller_usernum);
  out.printf("%s\n", c.user_name);
  out.printf("%s\n", c.user_password);
  write_kept(out, storestr[0]);
  out.printf("%lu\n", sfdoors_rate.current());
  out.printf("%d\n", c.port + 1);
  out.printf("%d\n", c.caller_timelimit);
  write_kept(out, storestr[13]);
  write_kept(out, storestr[14]);
  truth(c.caller_ansi);
  out.printf("%u\n", c.user_security);
  out.printf("%u\n", c.user_uploads);
  out.printf("%u\n", c.user_downloads);
  write_kept(out, storestr[1]);
  write_kept(out, storestr[2]);
  write_kept(out, storestr[3]);
  truth(c.ra_sysop_next);
  write_kept(out, storestr[4]);
  write_kept(out, storestr[5]);
  write_kept(out, storestr[6]);
  truth(c.ra_error_free);
  for (int slot = 7; slot <= 12; ++slot) write_kept(out, storestr[slot]);
  out.printf("%u\n", c.user_todayk);
  out.printf("%u\n", c.user_upk);
  out.printf("%u\n", c.user_downk);
  out.printf("%s\n", c.user_homephone);
  out.printf("%s\n", c.user_location);
}

}  // namespace odk
