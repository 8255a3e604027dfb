// DOOR.SYS in its two forms: the full one, which begins with the serial port
// (COM1: or COM1), and the short one of five lines, which begins with the
// caller's name. Both are written back in the form they were read.
//
// Boards write the full form with 52 lines or so and read it back after the
// door: line 27 is their default protocol, 28 and 29 the upload and
// download counts, 30 the kilobytes downloaded today, 31 and on their own
// values. Those lines go back as they came, so the file keeps as many lines
// as it had.
#include <strings.h>

#include <array>
#include <cstring>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

// Lines 30 and on of the full form, as read.
constexpr int kExtraLines = 64;
constexpr std::size_t kExtraSize = 128;
std::array<std::array<char, kExtraSize>, kExtraLines> extra{};
int extra_count = 0;

// What the file itself said, for writing it back in its own shape.
bool port_colon = true;
// Line 1 when it names a descriptor line (COM0:STDIO, COM0:SOCKETn): the
// board's own text, written back unchanged.
char line_one[kKeptChars + 2] = {};
bool line_one_kept = false;
od_uint todayk_read = 0;
KeptRate doorsys_rate;

// Line 1 of the full form: COM and the port number, then a colon (what
// follows it is not looked at) or the end of the line. COM1 gives port 0,
// COM0 gives -1 (local).
bool read_port_line(const char* line, char* port, bool* colon) {
  if (std::strncmp(line, "COM", 3) != 0) return false;
  const char* p = line + 3;
  if (*p < '0' || *p > '9') return false;
  long number = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (number < 1000) number = number * 10 + (*p - '0');
  *colon = *p == ':';
  if (!*colon) {
    for (; *p == ' ' || *p == '\t'; ++p) {
    }
    if (*p != 0 && *p != '\n') return false;
  }
  *port = port_field(number);
  return true;
}

// Line 1 of boards that run doors on standard input and output, or on an
// inherited socket: COM0:STDIO, or COM0:SOCKET and the descriptor number.
// Gives the descriptor, -1 for standard input and output.
bool read_descriptor_line(const char* line, int* fd) {
  if (::strncasecmp(line, "COM0:STDIO", 10) == 0 && (line[10] == 0 || line[10] == '\n')) {
    *fd = -1;
    return true;
  }
  if (::strncasecmp(line, "COM0:SOCKET", 11) != 0) return false;
  const char* p = line + 11;
  if (*p < '0' || *p > '9') return false;
  long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (n < 100000) n = n * 10 + (*p - '0');
  if (*p != 0 && *p != '\n') return false;
  *fd = static_cast<int>(n);
  return true;
}

// The rate line: not looked at when the port says the session is local.
void read_rate(const char* line) {
  if (line == nullptr) return;
  if (od_control.port == -1) doorsys_rate.take_local();
  else doorsys_rate.take(line);
  // A descriptor line is remote whatever the rate says; 0 means "fast".
  if (line_one_kept && od_control.baud == 0) od_control.baud = doorsys_rate.field = 38400;
}

// Graphics mode: G for ANSI graphics.
void read_graphics(const char* line) {
  if (line != nullptr) od_control.caller_ansi = line[0] == 'G' ? 1 : 0;
}

bool read_full(DropLines& lines) {
  auto& c = od_control;
  for (int slot = 0; slot <= 2; ++slot)  // 2..4
    lines.keep(slot);
  read_rate(lines.next());               // 5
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
  lines.keep(7);                         // 18
  lines.number(c.caller_timelimit);      // 19
  read_graphics(lines.next());           // 20
  lines.number(c.user_screen_length);    // 21
  for (int slot = 8; slot <= 10; ++slot)  // 22..24
    lines.keep(slot);
  lines.name(c.ra_subdate, 8);           // 25
  lines.number(c.caller_usernum);        // 26
  lines.keep(11);                        // 27: default protocol
  lines.number(c.user_uploads);          // 28
  lines.number(c.user_downloads);        // 29
  if (!lines.ok()) return false;

  extra_count = 0;
  while (extra_count < kExtraLines && lines.optional(extra[extra_count].data(), kExtraSize))
    ++extra_count;
  if (extra_count > 0) {  // 30: kilobytes downloaded today
    bool found = false;
    long kb = read_number(extra[0].data(), &found);
    if (found) c.user_todayk = static_cast<od_uint>(kb);
  }
  todayk_read = c.user_todayk;
  return true;
}

