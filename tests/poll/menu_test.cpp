// Start-up, the main menu, the command loop and leaving with Q.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/poll/booth_session.h"
#include "tests/poll/callers_image.h"
#include "tests/support/pyte_screen.h"

namespace {

using namespace booth_session;
using namespace poll_image;
using testing_support::dorinfo;
using testing_support::visible;

// Builds ESC [ params m, the sequence that sets text colours. The door sends just what changes, so
// a bright colour is followed by "36" alone, while going from bright to dark takes a full reset
// such as "0;34;40".
std::string sgr(const char* params) { return std::string("\x1b[") + params + "m"; }

// One horizontal edge of the menu frame: indent spaces, a corner, inner copies of fill, a corner.
// The line ends in "\n\r", line feed first, because that is the order the door sends and the
// comparisons are exact.
std::string rule(char left, char fill, char right, int indent, int inner) {
  return std::string(indent, ' ') + left + std::string(inner, fill) + right + "\n\r";
}

// Compares the whole session, from the first colour code to the closing line, so an extra or
// missing code anywhere fails.
TEST(Poll_Menu, AnsiCallerSeesTheBoxFrameInColourAndQuits) {
  Booth b("John", "Smith", true);
  DoorRun r = b.run({"Q"});
  EXPECT_EQ(r.exit_code, 10);

  // The side bars sit under the corners: 14 spaces before each, and 51 columns between them. The
  // title line fills those with 4 spaces, 42 characters of text and 5 more spaces.
  const std::string left = "              \xB3";
  const std::string right = "\xB3\n\r";
  std::string menu =
      "\x1b[H\x1b[2J" + sgr("1;36") + rule('\xDA', '\xC4', '\xBF', 14, 51) +  //
      left + "    " + sgr("37") + "Ballotry 1.31 - The Voting Door for Users!     " +
      sgr("36") + right +  //
      left + sgr("35") + "   Ask the board a question, vote on the others,   " + sgr("36") +
      right +  //
      left + sgr("35") + "   then see how every caller on the board voted.   " + sgr("36") +
      right +  //
      rule('\xC0', '\xC4', '\xD9', 14, 51) +  //
      sgr("32") + "\n\r                     1 " + sgr("37") +
      "User has visited the Voting Booths.\n\r" +  //
      sgr("36") + "\n\r            You have posted " + sgr("33") + "0 " + sgr("36") +
      "Questions, which have received " + sgr("33") + "0 " + sgr("36") + "votes.\n\r" +
      "                     You have voted on " + sgr("33") + "0 " + sgr("36") + "of " +
      sgr("33") + "0 " + sgr("36") + "Questions.\n\r\n\r" +  //
      sgr("34") + "     [V] Vote on a Question" + sgr("36") +
      "                 [R] View voting results\n\r" +  //
      sgr("31") + "     [A] Add a new Question" + sgr("35") +
      "                 [I] About the Author\n\r" +  //
      sgr("33") + "     [D] Delete one of your Questions" + sgr("37") +
      "       [Q] Return to the BBS\n\r" +  //
      sgr("0;34;40") + "\n\r     Time Remaining (60 mins)   " + sgr("1") + kPrompt;
  std::string closing = "\n\rReturning you to Test Bbs...\n\r";
  // Both sides go through visible() so that a mismatch prints its control codes in readable form
  // instead of acting on the terminal that runs the tests.
  EXPECT_EQ(visible(r.caller), visible(sgr("0;37;40") + menu + closing));

  // Looking at the menu and leaving still changes the file: the caller is entered before the menu
  // is drawn, which is also why it counts 1 visitor on a new file.
  Image expected;
  expected.add_user("John Smith");
  EXPECT_EQ(b.stored().bytes, expected.bytes);
}

// An ANSI caller on a terminal of today (pyte): the screen that the menu's
// A clears shows "Add a Question:" alone at its top, the menu gone.
TEST(Poll_Menu, AClearClearsTheScreenOfATerminalOfToday) {
  // The terminal emulator is an optional Python package, so a machine without it skips the test
  // rather than failing it.
  if (!testing_support::pyte_available())
    GTEST_SKIP() << "python3-pyte is not installed (apt-get install python3-pyte)";
  Booth b("John", "Smith", true);
  DoorRun r = b.run({"A"});
  const std::size_t asked = r.caller.find("Add a Question:");
  ASSERT_NE(asked, std::string::npos);
  // The text is 15 characters long, so the cut falls one byte after it. Whatever the door sends
  // later, once the keys have run out, cannot disturb the screen being checked.
  const auto screens =
      testing_support::pyte_screens({r.caller.substr(0, asked + 16)}, 80, 24);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].rows[0], "Add a Question:");
  // Starts at row 1 because row 0 was compared in full above; the message counts rows from 1.
  for (std::size_t y = 1; y < screens[0].rows.size(); ++y)
    EXPECT_EQ(screens[0].rows[y].find("[V] Vote"), std::string::npos) << "row " << y + 1;
}

