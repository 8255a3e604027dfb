// The write-back of the text drop files: what a board wrote comes back byte
// for byte, but for the lines whose field the session changed, and those in
// the shape the board gave them.
#include <gtest/gtest.h>

#include <memory>

#include "tests/doorkit/dropfiles/board_files.h"
#include "doorkit/dropfiles/fields.h"
#include "tests/doorkit/dropfiles/drop_fixture.h"

using board_files::BoardFile;
using board_files::with_lines;
using testing_support::DoorRun;
using testing_support::run_session;
using testing_support::TempDir;

namespace {

// A whole session on the fake platform: the door waits for keys until the
// caller types Q; world holds what the caller and the sysop do meanwhile.
DoorRun booth(const TempDir& dir, odp::fake::World& w) {
  return run_session(dir.path(), w, [] {
    od_init();
    // There is no other way out of the loop, so a session can also be ended by the kit from inside
    // od_get_key, as when the sysop locks the caller out.
    for (;;)
      if ((od_get_key(TRUE) | 0x20) == 'q') od_exit(10, FALSE);
  });
}

// Ticks in a minute and a little more.
constexpr odp::Ticks kOverAMinute = 1100;

}  // namespace

// Runs every session against every board file, through start-up, key handling and exit, and
// compares the whole file afterwards.
TEST(WriteBack_BoardFiles, OnlyWhatTheSessionChangedDiffers) {
  struct Session {
    const char* what;
    void (*script)(odp::fake::World&);
    int exit_code;
    // A pointer to a member, because the same event changes different lines in each format: the
    // session says which list applies, and the board file holds the list.
    board_files::Changes BoardFile::*changes;  // null: nothing differs
  };
  // A minute given and taken back leaves the file alone: what counts is whether the field differs
  // at the end from what was read, not whether it was ever set. The lock-out needs no key from the
  // caller and ends with code 2, not the door's own 10.
  const Session sessions[] = {
      {"caller looks and leaves", [](odp::fake::World& w) { w.caller("q"); }, 10, nullptr},
      {"sysop takes a minute", [](odp::fake::World& w) { w.local(KEY_DOWN).caller("q"); }, 10,
       &BoardFile::one_minute_less},
      {"a minute goes by", [](odp::fake::World& w) { w.caller("q", kOverAMinute); }, 10,
       &BoardFile::one_minute_less},
      {"sysop gives a minute and takes it back",
       [](odp::fake::World& w) { w.local(KEY_UP).local(KEY_DOWN).caller("q"); }, 10, nullptr},
      {"sysop locks the caller out", [](odp::fake::World& w) { w.local(KEY_ALT_L); }, 2,
       &BoardFile::locked_out},
  };
  for (const BoardFile& file : board_files::all()) {
    for (const Session& s : sessions) {
      // The run rewrites the file and uses up the world's keys, so each pair gets a new directory
      // and a new world.
      TempDir dir;
      dir.write(file.name, file.bytes);
      odp::fake::World w;
      // The keys are queued before the session starts, as booth does not return until the door has
      // ended.
      s.script(w);
      DoorRun r = booth(dir, w);
      EXPECT_EQ(r.exit_code, s.exit_code) << file.what << ", " << s.what;
      std::string expected = s.changes == nullptr ? file.bytes : with_lines(file.bytes, file.*s.changes);
      EXPECT_EQ(dir.read(file.name), expected) << file.what << ", " << s.what;
    }
  }
}

