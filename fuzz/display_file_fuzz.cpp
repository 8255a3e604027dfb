// A display file sent with od_send_file: the local ANSI/AVATAR emulator and
// the information codes on the in-memory screen. The first byte chooses the
// session (remote or local, the caller's terminal, the answer at the page
// prompts, texts of the record filled to the last byte, no page pauses);
// the rest is the file. Nothing the file holds may move the caller's window
// or touch the status rows below it; without pauses and information codes,
// a remote caller receives the file's bytes as they are, each line up to a
// zero byte in it, and nothing from the first end-of-file mark on (for an
// AVATAR caller, in a file without AVATAR commands, whose arguments may hold
// one); an ANSI caller gets each form feed as the ANSI clear.
#include <algorithm>
#include <cstring>
#include <string>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;

std::string dorinfo(bool remote, bool ansi) {
  return std::string("Fuzz BBS\r\nSam\r\nSysop\r\n") + (remote ? "COM1\r\n2400" : "COM0\r\n0") +
         " BAUD,N,8,1\r\n0\r\nJohn\r\nSmith\r\nSpringfield\r\n" + (ansi ? "1" : "0") +
         "\r\n100\r\n60\r\n";
}

// Texts of the record without their terminating zero, as a door program may
// leave them; the kit must read no further than each field.
template <std::size_t N>
void fill(char (&field)[N], char c) {
  std::memset(field, c, N);
}

void fill_texts() {
  auto& c = od_control;
  fill(c.user_name, 'N');
  fill(c.user_location, 'L');
  fill(c.user_password, 'P');
  fill(c.user_dataphone, 'D');
  fill(c.user_homephone, 'H');
  fill(c.user_lastdate, 'd');
  fill(c.user_lasttime, 't');
  fill(c.ra_userhandle, 'u');
  fill(c.ra_firstcall, 'f');
  fill(c.ra_birthday, 'b');
  fill(c.ra_subdate, 's');
  fill(c.system_last_caller, 'c');
  fill(c.event_starttime, 'e');
}

constexpr char kAnswers[] = {'Y', '=', 'N', '\r'};

struct Rows {
  odp::Cell cells[2][odp::Screen::kCols];
  bool operator==(const Rows&) const = default;
};

Rows status_rows() {
  Rows r;
  for (int x = 1; x <= odp::Screen::kCols; ++x) {
    r.cells[0][x - 1] = odp::screen.at(x, 24);
    r.cells[1][x - 1] = odp::screen.at(x, 25);
  }
  return r;
}

Rows g_before{};

// Run at the end of the file and as the exit hook, before the session's end
// restores the screen.
void check_screen() {
  odp::TextInfo ti = odp::screen.gettextinfo();
  if (ti.winleft != 1 || ti.wintop != 1 || ti.winright != 80 || ti.winbottom != 23)
    fail("the caller's window moved");
  if (!(status_rows() == g_before)) fail("the display file wrote on the status rows");
}

// The file as the sender passes it on: read a line at a time (up to a line
// feed, at most 255 bytes), each line up to its first zero byte, until the
// first end-of-file mark among them (no AVATAR command holds one as its
// argument here), each form feed as the cursor home and the ANSI clear for
// a caller who takes that.
std::string as_sent(std::span<const std::uint8_t> file, bool ansi_clear) {
  std::string out;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t end = at;
    while (end < file.size() && end - at < 255 && file[end] != '\n') ++end;
    if (end < file.size() && end - at < 255) ++end;  // the line feed with it
    for (std::size_t i = at; i < end && file[i] != 0; ++i) {
      if (file[i] == 26) return out;
      if (file[i] == 12 && ansi_clear) out += "\x1b[H\x1b[2J";
      else out += static_cast<char>(file[i]);
    }
    at = end;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const bool remote = mode & 1, ansi = mode & 2, avatar = mode & 4, unterminated = mode & 8;
  const char answer = kAnswers[(mode >> 4) & 3];
  const bool no_pauses = mode & 0x40;
  const std::span<const std::uint8_t> file(data + 1, size - 1);

  fuzz_support::fresh_directory();
  fuzz_support::write_file("DORINFO1.DEF", dorinfo(remote, ansi));
  fuzz_support::write_file("FUZZ.ANS", file);

  odp::fake::World world;
  // The answers come from the caller, or in a local session from the keyboard.
  for (int i = 0; i < 64; ++i) {
    if (remote) world.caller(std::string(1, answer));
    else world.local(static_cast<std::uint8_t>(answer));
  }
  bool sent = false;
  int code = fuzz_support::run_session(world, [&] {
    od_init();
    od_control.od_avatar = avatar ? 1 : 0;
    if (unterminated) fill_texts();
    // No status line: the rows below the window stay as they are now.
    od_control.od_status_on = 0;
    od_kernal();
    g_before = status_rows();
    od_control.od_before_exit = check_screen;
    if (no_pauses) od_control.user_screen_length = 0xFFFF;
    world.line.tx.clear();
    sent = od_send_file("FUZZ.ANS") == 1;
    check_screen();
  });
  // The file ran to its end (the session goes on), the caller's keys ran
  // out (1), the file hung up (2), or a local caller sat idle (4).
  if (code != fuzz_support::kBodyReturned && code != 1 && code != 2 && code != 4)
    fail("unexpected exit code");
  if (code == fuzz_support::kBodyReturned && !sent) fail("the display file was not sent");
  auto holds = [&](auto pred) { return std::find_if(file.begin(), file.end(), pred) != file.end(); };
  // For an AVATAR caller an end-of-file mark may be an AVATAR command's
  // argument, which the model does not follow.
  bool codes = holds([](std::uint8_t b) { return b == 6 || b == 11; }) ||
               (avatar && holds([](std::uint8_t b) { return b == 26; }) &&
                holds([](std::uint8_t b) { return b == 22 || b == 25; }));
  if (remote && no_pauses && !codes && code == fuzz_support::kBodyReturned &&
      world.line.tx != as_sent(file, ansi && !avatar))
    fail("the caller did not receive the file's bytes as they are");
  return 0;
}