bool read_short(DropLines& lines) {
  auto& c = od_control;
  if (const char* port = lines.next())  // 2: 1 for COM1; 0 or -1 for local
    read_port(port, &c.port);
  read_rate(lines.next());              // 3
  lines.number(c.caller_timelimit);     // 4
  read_graphics(lines.next());          // 5
  return lines.ok();
}

void write_graphics(odp::TextOut& out) { out.write(od_control.caller_ansi ? "G\n" : "M\n"); }

}  // namespace

void reset_doorsys_reader() {
  extra = {};
  extra_count = 0;
  port_colon = true;
  line_one[0] = 0;
  line_one_kept = false;
  todayk_read = 0;
  doorsys_rate = KeptRate{};
}

bool doorsys_read(odp::TextIn& in) {
  DropLines lines(in);
  const char* first = lines.next();
  if (first == nullptr) return false;
  bool colon = true;
  char port = 0;
  int fd = -1;
  line_one_kept = false;
  if (read_descriptor_line(first, &fd)) {
    od_control.od_info_type = OD_INFO_DOORSYS;
    od_control.port = 0;
    copy_text(line_one, sizeof line_one, first);
    line_one_kept = true;
    if (odp::platform.drop_file_line != nullptr) odp::platform.drop_file_line(fd, false);
    return read_full(lines);
  }
  if (read_port_line(first, &port, &colon)) {
    od_control.od_info_type = OD_INFO_DOORSYS;
    od_control.port = port;
    port_colon = colon;
    return read_full(lines);
  }
  od_control.od_info_type = OD_INFO_DOORSYS_SHORT;
  name_cased(od_control.user_name, sizeof od_control.user_name, first, 35);  // 1
  return read_short(lines);
}

void doorsys_write_full(odp::TextOut& out) {
  const auto& c = od_control;
  const char* colon = port_colon ? ":" : "";
  if (line_one_kept) write_kept(out, line_one);
  else if (c.baud == 0) out.printf("COM0%s\n", colon);
  else out.printf("COM%d%s\n", c.port + 1, colon);
  for (int slot = 0; slot <= 2; ++slot) write_kept(out, storestr[slot]);
  out.printf("%lu\n", doorsys_rate.current());
  for (int slot = 3; slot <= 6; ++slot) write_kept(out, storestr[slot]);
  out.printf("%s\n", c.user_name);
  out.printf("%s\n", c.user_location);
  out.printf("%s\n", c.user_homephone);
  out.printf("%s\n", c.user_dataphone);
  out.printf("%s\n", c.user_password);
  out.printf("%u\n", c.user_security);
  out.printf("%u\n", c.user_numcalls);
  out.printf("%s\n", c.user_lastdate);
  write_kept(out, storestr[7]);
  out.printf("%d\n", c.caller_timelimit);
  write_graphics(out);
  out.printf("%u\n", c.user_screen_length);
  for (int slot = 8; slot <= 10; ++slot) write_kept(out, storestr[slot]);
  out.printf("%s\n", c.ra_subdate);
  out.printf("%d\n", c.caller_usernum);
  write_kept(out, storestr[11]);
  out.printf("%u\n", c.user_uploads);
  out.printf("%u\n", c.user_downloads);
  for (int i = 0; i < extra_count; ++i) {
    bool last = i == extra_count - 1;
    if (i == 0 && c.user_todayk != todayk_read) out.printf("%u\n", c.user_todayk);
    else write_kept(out, extra[i].data(), last);
  }
}

void doorsys_write_short(odp::TextOut& out) {
  const auto& c = od_control;
  out.printf("%s\n", c.user_name);
  if (c.baud == 0) out.write("-1\n");
  else out.printf("%d\n", c.port + 1);
  out.printf("%lu\n", doorsys_rate.current());
  out.printf("%d\n", c.caller_timelimit);
  write_graphics(out);
}

}  // namespace odk
