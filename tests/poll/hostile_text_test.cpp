// Texts the booth did not take from its caller's keys (the board's drop
// file, a poll file another program or a damaged disk wrote) reach every
// caller's terminal with each control byte as '?', and are kept as they were.
#include <gtest/gtest.h>

#include "tests/poll/booth_session.h"

namespace {

using namespace booth_session;
using namespace poll_image;

// A title change and a mouse mode, as a board might pass them on in a name.
const std::string kFirst = "Eve\x1b]0;pwned\x07";
const std::string kLast = "X\x1b[?1000h";
const std::string kName = kFirst + " " + kLast;
const std::string kShownName = "Eve?]0;pwned? X?[?1000h";

bool has_control_byte(const std::string& s, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b < 32 && b != '\n' && b != '\r' && b != '\f') || b == 127) return true;
  }
  return false;
}

TEST(Poll_HostileText, ACallersNameWithTerminalCodesReachesOtherCallersAsQuestionMarks) {
  Booth eve(kFirst, kLast);
  eve.run({"A", "Tea?\r", "Yes\r", "No\r", "\r", "S", "Q"});
  // Stored as the board gave it: the name is how the caller is known.
  Image stored = eve.stored();
  EXPECT_EQ(stored.bytes.substr(2, kName.size() + 1), kName + '\0');

  Booth john;
  john.store(stored);
  DoorRun r = john.run({"V", "1\r", "1\r", " ", "\r", "R", "1\r", " ", "\r", "Q"});
  EXPECT_NE(r.caller.find("Posted by : " + kShownName + "\n\r"), std::string::npos) << r.caller;
  EXPECT_EQ(count(r.caller, "Posted by: " + kShownName + "\n\r"), 2);
  EXPECT_FALSE(has_control_byte(r.caller)) << testing_support::visible(r.caller);
}

// Every byte a damaged file may hold, in every text a caller is shown: the
// lists, the vote, the results, the poster's own list, the sysop's tools.
TEST(Poll_HostileText, PollTextsOfADamagedFileShowEveryControlByteAsAQuestionMark) {
  std::string all;
  for (int b = 1; b < 59; ++b) all += static_cast<char>(b < 32 ? b : b + 69);  // 1..31, 101..127
  std::string shown;
  for (char c : all) shown += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;

  Image im;
  im.add_user("Sam Sysop");
  im.add_question("Sam Sysop", all, {all, "plain"});
  im.add_question(all.substr(0, 35), "Second", {"x"});
  Booth sysop("Sam", "Sysop");
  sysop.store(im);
  DoorRun r = sysop.run({"V", "1\r", "1\r", " ", "\r", "R", "1\r", " ", "\r", "D", "\r", "E", "1\r",
                         "N", "K", "0\r", "V", "2\r", "\r", "\r", "Q"});
  EXPECT_FALSE(has_control_byte(r.caller)) << testing_support::visible(r.caller);
  EXPECT_GE(count(r.caller, shown), 8) << testing_support::visible(r.caller);
  EXPECT_NE(r.caller.find("Posted by : " + shown.substr(0, 35)), std::string::npos);
  // The texts stay in the file as they were.
  Image after = sysop.stored();
  EXPECT_EQ(after.bytes.substr(722, all.size()), all);
}

}  // namespace