TEST(WriteBack_LineEnds, EachLineKeepsItsOwnEndAndALastLineStaysWithoutOne) {
  struct Case {
    const char* what;
    std::string bytes;    // a short DOOR.SYS with 45 minutes on line 4
    std::string written;  // after the sysop took a minute
  };
  const Case cases[] = {
      {"mixed ends, the last line without one", "JANE DOE\r\n1\n38400\r\n45\nGR",
       "JANE DOE\r\n1\n38400\r\n44\nGR"},
      {"a changed line that holds a CR of its own", "JANE DOE\r\n1\r\n38400\r\n45\r\r\nGR\r\n",
       "JANE DOE\r\n1\r\n38400\r\n44\r\nGR\r\n"},
      {"a CR alone in a line left alone", "JANE\rDOE\r\n1\r\n38400\r\n45\r\nGR\r\n\r\n",
       "JANE\rDOE\r\n1\r\n38400\r\n44\r\nGR\r\n\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("DOOR.SYS", c.bytes);
    odp::fake::World w;
    w.local(KEY_DOWN).caller("q");
    DoorRun r = booth(dir, w);
    EXPECT_EQ(r.exit_code, 10) << c.what;
    EXPECT_EQ(dir.read("DOOR.SYS"), c.written) << c.what;
  }
}

// Reader and writer are called directly, without a session: the change is made to the record or
// image between the two, which reaches fields that no key in the tests above can set.
TEST(WriteBack_Changed, EachFieldTheSessionChangesReachesItsLineInTheBoardsShape) {
  using C = od_control_t;
  using D = odk::DropImage;
  using Change = void (*)(C& record, D& image);
  struct Case {
    const char* what;
    odk::DropReader reader;
    odk::DropWriter writer;
    board_files::Changes file;  // lines of the board's file changed first
    Change change;
    board_files::Changes back;  // lines that then differ
  };
  const std::string door_sys = board_files::join(board_files::door_sys_lines(), "\r\n");
  const std::string chain = board_files::all()[3].bytes;
  const std::string sfdoors = board_files::all()[5].bytes;
  const Case cases[] = {
      // Fields read lossily and set again to what was read are not changes.
      {"DOOR.SYS names set again", odk::doorsys_read, odk::doorsys_write_full, {},
       [](C& c, D&) {
         // These are the texts as the reader gives them, not as the file spells them. The writer
         // has to compare with what was read, or setting the same name again would replace the
         // board's spelling.
         odk::copy_text(c.user_name, sizeof c.user_name, "Jane Doe");
         odk::copy_text(c.user_lastdate, sizeof c.user_lastdate, "01-01-19");
       },
       {}},
      {"DOOR.SYS graphics off", odk::doorsys_read, odk::doorsys_write_full, {},
       [](C& c, D&) { c.caller_ansi = 0; }, {{20, "NG"}}},
      {"DOOR.SYS graphics off, one letter", odk::doorsys_read, odk::doorsys_write_full,
       {{20, "G"}}, [](C& c, D&) { c.caller_ansi = 0; }, {{20, "M"}}},
      {"DOOR.SYS graphics flag 1 to 8", odk::doorsys_read, odk::doorsys_write_full, {},
       [](C& c, D&) { c.caller_ansi = 8; }, {}},
      {"DOOR.SYS more time, blanks kept", odk::doorsys_read, odk::doorsys_write_full,
       {{18, " 2700"}, {19, " 45"}}, [](C& c, D&) { c.caller_timelimit = 90; },
       {{18, " 5400"}, {19, " 90"}}},
      {"DOOR.SYS name", odk::doorsys_read, odk::doorsys_write_full, {},
       [](C& c, D&) { odk::copy_text(c.user_name, sizeof c.user_name, "Jo Doe"); },
       {{10, "Jo Doe"}}},
      {"DOOR.SYS rate", odk::doorsys_read, odk::doorsys_write_full, {},
       [](C& c, D&) { c.baud = 2400; }, {{1, "COM1:"}, {5, "2400"}}},
      {"DOOR.SYS port, no colon", odk::doorsys_read, odk::doorsys_write_full, {{1, "COM1"}},
       [](C& c, D&) { c.port = 2; }, {{1, "COM3"}}},
      {"DOOR.SYS local", odk::doorsys_read, odk::doorsys_write_full, {},
       [](C& c, D&) { c.baud = 0; }, {{1, "COM0:"}, {5, "0"}}},
      {"DOOR.SYS kilobytes today", odk::doorsys_read, odk::doorsys_write_full, {},
       [](C& c, D&) { c.user_todayk = 600; }, {{30, "600"}}},
      {"CHAIN.TXT sysop flag", odk::chaintxt_read, odk::chaintxt_write, {},
       [](C&, D& image) { image.is_sysop = 1; }, {{12, "1"}}},
      {"CHAIN.TXT local", odk::chaintxt_read, odk::chaintxt_write, {},
       [](C& c, D&) { c.baud = 0; }, {{15, "0"}, {20, "KB"}}},
      {"CHAIN.TXT seconds with decimals", odk::chaintxt_read, odk::chaintxt_write,
       {{16, "2700.0"}}, [](C& c, D&) { c.caller_timelimit = 30; }, {{16, "1800.0"}}},
      {"CHAIN.TXT wide screen", odk::chaintxt_read, odk::chaintxt_write, {},
       [](C& c, D&) { c.ra_screenwidth = static_cast<char>(132); }, {{9, "132"}}},
      {"CHAIN.TXT names set again", odk::chaintxt_read, odk::chaintxt_write, {},
       [](C& c, D&) {
         odk::copy_text(c.user_name, sizeof c.user_name, "Jane Doe");
         odk::copy_text(c.user_password, sizeof c.user_password, "Sam Sysop");
       },
       {}},
      {"SFDOORS.DAT sysop next", odk::sfdoors_read, odk::sfdoors_write, {},
       [](C& c, D&) { c.ra_sysop_next = 1; }, {{17, "TRUE"}}},
      {"SFDOORS.DAT ANSI off", odk::sfdoors_read, odk::sfdoors_write, {{10, "true"}},
       [](C& c, D&) { c.caller_ansi = 0; }, {{10, "FALSE"}}},
      {"SFDOORS.DAT kilobytes today", odk::sfdoors_read, odk::sfdoors_write, {},
       [](C& c, D&) { c.user_todayk = 9; }, {{28, "9"}}},
  };
  auto r = std::make_unique<drop_test::Reading>();
  for (const Case& k : cases) {
    // The base file follows from the reader, and whatever is neither DOOR.SYS nor CHAIN.TXT gets
    // SFDOORS.DAT. A case for another format needs a branch of its own here.
    const std::string& base = k.reader == odk::doorsys_read
                                  ? door_sys
                                  : (k.reader == odk::chaintxt_read ? chain : sfdoors);
    std::string file = with_lines(base, k.file);
    ASSERT_TRUE(r->read(k.reader, file)) << k.what;
    k.change(r->record, r->image);
    // The expected text starts from file, not base, so the lines changed beforehand must come back
    // too unless k.back names them.
    EXPECT_EQ(r->write(k.writer), with_lines(file, k.back)) << k.what;
  }
}