// Without ANSI the screen is cleared by a form feed and the frame is narrower: 16 spaces of indent
// and 43 columns inside. As the comparison is exact, a single colour code would fail it. The lower
// case q must quit as Q does.
TEST(Poll_Menu, PlainCallerSeesTheAsciiFrameWithoutCodes) {
  Booth b("John", "Smith", false);
  DoorRun r = b.run({"q"});
  EXPECT_EQ(r.exit_code, 10);
  const std::string border = rule('+', '-', '+', 16, 43);
  std::string menu = "\x0C" + border +
                     "                | Ballotry 1.31 - The Voting Door for Users |\n\r"
                     "                |    Ask the board, vote on the others,     |\n\r"
                     "                |     then see how every caller voted.      |\n\r" +
                     border +
                     "\n\r                     1 User has visited the Voting Booths.\n\r"
                     "\n\r            You have posted 0 Questions, which have received 0 "
                     "votes.\n\r"
                     "                     You have voted on 0 of 0 Questions.\n\r\n\r"
                     "     [V] Vote on a Question                 [R] View voting results\n\r"
                     "     [A] Add a new Question                 [I] About the Author\n\r"
                     "     [D] Delete one of your Questions       [Q] Return to the BBS\n\r"
                     "\n\r     Time Remaining (60 mins)   " +
                     kPrompt;
  EXPECT_EQ(visible(r.caller), visible(menu + "\n\rReturning you to Test Bbs...\n\r"));
}

TEST(Poll_Menu, StatisticsTakeSingularAndPluralForms) {
  struct Case {
    const char* what;
    Image image;
    std::string visitors, posted, voted;
  };
  // John is not in the table yet, so entering makes him the second visitor. His question is still
  // counted as his, since the poster is matched by name. The vote is Ann's, so he has voted on 0
  // of 1.
  Image one_each;  // one question by the caller with one vote of another
  one_each.add_user("Ann Jones");
  one_each.add_question("John Smith", "Mine?", {"yes"});
  one_each.add_vote(0, 0, 0);

  Image many;  // two of the caller's questions with three votes, three in all
  many.add_user("Ann Jones");
  many.add_user("John Smith");
  many.add_user("Bob Brown");
  many.add_question("John Smith", "First?", {"a", "b"});
  many.add_question("Ann Jones", "Second?", {"a"});
  many.add_question("John Smith", "Third?", {"a"});
  // The arguments are caller, question, answer. Questions 0 and 2 are John's and take 2 + 1 = 3
  // votes; the fourth vote is his own, on Ann's question 1, and gives him "1 of 3".
  many.add_vote(0, 0, 0);
  many.add_vote(2, 0, 1);
  many.add_vote(1, 1, 0);
  many.add_vote(0, 2, 0);
  // John is caller 1 and there are three questions, 0 to 2. If flag 5 were counted he would be
  // told 2 of 3.
  many.byte(voted(1, 5), 1);  // a flag beyond the live questions does not count

  const Case cases[] = {
      {"new file", Image{}, "1 User has visited",
       "You have posted 0 Questions, which have received 0 votes.\n\r",
       "You have voted on 0 of 0 Questions.\n\r"},
      {"singular", one_each, "2 Users have visited",
       "You have posted 1 Question, which has received 1 vote.\n\r",
       "You have voted on 0 of 1 Question.\n\r"},
      {"plural", many, "3 Users have visited",
       "You have posted 2 Questions, which have received 3 votes.\n\r",
       "You have voted on 1 of 3 Questions.\n\r"},
  };
  // A new booth for each case, so that the entry one session writes cannot change the visitor
  // count of the next.
  for (const Case& c : cases) {
    Booth b;
    b.store(c.image);
    DoorRun r = b.run({"Q"});
    EXPECT_NE(r.caller.find(c.visitors), std::string::npos) << c.what;
    EXPECT_NE(r.caller.find(c.posted), std::string::npos) << c.what << visible(r.caller);
    EXPECT_NE(r.caller.find(c.voted), std::string::npos) << c.what << visible(r.caller);
  }
}

