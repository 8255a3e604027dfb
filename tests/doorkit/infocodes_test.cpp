// Information codes in display files: the caller's data in place of the
// code, on both sides or on the local screen alone, and the hang-up code.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/emulator/emulator.h"
#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;
using testing_support::visible;
using namespace std::string_literals;

namespace {

// The span carries the string's own length, so a zero byte inside the text reaches the emulator
// too; the test of unknown codes needs that.
void emulate(const std::string& bytes) {
  odk::emu::emulate_text(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// N is deduced from the array, so the copy is bounded by the very field it fills. A plain pointer
// does not match the template, which keeps a wrong size from being passed by mistake.
template <std::size_t N>
void set(char (&field)[N], const char* text) {
  odk::copy_text(field, N, text);
}

// Runs body in an open remote session of caller John Smith; the caller's
// bytes and the screen are those body produced.
DoorRun session(odp::fake::World& w, const std::function<void()>& body, int rate = 2400) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("JOHN", "SMITH", rate, true));
  return run_session(dir.path(), w, [&] {
    od_init();
    // What od_init sent is dropped here, after it and before body; otherwise the exact comparisons
    // of r.caller would also see the opening output.
    odp::fake::current_world()->line.tx.clear();
    body();
  });
}

std::string trimmed_row(const DoorRun& r, int y) {
  std::string s = r.row(y);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased and the result is empty.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Call it in a session's body, after od_init, so that these values replace those of the drop file.
// The numbers differ from one another, so a code that reads the wrong field shows the wrong
// number.
void fill_record() {
  auto& c = od_control;
  set(c.user_name, "JOHN SMITH");
  set(c.user_location, "Springfield");
  set(c.user_password, "SECRET");
  set(c.user_dataphone, "555-0100");
  set(c.user_homephone, "555-0199");
  set(c.user_lastdate, "12-24-93");
  set(c.user_lasttime, "23:59");
  // Flag bytes are shown lowest bit first, X for on and - for off: 5 has bits 0 and 2 on and gives
  // "X-X-----", while 0x80 gives "-------X".
  c.user_flags[0] = 5;
  c.user_flags[1] = static_cast<char>(0x80);
  c.user_flags[2] = 0;
  c.user_flags[3] = static_cast<char>(0xFF);
  // More than a signed 16-bit number holds: printed as one, 40000 would come out as -25536.
  c.user_credit = 40000;
  c.user_messages = 11;
  c.user_lastread = 12;
  c.user_security = 13;
  c.user_numcalls = 14;
  c.user_uploads = 15;
  c.user_upk = 16;
  c.user_downloads = 17;
  c.user_downk = 18;
  c.user_time_used = 19;
  c.user_screen_length = 24;
  c.caller_ansi = 1;
  c.user_attribute = static_cast<char>(4 | 128);  // bits 2 and 7 on; 1 and 6 off
  c.user_attrib2 = 1 | 4;                         // bits 0 and 2 on; 1 off
  set(c.ra_userhandle, "Johnny");
  set(c.ra_firstcall, "01-01-90");
  set(c.ra_birthday, "02-02-60");
  set(c.ra_subdate, "03-03-99");
  c.caller_timelimit = 42;
  c.baud = 2400;
  set(c.event_starttime, "04:30");
  c.system_calls = 123456;
  set(c.system_last_caller, "Ann Lee");
}

TEST(InfoCodes_F, EachCodeSendsItsItemToBothSides) {
  struct Item {
    char code;
    const char* shows;
  };
  // Two items are made from two fields each: '9' shows uploads and downloads as 15:17, and ':'
  // shows user_upk and user_downk as 16:18. 'W' is the name up to its first blank. '7' is left out
  // because it shows nothing, which the test of unknown codes checks.
  constexpr Item kItems[] = {
      {'A', "JOHN SMITH"}, {'B', "Springfield"}, {'C', "SECRET"},   {'D', "555-0100"},
      {'E', "555-0199"},   {'F', "12-24-93"},    {'G', "23:59"},    {'H', "X-X-----"},
      {'I', "-------X"},   {'J', "--------"},    {'K', "XXXXXXXX"}, {'L', "40000"},
      {'M', "11"},         {'N', "12"},          {'O', "13"},       {'P', "14"},
      {'Q', "15"},         {'R', "16"},          {'S', "17"},       {'T', "18"},
      {'U', "19"},         {'V', "24"},          {'W', "JOHN"},     {'X', "ON"},
      {'Y', "ON"},         {'Z', "OFF"},         {'0', "OFF"},      {'1', "ON"},
      {'2', "ON"},         {'3', "Johnny"},      {'4', "01-01-90"}, {'5', "02-02-60"},
      {'6', "03-03-99"},   {'8', "OFF"},         {'9', "15:17"},    {':', "16:18"},
      {';', "ON"},
  };
  for (const Item& item : kItems) {
    // A new world for each code puts its output at the start of row 1 and keeps the previous
    // code's bytes out of r.caller.
    odp::fake::World w;
    DoorRun r = session(w, [&] {
      fill_record();
      // The brackets mark where the item starts and ends, so a stray blank or a missing item shows
      // up. The s suffix makes this string joining; without it, adding the char would move a
      // pointer.
      emulate("<\x06"s + item.code + ">");
    });
    std::string expected = "<"s + item.shows + ">";
    EXPECT_EQ(visible(r.caller), visible(expected)) << "control-F " << item.code;
    EXPECT_EQ(trimmed_row(r, 1), expected) << "control-F " << item.code;
  }
}

TEST(InfoCodes_F, FirstNameAndAnsiFlagFollowTheCaller) {
  struct Caller {
    const char* name;
    char ansi;
    const char* shows;
  };
  // The edge cases: a name without a blank is sent whole, a name that starts with a blank has an
  // empty first name, and a nonzero flag other than 1 (here 8) still counts as ON.
  constexpr Caller kCallers[] = {
      {"JOHN SMITH", 1, "JOHN ON"},
      {"Cher", 0, "Cher OFF"},
      {" Lead Blank", 8, " ON"},
  };
  for (const Caller& c : kCallers) {
    odp::fake::World w;
    DoorRun r = session(w, [&] {
      set(od_control.user_name, c.name);
      od_control.caller_ansi = c.ansi;
      emulate("\x06W \x06X");
    });
    EXPECT_EQ(r.caller, c.shows) << c.name;
  }
}

TEST(InfoCodes_F, AFullNameFieldIsSentWithoutRunningPastIt) {
  odp::fake::World w;
  DoorRun r = session(w, [] {
    // The field is filled to its last byte with no terminating zero, so the codes must stop at the
    // field's size. There is no blank either, so 'W' sends the same 36 characters as 'A'.
    std::memset(od_control.user_name, 'N', sizeof od_control.user_name);
    emulate("\x06" "A\x06W");
  });
  EXPECT_EQ(r.caller, std::string(36, 'N') + std::string(36, 'N'));
}

// The board wrote these fields; a terminal code in one (a window title, a
// mouse mode) must not work on the caller's terminal nor the sysop's.
TEST(InfoCodes_F, ControlBytesOfTheBoardsFieldsShowAsQuestionMarks) {
  // Five control bytes among printable text: two escapes, a bell, 0x7F and 0x01. Each becomes one
  // question mark, so the length stays the same and the printable rest of a sequence stays as
  // plain text.
  const std::string hostile = "Eve\x1b]0;pwned\x07 X\x1b[?1000h\x7f\x01";
  const std::string shown = "Eve?]0;pwned? X?[?1000h??";
  for (char code : {'A', 'B', '3', 'W'}) {
    odp::fake::World w;
    DoorRun r = session(w, [&] {
      fill_record();
      set(od_control.user_name, hostile.c_str());
      set(od_control.user_location, hostile.c_str());
      set(od_control.ra_userhandle, hostile.c_str());
      emulate("<\x06"s + code + ">");
    });
    // The first name ends at the first blank, so 'W' shows only "Eve?]0;pwned?"; the other codes
    // show the whole field.
    std::string expected = "<" + (code == 'W' ? shown.substr(0, shown.find(' ')) : shown) + ">";
    EXPECT_EQ(r.caller, expected) << "control-F " << code;
    EXPECT_EQ(trimmed_row(r, 1), expected) << "control-F " << code;
  }
  // The last caller's name goes to the local screen alone: the caller gets empty brackets, while
  // the sysop's row must show the same question marks as above.
  odp::fake::World w;
  DoorRun r = session(w, [&] {
    set(od_control.system_last_caller, hostile.c_str());
    emulate("<\x0b" "B>");
  });
  EXPECT_EQ(r.caller, "<>");
  EXPECT_EQ(trimmed_row(r, 1), "<" + shown + ">");
}

TEST(InfoCodes_K, SessionItemsGoToBothSides) {
  odp::fake::World w;
  DoorRun r = session(w, [] {
    fill_record();
    // The last three items are the record's time limit (42), its baud (2400) and the event's start
    // (04:30).
    emulate("\x0bM|\x0bN|\x0bQ|\x0bR|\x0bV");
  });
  EXPECT_EQ(r.caller, "19|00|42|2400|04:30");
  EXPECT_EQ(trimmed_row(r, 1), "19|00|42|2400|04:30");
}

TEST(InfoCodes_K, CallCountAndLastCallerAreForTheSysopOnly) {
  odp::fake::World w;
  DoorRun r = session(w, [] {
    fill_record();
    // The literals are split because A and B are hexadecimal digits: written together, "\x0bA"
    // would be read as one escape instead of a control byte and a letter.
    emulate("[\x0b" "A][\x0b" "B]");
  });
  EXPECT_EQ(r.caller, "[][]");
  EXPECT_EQ(trimmed_row(r, 1), "[123456][Ann Lee]");
}

TEST(InfoCodes_K, HangUpCodeEndsTheCallWithCodeTwo) {
  odp::fake::World w;
  DoorRun r = session(w, [] {
    // The hang-up code ends the process inside emulate, so neither the rest of the text nor the
    // next statement runs. Had emulate returned, the exit code would be 77 instead of 2.
    emulate("bye\x0bXnever");
    odp::platform.end_process(77);  // not reached
  });
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.services.find("dtr-low"), std::string::npos) << r.services;
  EXPECT_EQ(r.caller.substr(0, 3), "bye");
  EXPECT_EQ(r.caller.find("never"), std::string::npos);
}

TEST(InfoCodes_Basics, UnknownCodesDoNothingAndTheNextByteIsText) {
  odp::fake::World w;
  DoorRun r = session(w, [] {
    fill_record();
    // Two unknown codes after each lead byte, each swallowed with its lead: 7 and a zero byte
    // after \x06, C and 0xFF after \x0b. The letter after each must come out as text. The s suffix
    // keeps the zero byte; a plain literal would end there.
    emulate("a\x06" "7b\x0b" "Cc\x06\x00" "d\x0b\xff" "e"s);
  });
  EXPECT_EQ(visible(r.caller), "abcde");
  EXPECT_EQ(trimmed_row(r, 1), "abcde");
}

TEST(InfoCodes_Basics, LocalSessionShowsTheSameAndSendsNothing) {
  odp::fake::World w;
  DoorRun r = session(
      w,
      [] {
        fill_record();
        // This must follow fill_record, which sets the rate to 2400; zero makes the session local
        // again.
        od_control.baud = 0;
        // Colour and repeat codes are mixed in to show that they still work locally: bold with
        // colour 33 gives attribute 0x0E, and \x19 with '-' and 3 draws three dashes.
        emulate("\x1b[1;33mHi \x06W!\x19-\x03");
      },
      0);
  EXPECT_EQ(r.caller, "");
  // Stricter than an empty r.caller: no transmission was even attempted.
  EXPECT_EQ(r.transmit_calls, 0);
  EXPECT_EQ(trimmed_row(r, 1), "Hi JOHN!---");
  EXPECT_EQ(r.screen.at(1, 1).attr, 0x0E);
}

}  // namespace
