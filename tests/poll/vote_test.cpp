// Voting (V) and the results (R) through whole sessions.
#include <gtest/gtest.h>

#include "tests/poll/booth_session.h"

namespace {

using namespace booth_session;
using namespace poll_image;
using testing_support::visible;

// Ann's colour question; the callers in the table before John are Ann, Bob
// and Cy, and votes lists their answers (0 for none) in that order.
Image colours(std::initializer_list<int> votes_of_others = {}) {
  Image im;
  im.add_user("Ann Author");
  im.add_user("Bob Brown");
  im.add_user("Cy Clark");
  im.add_question("Ann Author", "Favourite colour?", {"Red", "Green", "Blue"});
  int u = 0;
  for (int a : votes_of_others) {
    // Answers are given from 1, as on the screen, and stored from 0. A 0 casts no vote but still
    // uses up a caller: {1, 0, 2} is Ann for Red, Bob without a vote and Cy for Green.
    if (a > 0) im.add_vote(u, 0, a - 1);
    ++u;
  }
  return im;
}

// One line of the results table, with the votes left-aligned and the percentage right-aligned,
// both three wide: row(2, 66, "Red") gives "  2     66%   Red". The buffer leaves room for an
// answer of about 110 characters; snprintf would cut a longer one and lose the line end.
std::string row(int votes, int percent, const std::string& answer) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "  %-3d  %3d%%   %s\n\r", votes, percent, answer.c_str());
  return buf;
}

TEST(Poll_Vote, ResultsShowWholePercentsWithTheFractionDropped) {
  struct Case {
    const char* what;
    // An initializer_list does not own its numbers. They live as long as the cases array, which is
    // initialised in place; a Case copied to outlive it would be left pointing at nothing.
    std::initializer_list<int> others;
    const char* johns_answer;
    std::string rows;
    std::string footer;
  };
  // John's vote is counted in the rows. With three votes, one is 100 / 3 = 33 and two are 200 / 3
  // = 66, so the column may add up to 99. The footer changes from "User has" to "Users have" at
  // two votes.
  const Case cases[] = {
      {"one vote", {}, "1\r", row(1, 100, "Red") + row(0, 0, "Green") + row(0, 0, "Blue"),
       "  1    User has voted on this question.   "},
      {"two votes", {1}, "2\r", row(1, 50, "Red") + row(1, 50, "Green") + row(0, 0, "Blue"),
       "  2    Users have voted on this question.   "},
      {"one each", {1, 2}, "3\r", row(1, 33, "Red") + row(1, 33, "Green") + row(1, 33, "Blue"),
       "  3    Users have voted on this question.   "},
      {"two of three", {1, 0, 2}, "1\r",
       row(2, 66, "Red") + row(1, 33, "Green") + row(0, 0, "Blue"),
       "  3    Users have voted on this question.   "},
  };
  for (const Case& c : cases) {
    Booth b;
    Image im = colours(c.others);
    b.store(im);
    // After the answer, the space dismisses the results, the empty line leaves the chooser and Q
    // ends the session from the menu.
    DoorRun r = b.run({"V", "1\r", c.johns_answer, " ", "\r", "Q"});
    EXPECT_EQ(r.exit_code, 10) << c.what;
    // The rule alternates from '-' at column 0 to '-' at column 78, 79 characters in all; the one
    // under the column titles is made of '-' alone.
    const std::string ruled = [] {
      std::string s;
      for (int i = 0; i < 79; ++i) s += i % 2 ? '=' : '-';
      return s + "\n\r";
    }();
    const std::string plain = std::string(79, '-') + "\n\r";
    std::string expected = "\x0CVoting Results:\n\rQuestion: \"Favourite colour?\"\n\r"
                           "Posted by: Ann Author\n\r" +
                           ruled + "Votes    %    Answers\n\r" + plain + c.rows + ruled +
                           c.footer + "  << Hit Any Key To Continue >>";
    EXPECT_EQ(visible(between(r.caller, "\x0CVoting Results:", "Continue >>")),
              visible(expected))
        << c.what;

    Image out = b.stored();
    // A new caller goes to the end of the table, so John's index is the user count less one, here
    // 3. The answer is worked out from a single character, which is enough for the digits 1 to 3
    // used in the cases.
    int john = out.i16(num_users()) - 1;
    int answer = c.johns_answer[0] - '1';
    Image expected_file = im;
    expected_file.add_user("John Smith");
    expected_file.add_vote(john, 0, answer);
    EXPECT_EQ(out.bytes, expected_file.bytes) << c.what;
  }
}

