// The sysop's K (kill) and E (edit) through whole sessions.
#include <gtest/gtest.h>

#include "tests/poll/booth_session.h"

namespace {

using namespace booth_session;
using namespace poll_image;
using testing_support::visible;

// Two questions by Ann, voted on by Ann (0) and Bob (1); the sysop is new.
Image two_questions() {
  Image im;
  im.add_user("Ann Author");
  im.add_user("Bob Brown");
  im.add_question("Ann Author", "Tea or coffee?", {"Tea", "Coffee"});
  im.add_question("Bob Brown", "Rain or shine?", {"Rain", "Shine"});
  // Caller, question and answer all count from 0, so Tea or coffee? has two votes for Coffee, and
  // Rain or shine? has one vote, Bob's, for Rain.
  im.add_vote(0, 0, 1);
  im.add_vote(1, 0, 1);
  im.add_vote(1, 1, 0);
  return im;
}

TEST(Poll_Sysop, KAndEFromAnyoneElseOnlyRedrawTheMenu) {
  Booth b;
  Image im = two_questions();
  b.store(im);
  // John is not the sysop, so K opens no prompt that would take the number and the Y. The menu
  // gets them instead, and the \r after each 1 adds no prompt to the count below.
  DoorRun r = b.run({"K", "1\r", "Y", "E", "1\r", "Y", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.caller.find("Sysop"), std::string::npos);
  EXPECT_EQ(r.caller.find("Are You Sure"), std::string::npos);
  // Every key is a menu key: K, 1, Y, E, 1, Y, then Q.
  EXPECT_EQ(count(r.caller, kPrompt), 7);
  // Even a caller who changes nothing is entered in the user table, so the file is compared with
  // the stored image plus John.
  Image expected = im;
  expected.add_user("John Smith");
  EXPECT_EQ(b.stored().bytes, expected.bytes);
}

TEST(Poll_Sysop, KillsAnyQuestionAndEveryVoteOnIt) {
  Booth b("Sam", "Sysop");
  b.store(two_questions());
  // The ? is neither Y nor N, and the confirmation has to go on waiting. Were it taken for No, the
  // Y would go to the menu and the question would stay in the file.
  DoorRun r = b.run({"K", "1\r", "?", "Y", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(visible(between(r.caller, "\x0C" "Sysop Question Purge:", "(Y/N)\n\r")),
            visible("\x0C"
                    "Sysop Question Purge:\n\r"
                    "1 ) Tea or coffee?\n\r"
                    "2 ) Rain or shine?\n\r"
                    "Please enter question number to delete: 1\n\r"
                    "\n\r\n\rDelete: Tea or coffee?\n\r\n\r"
                    "Are You Sure? (Y/N)\n\r"));
  // The purge moves Bob's question from slot 1 down to slot 0, and his flag and vote for Rain move
  // with it, hence add_vote(1, 0, 0). Both votes for Coffee are gone, while Ann and Bob keep their
  // places in the user table.
  Image expected;
  expected.add_user("Ann Author");
  expected.add_user("Bob Brown");
  expected.add_question("Bob Brown", "Rain or shine?", {"Rain", "Shine"});
  expected.add_vote(1, 0, 0);
  expected.add_user("Sam Sysop");
  EXPECT_EQ(b.stored().bytes, expected.bytes);
}

TEST(Poll_Sysop, NoKeepsTheQuestion) {
  Booth b("Sam", "Sysop");
  Image im = two_questions();
  b.store(im);
  b.run({"K", "2\r", "N", "Q"});
  im.add_user("Sam Sysop");
  EXPECT_EQ(b.stored().bytes, im.bytes);
}

TEST(Poll_Sysop, NumbersOutOfRangeReturnWithoutConfirmation) {
  // With two questions stored, 1 and 2 are the valid numbers; these inputs lie on either side of
  // them or are blank. The Y that follows would confirm a question picked by mistake.
  for (const char* number : {"0\r", "3\r", "\r", "99\r"}) {
    for (const char* command : {"K", "E"}) {
      Booth b("Sam", "Sysop");
      Image im = two_questions();
      b.store(im);
      DoorRun r = b.run({command, number, "Y", "Q"});
      EXPECT_EQ(r.exit_code, 10);
      EXPECT_EQ(r.caller.find("Are You Sure"), std::string::npos) << command << visible(number);
      im.add_user("Sam Sysop");
      EXPECT_EQ(b.stored().bytes, im.bytes) << command << visible(number);
    }
  }
}

TEST(Poll_Sysop, EmptyListTexts) {
  // No file is stored, so there is no question to list. The number is asked for all the same, and
  // whatever is typed leads straight to a cleared screen.
  Booth kill("Sam", "Sysop");
  EXPECT_NE(kill.run({"K", "1\r", "Q"})
                .caller.find("\x0C" "Sysop Question Purge:\n\r\n\rNo questions to delete.\n\r"
                             "Please enter question number to delete: 1\n\r\x0C"),
            std::string::npos);
  Booth edit("Sam", "Sysop");
  EXPECT_NE(edit.run({"E", "\r", "Q"})
                .caller.find("\x0C" "Sysop -  Question Editor:\n\rNo questions to edit.\n\r"
                             "Enter the question # you wish to edit: \n\r\x0C"),
            std::string::npos);
}

TEST(Poll_Sysop, EditsOneLineOfAnyQuestionKeepingItsVotes) {
  Booth b("Sam", "Sysop");
  b.store(two_questions());
  DoorRun r = b.run({"E", "1\r", "Y", "3\r", "Espresso\r",   // an answer
                     "e", "2\r", "y", "1\r", "Storm or shine?\r",  // a question
                     "E", "2\r", "N",                              // not confirmed
                     "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find("Enter the question # you wish to edit: 1\n\r"
                          "\n\r\n\rEdit: \"Tea or coffee?\"\n\r"
                          "Are You Sure? (Y/N)\n\r\x0C"
                          "Question Editor: \n\r"),
            std::string::npos)
      << visible(r.caller);
  // Votes belong to an answer's position and not to its text: the two cast for Coffee now count
  // for Espresso.
  Image expected;
  expected.add_user("Ann Author");
  expected.add_user("Bob Brown");
  expected.add_question("Ann Author", "Tea or coffee?", {"Tea", "Espresso"});
  expected.add_question("Bob Brown", "Storm or shine?", {"Rain", "Shine"});
  expected.add_vote(0, 0, 1);
  expected.add_vote(1, 0, 1);
  expected.add_vote(1, 1, 0);
  expected.add_user("Sam Sysop");
  EXPECT_EQ(b.stored().bytes, expected.bytes);
}

TEST(Poll_Sysop, HeadingColours) {
  Booth b("Sam", "Sysop", true);
  b.store(two_questions());
  DoorRun r = b.run({"K", "\r", "Q"});
  auto e = [](const char* p) { return std::string("\x1b[") + p + "m"; };
  // With colour on, the screen is cleared by an escape sequence instead of \x0C. Bold set by 1
  // lasts until a 0, so the full 0;32;40 is sent before the next number; the prompt's 35 has no 0
  // and stays bold.
  EXPECT_NE(r.caller.find("\x1b[H\x1b[2J" + e("37") + "Sysop Question Purge:\n\r" + e("0;32;40") +
                          "1 ) " +
                          e("1") + "Tea or coffee?\n\r" + e("0;32;40") + "2 ) " + e("1") +
                          "Rain or shine?\n\r" + e("35") +
                          "Please enter question number to delete: " + e("37") + "\n\r" +
                          e("34")),
            std::string::npos)
      << visible(r.caller);
}

}  // namespace
