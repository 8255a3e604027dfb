// Every command that changes the polls, on a data directory that will not
// take the change (a directory stands where the new file must be made): the
// caller is told once that it was not saved, is shown nothing as done, and
// the file keeps what it held.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/poll/booth_session.h"

namespace {

using namespace booth_session;
using testing_support::visible;

constexpr const char* kNotSaved = "Sorry, that was not saved. Press any key to continue...";

// Ann's question, then John's; John and the sysop have been here before.
Image two_questions() {
  Image im;
  im.add_user("Ann Author");
  im.add_user("John Smith");
  im.add_user("Sam Sysop");
  im.add_question("Ann Author", "Pets?", {"cats", "dogs"});
  im.add_question("John Smith", "Mine?", {"a", "b"});
  return im;
}

TEST(Poll_NotSaved, EveryChangeTheFileCannotTakeIsAnsweredOnce) {
  struct Case {
    const char* what;
    bool sysop;
    std::initializer_list<std::string> steps;  // the key after the notice included
    const char* not_shown;                     // what the caller would see had it been saved
  };
  const Case cases[] = {
      {"vote", false, {"V", "1\r", "1\r", " ", "\r", "Q"}, "Voting Results:"},
      {"other answer", false, {"V", "1\r", "o\r", "birds\r", " ", "\r", "Q"}, "Voting Results:"},
      {"new question", false, {"A", "New?\r", "x\r", "\r", "S", " ", "Q"}, "You have posted 2"},
      {"own question removed", false, {"D", "2\r", "Y", " ", "Q"}, "You have posted 0"},
      {"sysop's kill", true, {"K", "1\r", "Y", " ", "Q"}, "of 1 Question."},
      {"sysop's edit", true, {"E", "1\r", "Y", "1\r", "Changed?\r", " ", "Q"}, "Changed?\n\r"},
  };
  for (const Case& c : cases) {
    Booth b = c.sysop ? Booth("Sam", "Sysop") : Booth();
    Image im = two_questions();
    b.store(im);
    std::filesystem::create_directory(b.dir.path() / "BALLOTRY.TMP");
    DoorRun r = b.run(c.steps);
    EXPECT_EQ(r.exit_code, 10) << c.what;
    EXPECT_EQ(count(r.caller, kNotSaved), 1) << c.what << visible(r.caller);
    std::string after = r.caller.substr(r.caller.rfind(kNotSaved));
    EXPECT_EQ(after.find(c.not_shown), std::string::npos) << c.what << visible(after);
    EXPECT_EQ(count(r.caller, "cannot save today"), 1) << c.what << ": seen at the start";
    EXPECT_EQ(b.stored().bytes, im.bytes) << c.what;
  }
}

TEST(Poll_NotSaved, CannotSaveIsToldAboveTheFirstMenuOnly) {
  Booth b;
  // A directory in the data file's place cannot be read.
  std::filesystem::create_directory(b.dir.path() / "BALLOTRY.DAT");
  DoorRun r = b.run({"?", " ", "Q"});
  EXPECT_EQ(r.exit_code, 10) << "a caller who cannot be entered is not a full table";
  constexpr const char* kCannot =
      "Sorry, the booth cannot save today: nothing you change will be kept.\n\r";
  EXPECT_EQ(count(r.caller, kCannot), 1);
  // Right after the first screen clear, above the frame.
  std::string top = std::string("\x0C") + kCannot + "                +----";
  EXPECT_EQ(visible(r.caller.substr(r.caller.find('\x0C'), top.size())), visible(top));
  EXPECT_NE(r.caller.find("0 Users have visited the Voting Booths."), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(b.dir.path() / "BALLOTRY.DAT"));
}

}  // namespace