TEST(Poll_Vote, QuestionScreenAndTheChooserAfterTheVote) {
  Booth b;
  b.store(colours());
  DoorRun r = b.run({"V", "1\r", "2\r", " ", "\r", "Q"});
  std::string question = between(r.caller, "Vote on Question:", "to pass: ");
  // The heading is sent before the \x0C that clears the screen, so it belongs to the expected text
  // although the question's screen follows it at once.
  EXPECT_EQ(visible(question),
            visible("Vote on Question:\n\r\n\r\x0C"
                    "Question is \"Favourite colour?\"\n\r"
                    "Posted by : Ann Author\n\r"
                    "Possible answers are: \n\r"
                    " 1 ) Red\n\r"
                    " 2 ) Green\n\r"
                    " 3 ) Blue\n\r"
                    "\n\rSelect answer, [O] for other, or [Enter] to pass: "));
  // After the vote the chooser comes back without the question.
  std::string after = r.caller.substr(r.caller.find("Continue >>"));
  // The literal is split after \x0C because a hex escape takes in every hex digit that follows,
  // and the C of Choose is one.
  EXPECT_NE(after.find("\x0C" "Choose A Question: \n\r    No Questions to choose from.\n\r"
                       "Select topic, or [Enter] to return to main menu: "),
            std::string::npos)
      << visible(after);
}

TEST(Poll_Vote, InputsThatNameNoAnswerPass) {
  // The question has answers 1 to 3. The inputs cover the numbers just outside that range, a
  // larger and a negative one, a letter, a blank and an empty line.
  for (const char* input : {"\r", "0\r", "4\r", "99\r", "-1\r", "x\r", " \r"}) {
    Booth b;
    Image im = colours();
    b.store(im);
    DoorRun r = b.run({"V", "1\r", input, "\r", "Q"});
    EXPECT_EQ(r.exit_code, 10) << visible(input);
    EXPECT_EQ(r.caller.find("Voting Results"), std::string::npos) << visible(input);
    // The chooser is shown again, still offering the question.
    EXPECT_EQ(count(r.caller, "    1.  Favourite colour?\n\r"), 2) << visible(input);
    EXPECT_EQ(b.stored().i16(total_votes(0)), 0) << visible(input);
    // John follows Ann, Bob and Cy in the table, so his flag for the question is at index 3.
    EXPECT_EQ(b.stored().byte(voted(3, 0)), 0) << visible(input);
  }
}