TEST(Poll_Menu, OnlyTheSysopSeesTheSysopBlock) {
  // Ends with the start of the time line, so the block must also stand directly before it, with
  // nothing between.
  const std::string block =
      "\n\r                             [Sysop Functions]\n\r"
      "                  [K] Kill Question     [E] Edit Question"
      "\n\r     Time Remaining";
  Booth sysop("Sam", "Sysop");
  EXPECT_NE(sysop.run({"Q"}).caller.find(block), std::string::npos);
  Booth caller("John", "Smith");
  EXPECT_EQ(caller.run({"Q"}).caller.find("Sysop Functions"), std::string::npos);
}

TEST(Poll_Menu, SysopBlockColours) {
  Booth b("Sam", "Sysop", true);
  std::string c = b.run({"Q"}).caller;
  // Dropping to the dark shade restates the colour ("0;35;40"), while going back to bright sends
  // just "1". The brackets are bright and the words and keys inside them dark.
  std::string expected = sgr("35") + "\n\r                             [" + sgr("0;35;40") +
                         "Sysop Functions" + sgr("1") + "]\n\r" + sgr("37") +
                         "                  [" + sgr("0;37;40") + "K" + sgr("1") + "] " +
                         sgr("0;37;40") + "Kill Question" + sgr("1") + "     [" +
                         sgr("0;37;40") + "E" + sgr("1") + "] " + sgr("0;37;40") +
                         "Edit Question" + sgr("34") + "\n\r     Time Remaining";
  EXPECT_NE(c.find(expected), std::string::npos) << visible(c);
}

