/*
 * Checks the two status rows, 24 and 25, that sit below the caller's 23-row window: their text,
 * their colours, and that drawing them leaves the window, cursor and colour as they were. The
 * tests of single drawing steps fill od_control through set_caller, lay out the window with
 * caller_screen and then call the odk status functions directly, without od_init. The in-session
 * tests open a session from a drop file and drive it with local keys on the fake clock. Each body
 * runs inside run_session, which hands back the final screen in a DoorRun; what must be seen
 * midway is noted in a string instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;

namespace {

// Padded to exactly 80 columns, so that it can be compared with the whole of row 24.
constexpr const char kHelp[] =
    "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS            ";

// Row 25 as drawn before any field is put on it.
std::string info_row() {
  return "Security:        Time:                                               [F9]=Help  ";
}

// Puts text over row from 1-based column col.
std::string overlay(std::string row, int col, const std::string& text) {
  // Replaces as many characters as text holds, so the row stays 80 long as long as the text fits:
  // "100" at column 11 takes the place of indexes 10 to 12.
  row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return row;
}

// Row 24 in full: the caller's line cut or padded to 69 columns, then 11 characters from column 70
// on, 80 together.
std::string name_row(const std::string& caller_line) {
  std::string row = caller_line;
  row.resize(69, ' ');
  return row + "[Line: 1]  ";
}

// The defaults show no flag at all. keyboard_on works the other way round from the rest: its flag,
// [Keyboard], appears when it is 0.
struct Flags {
  char ansi = 0, avatar = 0, sysop_next = 0, wantchat = 0, keyboard_on = 1;
  od_int minutes = 60;
};

// The caller of a session as start-up leaves the record, without a line.
void set_caller(const Flags& f) {
  // Changes only the record, not the screen. It also turns the status line on and puts kHelp back,
  // so a test that wants either otherwise must set it after this call.
  auto& c = od_control;
  std::strncpy(c.user_name, "Ann Lee", sizeof c.user_name - 1);
  std::strncpy(c.user_location, "Springfield", sizeof c.user_location - 1);
  c.baud = 2400;
  c.user_security = 100;
  c.caller_timelimit = f.minutes;
  c.caller_ansi = f.ansi;
  c.od_avatar = f.avatar;
  c.ra_sysop_next = f.sysop_next;
  c.caller_wantchat = f.wantchat;
  c.od_user_keyboard_on = f.keyboard_on;
  c.od_status_on = 1;
  c.od_help_text = kHelp;
}

// The caller's window as a session keeps it, with text on its first and last
// rows, the cursor inside it and a colour of the door's own.
void caller_screen() {
  // The window ends at row 23, which keeps the door's text off the status rows. The cursor and
  // colour come last, at values that status drawing would not leave by chance.
  odp::screen.window(1, 1, 80, 23);
  odp::screen.cputs("first row of the door");
  odp::screen.gotoxy(1, 23);
  odp::screen.cputs("last row of the door");
  odp::screen.gotoxy(12, 5);
  odp::screen.textattr(0x1E);
}

// The text on rows 1 and 23 would shift or vanish if drawing had scrolled the window; the rest
// shows that window, cursor and colour were put back.
void expect_caller_screen_kept(const DoorRun& r) {
  EXPECT_EQ(r.row(1).substr(0, 21), "first row of the door");
  EXPECT_EQ(r.row(23).substr(0, 20), "last row of the door");
  const odp::TextInfo t = r.screen.gettextinfo();
  EXPECT_EQ(t.winleft, 1);
  EXPECT_EQ(t.wintop, 1);
  EXPECT_EQ(t.winright, 80);
  EXPECT_EQ(t.winbottom, 23);
  EXPECT_EQ(t.curx, 12);
  EXPECT_EQ(t.cury, 5);
  EXPECT_EQ(t.attribute, 0x1E);
}

// Columns count from 1 here, while substr on a row counts from 0: column 58 is index 57.
int attr(const DoorRun& r, int x, int y) { return r.screen.at(x, y).attr; }

// Lines the session writes down for the test to check once it has ended.
void note(std::string& notes, const std::string& line) { notes += line + '\n'; }

// Reads the live screen, so it belongs inside the session's body; afterwards the rows come from
// DoorRun. The extra byte in the buffer is for the closing NUL.
std::string screen_row(int y) {
  char buf[odp::Screen::kCols + 1];
  odp::screen.row_text(y, 1, odp::Screen::kCols, buf);
  return buf;
}

// Lets the kernel take one local key, as it does inside every kit call.
void press(od_uint key) {
  // FALSE keeps the call from waiting, so it returns at once and the clock need not move.
  odp::fake::current_world()->keyboard.keys.push_back(key);
  (void)od_get_key(FALSE);
}

}  // namespace

TEST(Status_Create, DrawsEveryFieldOfAnAnsiAvatarCaller) {
  TempDir dir;
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    Flags f;
    f.ansi = f.avatar = 1;
    set_caller(f);
    caller_screen();
    odk::status_create();
  });
  EXPECT_EQ(r.row(24), name_row("Ann Lee of Springfield at 2400 baud"));
  std::string row25 = overlay(info_row(), 11, "100");
  row25 = overlay(row25, 24, "60 mins");
  row25 = overlay(row25, 40, "[ANSI]");
  row25 = overlay(row25, 47, "[AVT]");
  EXPECT_EQ(r.row(25), row25);
  // The colour covers the blanks between the fields too. ASSERT leaves the test at the first wrong
  // cell rather than reporting up to 160 of them.
  for (int y = 24; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(attr(r, x, y), 0x70) << "column " << x << " row " << y;
  expect_caller_screen_kept(r);
}

TEST(Status_Create, ShowsTheFlagsBlinking) {
  TempDir dir;
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    Flags f;
    f.sysop_next = f.wantchat = 1;
    f.keyboard_on = 0;
    set_caller(f);
    caller_screen();
    odk::status_create();
  });
  EXPECT_EQ(r.row(24).substr(57, 10), "[Keyboard]");
  EXPECT_EQ(r.row(25).substr(34, 4), "[SN]");
  EXPECT_EQ(r.row(25).substr(56, 11), "[Want-Chat]");
  // 0xF0 is 0x70 with the blink bit, 0x80, added. Only the two warning flags carry it: [SN] at
  // column 35 is steady, and the blinking stops before column 68.
  for (int x = 58; x <= 67; ++x) EXPECT_EQ(attr(r, x, 24), 0xF0) << "column " << x;
  for (int x = 57; x <= 67; ++x) EXPECT_EQ(attr(r, x, 25), 0xF0) << "column " << x;
  EXPECT_EQ(attr(r, 35, 25), 0x70);
  EXPECT_EQ(attr(r, 68, 25), 0x70);
  expect_caller_screen_kept(r);
}

TEST(Status_Create, DrawsNothingWhileTheStatusLineIsOff) {
  TempDir dir;
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    set_caller(Flags{});
    // Must follow set_caller, which turns the status line on.
    od_control.od_status_on = 0;
    odk::status_create();
  });
  EXPECT_EQ(r.row(24), std::string(80, ' '));
  EXPECT_EQ(r.row(25), std::string(80, ' '));
}

// The refresh rewrites each changing field over a fully drawn line that shows
// every flag, so what a field showed before must not survive.
TEST(Status_Refresh, RewritesEveryChangingField) {
  struct Case {
    const char* name;
    Flags now;
    const char* row24_flag;  // columns 58-67
    const char* row25;       // columns 24-67
  };
  Flags off;
  off.minutes = 99;
  Flags on;
  on.ansi = on.avatar = on.sysop_next = on.wantchat = 1;
  on.keyboard_on = 0;
  on.minutes = -5;
  Flags ansi_only;
  ansi_only.ansi = 1;
  ansi_only.minutes = 7;
  const Case cases[] = {
      {"every flag off", off, "          ", "99 mins                                     "},
      {"every flag on", on, "[Keyboard]", "-5 mins    [SN] [ANSI] [AVT]     [Want-Chat]"},
      {"ANSI alone", ansi_only, "          ", "7 mins          [ANSI]                      "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    odp::fake::World w;
    DoorRun r = run_session(dir.path(), w, [&] {
      Flags before = on;
      // "1440 mins" is longer than any text that replaces it: "7 mins" must also blank the three
      // columns left over.
      before.minutes = 1440;
      set_caller(before);
      caller_screen();
      odk::status_create();
      // The screen still shows the old values here; only the refresh below brings it in line with
      // the record.
      set_caller(c.now);
      odk::status_refresh();
    });
    EXPECT_EQ(r.row(24).substr(57, 10), c.row24_flag) << c.name;
    EXPECT_EQ(r.row(25).substr(23, 44), c.row25) << c.name;
    EXPECT_EQ(r.row(25).substr(0, 23), "Security: 100    Time: ") << c.name;
    EXPECT_EQ(r.row(24).substr(0, 35), "Ann Lee of Springfield at 2400 baud") << c.name;
    expect_caller_screen_kept(r);
  }
}

TEST(Status_HelpRow, ReplacesTheCallerLineOnly) {
  TempDir dir;
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    set_caller(Flags{});
    caller_screen();
    odk::status_create();
    odk::status_help_row();
  });
  EXPECT_EQ(r.row(24), kHelp);
  for (int x = 1; x <= 80; ++x) ASSERT_EQ(attr(r, x, 24), 0x70) << "column " << x;
  EXPECT_EQ(r.row(25).substr(0, 30), "Security: 100    Time: 60 mins");
  expect_caller_screen_kept(r);
}

// A help text of the door's own that is longer than a row, or none at all,
// neither spills over the second row nor scrolls the screen.
TEST(Status_HelpRow, KeepsToItsRow) {
  // The 100 letters must be cut at 80, and the newlines must not be acted on, as they would move
  // the cursor down and could scroll the screen.
  static const std::string long_help = std::string(100, 'h') + "\n\n\n";
  const char* const texts[] = {long_help.c_str(), nullptr};
  for (const char* text : texts) {
    TempDir dir;
    odp::fake::World w;
    DoorRun r = run_session(dir.path(), w, [&] {
      set_caller(Flags{});
      caller_screen();
      odk::status_create();
      // Set after set_caller, which would put kHelp back.
      od_control.od_help_text = text;
      odk::status_help_row();
    });
    // With no help text the caller's line stays where it was.
    EXPECT_EQ(r.row(24), text ? std::string(80, 'h') : name_row("Ann Lee of Springfield at 2400 baud"));
    EXPECT_EQ(r.row(25).substr(0, 30), "Security: 100    Time: 60 mins");
    expect_caller_screen_kept(r);
  }
}

TEST(Status_InSession, MinutesDroppingFrom100To99LeaveNoStrayLetter) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0, true, 100));
  odp::fake::World w;
  // At 18.2 ticks a second a minute is about 1092 ticks, so a key at 1300 makes the waiting read
  // below cross one minute mark and no second one.
  w.local('x', 1300);
  std::string notes;
  DoorRun r = run_session(dir.path(), w, [&] {
    od_init();
    note(notes, screen_row(25).substr(23, 11));
    (void)od_get_key(TRUE);
  });
  EXPECT_EQ(r.exit_code, 200);
  EXPECT_EQ(notes, "100 mins   \n");
  // "99 mins" is one character shorter than "100 mins"; drawn without blanking it would read "99
  // minss".
  EXPECT_EQ(r.row(25).substr(23, 11), "99 mins    ");
}

TEST(Status_InSession, SysopNextIsShownAndBlankedAtOnce) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0));
  odp::fake::World w;
  std::string notes;
  DoorRun r = run_session(dir.path(), w, [&] {
    od_init();
    (void)od_get_key(FALSE);
    // Read after a first pass of the kernel, so that only the two key presses fall between this
    // and the last note.
    const odp::Ticks start = w.clock.ticks;
    press(KEY_ALT_N);
    note(notes, screen_row(25).substr(34, 5));
    press(KEY_ALT_N);
    note(notes, screen_row(25).substr(34, 5));
    // The clock stood still: no timed refresh drew them.
    note(notes, std::to_string(w.clock.ticks - start));
  });
  EXPECT_EQ(notes, "[SN] \n     \n0\n");
}

TEST(Status_InSession, F9ShowsTheHelpRowAndF1BringsTheStatusLineBack) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0, true, 45));
  odp::fake::World w;
  std::string notes;
  DoorRun r = run_session(dir.path(), w, [&] {
    od_init();
    (void)od_get_key(FALSE);
    // Taken from the screen as the session drew it, so the comparison after F1 needs no expected
    // text of its own.
    const std::string status24 = screen_row(24);
    const std::string status25 = screen_row(25);
    press(KEY_F9);
    note(notes, screen_row(24));
    note(notes, screen_row(25) == status25 ? "row 25 kept" : "row 25 changed");
    // Row 25 is spoilt while the help shows: F1 must draw both rows anew.
    odp::screen.puttext(1, 25, 1, 25, std::span<const odp::Cell>(&odp::screen.at(5, 5), 1));
    press(KEY_F1);
    // On a mismatch the whole row goes into the notes, and the failed comparison then prints what
    // was there.
    note(notes, screen_row(24) == status24 ? "row 24 back" : "row 24: " + screen_row(24));
    note(notes, screen_row(25) == status25 ? "row 25 back" : "row 25: " + screen_row(25));
  });
  EXPECT_EQ(notes,
            std::string(kHelp) + "\nrow 25 kept\nrow 24 back\nrow 25 back\n");
}