TEST(Poll_Vote, ADigitBeforeOtherCharactersSelectsThatAnswer) {
  Booth b;
  b.store(colours());
  // 2x already fills the two places of the input, and the \r that ends it comes as a key of its
  // own. The number stops at the x, so the vote goes to answer 2, Green, stored at index 1.
  DoorRun r = b.run({"V", "1\r", "2x", "\r", " ", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(b.stored().i16(votes(0, 1)), 1);
}

TEST(Poll_Vote, AnswerInputKeepsToTwoCharacters) {
  Booth b;
  b.store(colours());
  // The third key is neither echoed nor taken: "12" names no answer.
  DoorRun r = b.run({"V", "1\r", "123\r", "\r", "Q"});
  EXPECT_NE(r.caller.find("to pass: 12\n\r"), std::string::npos) << visible(r.caller);
  // Had the input kept one digit, the 1 would have been a vote for Red and the total would be 1.
  EXPECT_EQ(b.stored().i16(total_votes(0)), 0);
}

TEST(Poll_Vote, ChooserListsOnlyQuestionsNotVotedOnWithTheirSlotNumbers) {
  Image im;
  im.add_user("John Smith");
  im.add_question("Ann Author", "First?", {"a"});
  im.add_question("Ann Author", "Second?", {"b"});
  im.add_vote(0, 0, 0);
  Booth b;
  b.store(im);
  // 1 and 3 are turned down, 2 opens the question, the first empty line passes it and the second
  // leaves the chooser.
  DoorRun r = b.run({"V", "1\r", "3\r", "2\r", "\r", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  // The number shown is the slot plus one and not the place in the list: Second? is the sole entry
  // and still has number 2, which is also what has to be typed.
  std::string chooser = "\x0C" "Choose A Question: \n\r    2.  Second?\n\r"
                        "Select topic, or [Enter] to return to main menu: ";
  // Shown first, again after 1 (already voted) and 3 (no such question),
  // and once more after the question was passed.
  EXPECT_EQ(count(r.caller, chooser), 4) << visible(r.caller);
  EXPECT_EQ(r.caller.find("First?"), std::string::npos);
  EXPECT_NE(r.caller.find("Question is \"Second?\""), std::string::npos);
}

TEST(Poll_Vote, AllVotedOnLeavesOnlyTheWayBack) {
  Image im = colours();
  im.add_user("John Smith");
  im.add_vote(3, 0, 0);
  Booth b;
  b.store(im);
  // The 1 names a question John has voted on, so the chooser comes back. 00 leaves it as an empty
  // line would, which is why the text is counted twice and not three times.
  DoorRun r = b.run({"V", "1\r", "00\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(count(r.caller, "    No Questions to choose from.\n\r"), 2);
  // John is already in the table, so not even his entry changes the file.
  EXPECT_EQ(b.stored().bytes, im.bytes);
}

TEST(Poll_Vote, CallerMayVoteOnTheirOwnQuestion) {
  Image im;
  // The author's name is stored with the question without putting him in the user table. John
  // therefore enters as caller 0, the index used in the flag check below.
  im.add_question("John Smith", "Mine?", {"yes", "no"});
  Booth b;
  b.store(im);
  b.run({"V", "1\r", "2\r", " ", "\r", "Q"});
  EXPECT_EQ(b.stored().i16(votes(0, 1)), 1);
  EXPECT_EQ(b.stored().byte(voted(0, 0)), 1);
}

TEST(Poll_Vote, OtherAnswerIsAddedForEveryoneAndVotedFor) {
  Booth b;
  b.store(colours({1}));
  DoorRun r = b.run({"V", "1\r", "o", "\r", "Purple\r", " ", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find("to pass: o\n\r\n\r\n\rWhat is your \"Other\" answer?\n\r  4) Purple\n\r"),
            std::string::npos)
      << visible(r.caller);
  // Red has Ann's vote and Purple John's, so each shows 1 of 2, or 50 percent. The new answer
  // takes the next free place, number 4 on the screen and index 3 in the file.
  EXPECT_NE(r.caller.find(row(1, 50, "Red") + row(0, 0, "Green") + row(0, 0, "Blue") +
                          row(1, 50, "Purple")),
            std::string::npos);
  Image out = b.stored();
  EXPECT_EQ(out.i16(quest_num_ans(0)), 4);
  EXPECT_EQ(out.text(quest_answer(0, 3)), "Purple");
  EXPECT_EQ(out.i16(votes(0, 3)), 1);
  EXPECT_EQ(out.i16(total_votes(0)), 2);
  EXPECT_EQ(out.byte(voted(3, 0)), 1);

  // The next caller finds it among the answers.
  Booth next("Dee", "Dunn");
  // Each booth works in its own directory, so the file John's session left is copied over for Dee
  // to find.
  next.dir.write("BALLOTRY.DAT", out.bytes);
  DoorRun r2 = next.run({"V", "1\r", "\r", "\r", "Q"});
  EXPECT_NE(r2.caller.find(" 3 ) Blue\n\r 4 ) Purple\n\r"), std::string::npos);
}

TEST(Poll_Vote, OtherWithAnEmptyLineRecordsNothing) {
  Booth b;
  Image im = colours();
  b.store(im);
  // The O alone decides, and the 5 after it is ignored. The next empty line is the answer's text,
  // and the one after that leaves the chooser.
  DoorRun r = b.run({"V", "1\r", "O5\r", "\r", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find("What is your \"Other\" answer?"), std::string::npos);
  EXPECT_EQ(r.caller.find("Voting Results"), std::string::npos);
  Image expected = im;
  expected.add_user("John Smith");
  EXPECT_EQ(b.stored().bytes, expected.bytes);
}

TEST(Poll_Vote, OtherOnAFullQuestionGivesTheLimitThenTheChooser) {
  Image im;
  std::initializer_list<std::string> fifteen = {"a1", "a2", "a3",  "a4",  "a5",
                                                "a6", "a7", "a8",  "a9",  "a10",
                                                "a11", "a12", "a13", "a14", "a15"};
  im.add_question("Ann Author", "Many?", fifteen);
  Booth b;
  b.store(im);
  // The space answers the limit message, which comes before any text is asked for. The question is
  // then opened again, and 15 shows that the last answer can still be chosen with two digits.
  DoorRun r = b.run({"V", "1\r", "o\r", " ", "1\r", "15\r", " ", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find("to pass: o\n\r\n\r\n\rThis question already has 15 answers!\n\r"
                          "Press any key to continue...\n\r\x0C" "Choose A Question: "),
            std::string::npos)
      << visible(r.caller);
  Image out = b.stored();
  EXPECT_EQ(out.i16(quest_num_ans(0)), 15);
  EXPECT_EQ(out.i16(votes(0, 14)), 1);
  // A total of 1 shows that the refused Other left no vote behind.
  EXPECT_EQ(out.i16(total_votes(0)), 1);
}

TEST(Poll_Vote, QuestionWithoutAnswersTakesOnlyAnOtherVote) {
  Image im;
  im.add_question("Ann Author", "Suggestions?", {});
  Booth b;
  b.store(im);
  // The first 1 opens the question. The second would be an answer, but there is none to name, so
  // it passes, and the third opens the question again for the Other vote.
  DoorRun r = b.run({"V", "1\r", "1\r", "1\r", "O\r", "Idea\r", " ", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find("Possible answers are: \n\r\n\rSelect answer"), std::string::npos);
  EXPECT_NE(r.caller.find(row(1, 100, "Idea")), std::string::npos);
  Image out = b.stored();
  EXPECT_EQ(out.i16(quest_num_ans(0)), 1);
  EXPECT_EQ(out.i16(total_votes(0)), 1);
}

TEST(Poll_Vote, ColoursOfTheQuestionScreen) {
  Booth b("John", "Smith", true);
  b.store(colours());
  DoorRun r = b.run({"V", "1\r", "\r", "\r", "Q"});
  auto e = [](const char* p) { return std::string("\x1b[") + p + "m"; };
  // Bold stays on until a 0 is sent. The heading of the answers leaves bold green in force, so " 1
  // ) " needs no code before it, while the later numbers need a 1 because the answer text before
  // them was reset to plain green.
  std::string expected = e("37") + "Vote on Question:\n\r" + e("33") + "\n\r\x1b[H\x1b[2J" +
                         e("0;36;40") +
                         "Question is \"" + e("1") + "Favourite colour?" + e("0;36;40") + "\"\n\r" +
                         e("35") + "Posted by : " + e("1") + "Ann Author\n\r" + e("32") +
                         "Possible answers are: \n\r" + " 1 ) " + e("0;32;40") + "Red\n\r" +
                         e("1") + " 2 ) " + e("0;32;40") + "Green\n\r" + e("1") + " 3 ) " +
                         e("0;32;40") + "Blue\n\r" + e("1;34") +
                         "\n\rSelect answer, [O] for other, or [Enter] to pass: " + e("32");
  EXPECT_NE(r.caller.find(expected), std::string::npos) << visible(r.caller);
}

TEST(Poll_Results, OffersOnlyQuestionsVotedOnAndWaitsAfterTheTable) {
  Image im;
  im.add_user("John Smith");
  im.add_user("Ann Author");
  im.add_question("Ann Author", "First?", {"a", "b"});
  im.add_question("Ann Author", "Second?", {"c"});
  im.add_vote(0, 1, 0);
  im.add_vote(1, 1, 0);
  Booth b("John", "Smith", true);
  b.store(im);
  // John has voted on Second? but not on First?, so 1 is turned down and 2 opens the table. The
  // space dismisses it and the empty line leaves the chooser.
  DoorRun r = b.run({"R", "1\r", "2\r", " ", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  // The rows are looked up in the text without colours because row() puts none in; the footer is
  // looked up in the raw output, where its colour change is part of the check.
  std::string c = text_of(r.caller);
  EXPECT_EQ(c.find("First?"), std::string::npos);
  EXPECT_NE(c.find(row(2, 100, "c")), std::string::npos);
  EXPECT_NE(r.caller.find("Users have voted on this question.   \x1b[1;36m<< Hit Any Key To Continue >>"),
            std::string::npos)
      << visible(r.caller);
  EXPECT_EQ(b.stored().bytes, im.bytes);
}

TEST(Poll_Results, NothingVotedOnOffersNothing) {
  Booth b;
  // Ann's vote gives the question a total of 1, yet John is not offered it: what counts is whether
  // the caller has voted, not whether anyone has.
  b.store(colours({1}));
  DoorRun r = b.run({"R", "1\r", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(count(r.caller, "\x0C" "Choose A Question: \n\r    No Questions to choose from.\n\r"), 2);
  EXPECT_EQ(r.caller.find("Voting Results"), std::string::npos);
}

// A damaged file may mark a vote that was never counted.
TEST(Poll_Results, FlagWithoutAnyVoteShowsNoShareInsteadOfFailing) {
  Image im;
  im.add_user("John Smith");
  im.add_question("Ann Author", "Broken?", {"a"});
  // Setting the flag alone leaves the total at 0, where add_vote would have raised it. The
  // question is therefore offered in the results, and its share has to come out as 0 percent
  // without a division by that total.
  im.byte(voted(0, 0), 1);
  Booth b;
  b.store(im);
  DoorRun r = b.run({"R", "1\r", " ", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find(row(0, 0, "a")), std::string::npos) << visible(r.caller);
}

}  // namespace