// EXITINFO.BBS overrides the drop file's name with its own, unchanged in case.
TEST(Poll_Menu, NameEqualToTheSysopsButForCaseIsNotTheSysop) {
  Booth b("Sam", "Sysop");
  // Built by hand at fixed offsets. The speed is stored low byte first: 2400 is 9 * 256 + 96, so
  // byte 0 is 96 and byte 1 is 9. The name has its length, 9, at 241 and its characters from 242
  // on.
  std::string exitinfo(476, '\0');
  const std::string name = "sam sysop";
  exitinfo[0] = static_cast<char>(2400 & 0xFF);
  exitinfo[1] = static_cast<char>(2400 >> 8);
  exitinfo[241] = static_cast<char>(name.size());
  exitinfo.replace(242, name.size(), name);
  exitinfo[435] = 60;  // minutes left
  b.dir.write("EXITINFO.BBS", exitinfo);
  // K is pressed although it is not offered: the key itself must do nothing, not merely be absent
  // from the menu.
  DoorRun r = b.run({"K", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.caller.find("Sysop Functions"), std::string::npos);
  EXPECT_EQ(r.caller.find("Sysop Question Purge"), std::string::npos);
  EXPECT_EQ(b.stored().text(user(0)), "sam sysop");
}

// Each key, in either case, leads to its command; every other key only
// redraws the menu.
TEST(Poll_Menu, CommandKeys) {
  // The caller here is John Smith, not the sysop, so K and E belong with the keys that lead
  // nowhere.
  struct Case {
    std::string key;
    std::string shows;  // empty: the menu again and nothing else
  };
  const Case cases[] = {
      {"V", "Choose A Question: "}, {"v", "Choose A Question: "},
      {"R", "Choose A Question: "}, {"r", "Choose A Question: "},
      {"A", "Add a Question:"},     {"a", "Add a Question:"},
      {"D", "Delete a Question:"},  {"d", "Delete a Question:"},
      {"I", "Hit any key to continue"}, {"i", "Hit any key to continue"},
      {"?", "OnLine Instructions"}, {"K", ""}, {"k", ""}, {"E", ""}, {"e", ""},
      {"\r", ""}, {"x", ""}, {" ", ""}, {"1", ""},
  };
  for (const Case& c : cases) {
    Booth b;
    // One more step for the commands that ask something before the menu.
    DoorRun r = b.run({c.key, "\r", "Q"});
    EXPECT_EQ(r.exit_code, 10) << visible(c.key);
    // Everything up to the end of the first prompt is cut off, since the menu's own text must not
    // be mistaken for the answer to the key.
    std::string first_menu_end = kPrompt;
    std::size_t after = r.caller.find(first_menu_end) + first_menu_end.size();
    std::string rest = r.caller.substr(after);
    if (c.shows.empty()) {
      // The second step is a key at the menu too: three menus in all.
      EXPECT_EQ(count(r.caller, kPrompt), 3) << visible(c.key);
      // The first byte after the prompt is the form feed of the next menu, so no message was shown
      // in between.
      EXPECT_EQ(rest.substr(0, 1), "\x0C") << visible(c.key) << visible(rest);
    } else {
      EXPECT_NE(rest.find(c.shows), std::string::npos) << visible(c.key) << visible(rest);
    }
  }
}

TEST(Poll_Menu, HelpScreenThenTheMenuAgain) {
  Booth b;
  DoorRun r = b.run({"?", " ", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  // The form feed is a literal of its own because a hex escape takes every hex digit after it: in
  // "\x0CBa" the B and the a would become part of the number.
  std::string help = between(r.caller, "\x0C" "Ballotry 1.31 - OnLine", "Continue >>");
  EXPECT_EQ(visible(help),
            visible("\x0C"
                    "Ballotry 1.31 - OnLine Instructions\n\r\n\r"
                    "Commands       Description\n\r"
                    " [ V ]         Vote on any question you have not previously voted on.\n\r\n\r"
                    " [ R ]         View results of any question(s) you have voted on.\n\r\n\r"
                    " [ A ]         Add a new question for users to vote on.\n\r\n\r"
                    " [ D ]         Delete any question(s) you have posted.\n\r\n\r"
                    " [ ? ]         Display this help screen.\n\r\n\r"
                    " [ I ]         Display Information about the Author.\n\r\n\r"
                    " [ Q ]         Return to the BBS.\n\r\n\r"
                    " << Hit Any Key To Continue >>"));
  // One menu before the help screen and one after it; the space that ends the help is not taken as
  // a command as well.
  EXPECT_EQ(count(r.caller, kPrompt), 2);
}

TEST(Poll_Menu, HelpAndInformationColours) {
  Booth b("John", "Smith", true);
  std::string c = b.run({"?", " ", "I", " ", "Q"}).caller;
  EXPECT_NE(c.find(sgr("33") + " [ V ]" + sgr("34") + "         Vote on any"), std::string::npos)
      << visible(c);
  EXPECT_NE(c.find(sgr("36") + " << Hit Any Key To Continue >>"), std::string::npos);
  std::string info = between(c, "Voting Door for Users\n\r\n\r", "Hit any key to continue");
  // Stops here if the screen was not found, rather than reporting every colour below as missing.
  ASSERT_FALSE(info.empty()) << visible(c);
  // The information screen goes through its colours: 15, 11, 9, 2, 10, 13, 14, 15.
  for (const char* colour : {"36", "34", "0;32;40", "1", "35", "33", "37"})
    EXPECT_NE(info.find(sgr(colour)), std::string::npos) << colour << visible(info);
}

TEST(Poll_Menu, ClosingLineWithAnEmptySystemName) {
  Booth b;
  b.dir.write("DORINFO1.DEF", dorinfo("John", "Smith", 2400, false, 60, ""));
  DoorRun r = b.run({"Q"});
  EXPECT_EQ(r.exit_code, 10);
  std::string tail = "\n\rReturning you to ...\n\r";
  // Guards the subtraction below: with output shorter than the tail, the unsigned difference would
  // wrap round.
  ASSERT_GE(r.caller.size(), tail.size());
  EXPECT_EQ(r.caller.substr(r.caller.size() - tail.size()), tail);
}

TEST(Poll_Menu, FullFileEndsANewCallersSessionWithCode12) {
  // Every place is taken and every caller holds a vote, so none gives up
  // their place.
  Image full = callers_image::house(callers_image::voters(10000));
  // A name not in the table finds no place, so the session ends with code 12 before any menu, the
  // Q is not needed, and the file stays byte for byte the same.
  Booth newcomer;
  newcomer.store(full);
  DoorRun r = newcomer.run({"Q"});
  EXPECT_EQ(r.exit_code, 12);
  EXPECT_EQ(r.caller.find("Enter Command"), std::string::npos);
  EXPECT_EQ(newcomer.stored().bytes, full.bytes);

  // A full table turns away newcomers, not callers already in it. This one needs no new place, and
  // their visit leaves the file unchanged.
  Booth known("Caller", "9999");
  known.store(full);
  EXPECT_EQ(known.run({"Q"}).exit_code, 10);
  EXPECT_EQ(known.stored().bytes, full.bytes);
}

TEST(Poll_Menu, KnownCallerKeepsTheirEntry) {
  Image im;
  im.add_user("Ann Jones");
  im.add_user("John Smith");
  im.add_question("Ann Jones", "Q?", {"a"});
  im.add_vote(1, 0, 0);
  Booth b;
  b.store(im);
  DoorRun r = b.run({"Q"});
  EXPECT_NE(r.caller.find("You have voted on 1 of 1 Question."), std::string::npos);
  // Equal bytes show that John was found by name: no second entry was added, and his vote and flag
  // were left alone.
  EXPECT_EQ(b.stored().bytes, im.bytes);
}

TEST(Poll_Menu, HangUpAtTheMenuSavesTheRecord) {
  Booth b;
  // No keys at all, so the caller is gone at the first prompt. Code 1 tells this from the 10 of a
  // normal exit, and the entry made before the menu is in the file all the same.
  DoorRun r = b.run({});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(b.stored().text(user(0)), "John Smith");
}

TEST(Poll_Menu, HangUpAtTheOpeningScreenLeavesNoFile) {
  Booth b;
  b.dir.write("BALLOTRY.ASC", "Welcome to the booth!\r\n");
  odp::fake::World w;  // no key at all: the caller hangs up at once
  DoorRun r = run_booth(b.dir.path(), w);
  EXPECT_EQ(r.exit_code, 1);
  // The opening screen comes before the caller is entered, so hanging up there must not create the
  // data file.
  EXPECT_FALSE(b.dir.exists("BALLOTRY.DAT"));
}

TEST(Poll_Menu, FirstArgumentNamesTheDropFileDirectoryInFull) {
  Booth b;
  // node1 and node10 side by side, in a directory long enough that cutting
  // the argument at 59 characters would turn node10 into node1.
  std::string base = (b.dir.path() / "nodes").string();
  // Keeps the subtraction below from wrapping. Padding to 53 characters makes base + "/node10" 60
  // long, so its first 59 are exactly base + "/node1".
  ASSERT_LT(base.size(), 53u);
  base += std::string(53 - base.size(), 'x');
  std::filesystem::create_directories(base + "/node10");
  std::filesystem::create_directories(base + "/node1");
  // The drop file is moved out of the booth's own directory, so the argument is the one way to
  // reach it.
  std::filesystem::rename(b.dir.path() / "DORINFO1.DEF", base + "/node10/DORINFO1.DEF");
  // A decoy: with a cut path the door would find this file and enter "Node One" instead of John
  // Smith. It is written under another name first and then moved into place.
  b.dir.write("node1.def", dorinfo("Node", "One", 2400));
  std::filesystem::rename(b.dir.path() / "node1.def", base + "/node1/DORINFO1.DEF");
  std::string path = base + "/node10";
  ASSERT_EQ(path.substr(0, 59), base + "/node1");
  DoorRun r = b.run({"Q"}, {path, "ignored"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(b.stored().text(user(0)), "John Smith");
  // BALLOTRY.DAT stays in the directory the door runs in.
  EXPECT_FALSE(std::filesystem::exists(path + "/BALLOTRY.DAT"));
}

TEST(Poll_Menu, OpeningScreenIsShownFirst) {
  Booth b;
  b.dir.write("BALLOTRY.ASC", "Welcome to the booth!\r\n");
  DoorRun r = b.run({"Q"});
  std::size_t welcome = r.caller.find("Welcome to the booth!");
  ASSERT_NE(welcome, std::string::npos) << visible(r.caller);
  EXPECT_LT(welcome, r.caller.find(kPrompt));
}

TEST(Poll_Menu, LocalSessionRunsOnTheSysopsKeys) {
  Booth b;
  // A speed of 0 in the drop file means a local session, with no remote caller.
  b.dir.write("DORINFO1.DEF", dorinfo("Sam", "Sysop", 0));
  odp::fake::World w;
  w.local_text(" ").local_text("?").local_text(" ").local_text("Q");
  DoorRun r = run_booth(b.dir.path(), w);
  EXPECT_EQ(r.exit_code, 10);
  // Nothing may go out on the line in a local session, though the door runs as usual and enters
  // the sysop in the file.
  EXPECT_EQ(r.caller, "");
  EXPECT_EQ(b.stored().text(user(0)), "Sam Sysop");
}

TEST(Poll_Menu, KeysTypedBeforeTheMenuAreDropped) {
  Booth b;
  // The V arrives with the key that ends the help screen, before the menu.
  DoorRun r = b.run({"?", " V", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.caller.find("Choose A Question"), std::string::npos);
}

}  // namespace

// Output waits for the moment the door waits for the caller: a screen leaves
// in one write, and nothing shown is still held back when a wait begins.
TEST(Poll_MenuLine, EachScreenLeavesInOneWriteBeforeTheDoorWaits) {
  Booth b("John", "Smith", true);
  // The name is in mixed case and has to be found all the same; the count of three writes below
  // includes this screen.
  b.dir.write("ballotry.ANS", "\x1b[2J\x1b[1;33mWelcome to the booth\r\n\x1b[0mPress a key\r\n");
  DoorRun r = b.run({"Q"});
  EXPECT_EQ(r.exit_code, 10);
  // The opening screen, the menu, the farewell.
  EXPECT_EQ(r.writes, 3);
  EXPECT_EQ(r.unflushed_waits, 0);

  // Help, then a whole new question: its text, two answers, an empty line to end them, and S to
  // save. These prompts follow one another closely, which is where text could be left held back.
  DoorRun longer = b.run({"?", " ", "A", "Cats or dogs?\r", "Cats\r", "Dogs\r", "\r", "S", "Q"});
  EXPECT_EQ(longer.exit_code, 10);
  EXPECT_EQ(longer.unflushed_waits, 0);
  // At most one write for each wait, plus one for the farewell, which no wait follows.
  EXPECT_LE(longer.writes, longer.waits + 1);
}
