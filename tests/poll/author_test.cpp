// Posting questions (A) and removing one's own (D) through whole sessions.
#include <gtest/gtest.h>

#include "tests/poll/booth_session.h"

namespace {

using namespace booth_session;
using namespace poll_image;
using testing_support::visible;

// Serves as an end marker for between() and is counted to see how often the prompt came back. Line
// ends are LF before CR, so the order matters in comparisons.
const std::string kSavePrompt =
    "Do you wish to (S)ave, (E)dit, (D)isplay, or (A)bort this question?\n\r";

TEST(Poll_Author, PostsAQuestionWithItsAnswers) {
  Booth b;
  // Each string is one step of the caller's typing. The lone "\r" is an empty third answer, which
  // ends the list and leads to the save prompt. Leaving with Q gives exit code 10; a session whose
  // steps run out without it ends as a hang-up with code 1.
  DoorRun r = b.run({"A", "Cats or dogs?\r", "Cats\r", "Dogs\r", "\r", "S", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  // The text returned by between() includes both markers, so the expected string starts and ends
  // with them.
  EXPECT_EQ(visible(between(r.caller, "\x0C" "Add a Question:", kSavePrompt)),
            visible("\x0C"
                    "Add a Question:\n\r"
                    "\n\rWhat is your question?\n\r > Cats or dogs?\n\r"
                    "\n\rNow, enter the possible answers to your question:\n\r"
                    "  1) Cats\n\r"
                    "  2) Dogs\n\r"
                    "  3) \n\r" +
                    kSavePrompt));
  // The door adds the caller to an empty record by itself, so the expected image needs John Smith
  // as a user too. Comparing all bytes also catches stray data outside the fields named here.
  Image expected;
  expected.add_user("John Smith");
  expected.add_question("John Smith", "Cats or dogs?", {"Cats", "Dogs"});
  EXPECT_EQ(b.stored().bytes, expected.bytes);
  EXPECT_NE(r.caller.find("You have posted 1 Question, which has received 0 votes."),
            std::string::npos);
}

TEST(Poll_Author, FifteenAnswersEndTheListByThemselves) {
  Booth b;
  // No empty answer follows a15: the S must already reach the save prompt, and would be taken as
  // answer text if a sixteenth were asked for.
  DoorRun r = b.run({"A", "Many?\r", "a1\r", "a2\r", "a3\r", "a4\r", "a5\r", "a6\r", "a7\r",
                     "a8\r", "a9\r", "a10\r", "a11\r", "a12\r", "a13\r", "a14\r", "a15\r", "S",
                     "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find(" 15) a15\n\r" + kSavePrompt), std::string::npos) << visible(r.caller);
  Image out = b.stored();
  EXPECT_EQ(out.i16(num_questions()), 1);
  EXPECT_EQ(out.i16(quest_num_ans(0)), 15);
  // Answers are counted from 0 in the record, so number 15 on the screen is index 14.
  EXPECT_EQ(out.text(quest_answer(0, 14)), "a15");
}

TEST(Poll_Author, EmptyFirstAnswerPostsAQuestionWithoutAnswers) {
  Booth b;
  b.run({"A", "Ideas?\r", "\r", "s", "Q"});
  Image out = b.stored();
  EXPECT_EQ(out.i16(num_questions()), 1);
  EXPECT_EQ(out.i16(quest_num_ans(0)), 0);
  EXPECT_EQ(out.text(quest_text(0)), "Ideas?");
}

TEST(Poll_Author, EmptyQuestionPostsNothing) {
  Booth b;
  DoorRun r = b.run({"A", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.caller.find("Now, enter"), std::string::npos);
  EXPECT_EQ(b.stored().i16(num_questions()), 0);
  // The menu prompt appears once before the A and once more after the empty question, with no save
  // prompt between.
  EXPECT_EQ(count(r.caller, kPrompt), 2);
}

TEST(Poll_Author, TextsKeepToFiftyNineCharacters) {
  Booth b;
  // Typed in pieces the key buffer can hold.
  std::string half(35, 'q');
  // Two halves make 70 characters, of which 59 are kept. The other 11 are dropped and do not run
  // on into the next field, so each "\r" still ends the text it was typed for.
  b.run({"A", half, half, "\r", half, half, "\r", "\r", "S", "Q"});
  Image out = b.stored();
  EXPECT_EQ(out.text(quest_text(0)), std::string(59, 'q'));
  EXPECT_EQ(out.text(quest_answer(0, 0)), std::string(59, 'q'));
}

TEST(Poll_Author, AbortLeavesTheSlotFreeForTheNextQuestion) {
  Booth b;
  DoorRun r = b.run({"A", "First?\r", "x\r", "y\r", "\r", "a", "A", "Second?\r", "z\r", "\r",
                     "S", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  Image out = b.stored();
  EXPECT_EQ(out.i16(num_questions()), 1);
  EXPECT_EQ(out.text(quest_text(0)), "Second?");
  // The aborted draft had two answers and this one has a single answer, so a count left over from
  // the draft would show here.
  EXPECT_EQ(out.i16(quest_num_ans(0)), 1);
  EXPECT_EQ(out.text(quest_answer(0, 0)), "z");
}

TEST(Poll_Author, OtherKeysAtTheSavePromptAskAgain) {
  Booth b;
  DoorRun r = b.run({"A", "Q?\r", "\r", "x", "\r", "S", "Q"});
  // Once on arrival and once more after each of the two keys it does not accept, x and Return.
  EXPECT_EQ(count(r.caller, kSavePrompt), 3);
  EXPECT_EQ(b.stored().i16(num_questions()), 1);
}

TEST(Poll_Author, TwentyQuestionsAreTheLimit) {
  Image im;
  for (int q = 0; q < 20; ++q) im.add_question("Ann Author", "Q" + std::to_string(q), {"a"});
  // The caller is already in the stored image, so logging in adds no user and the final comparison
  // can demand an unchanged record.
  im.add_user("John Smith");
  Booth b;
  b.store(im);
  DoorRun r = b.run({"A", " ", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find("> \x0C" "Sorry, there is a limit of 20 questions.\n\r"
                          "Press any key to continue...\n\r\n\r\x0C"),
            std::string::npos)
      << visible(r.caller);
  EXPECT_EQ(b.stored().bytes, im.bytes);
}

TEST(Poll_Author, DisplayWhilePosting) {
  Booth b;
  DoorRun r = b.run({"A", "Cats or dogs?\r", "Cats\r", "Dogs\r", "\r", "D", " ", "S", "Q"});
  std::string ruled;
  // Even positions get '-' and odd ones '=', so the 79 characters both start and end with '-'.
  for (int i = 0; i < 79; ++i) ruled += i % 2 ? '=' : '-';
  std::string plain(79, '-');
  EXPECT_EQ(visible(between(r.caller, "\x0C" "Display Vote:", "continue...")),
            visible("\x0C"
                    "Display Vote:\n\r"
                    "Question: \"Cats or dogs?\"\n\r"
                    "Posted by: John Smith\n\r" +
                    ruled + "\n\rAns #         Possible answers\n\r" + plain +
                    "\n\r"
                    "  1           Cats\n\r"
                    "  2           Dogs\n\r" +
                    plain + "\n\rPress any key to continue..."));
  EXPECT_NE(r.caller.find("continue..." + kSavePrompt), std::string::npos);
}

TEST(Poll_Author, EditWhilePostingChangesOneLineAtATime) {
  Booth b;
  DoorRun r = b.run({"A", "Cats or dogs?\r", "Cats\r", "Dogs\r", "\r",
                     "E", "3\r", "Hamsters\r",   // answer 2 replaced
                     "E", "1\r", "\r",           // empty: the question stays
                     "E", "0\r",                 // no such line
                     "E", "4\r",                 // beyond the last answer
                     "E", "\r",                  // nothing chosen
                     "S", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(visible(between(r.caller, "\x0C" "Question Editor: ", "to quit: ")),
            visible("\x0C"
                    "Question Editor: \n\r"
                    "1 . Question: \"Cats or dogs?\"\n\r\n\r"
                    "Answers:\n\r"
                    "2 . Cats\n\r"
                    "3 . Dogs\n\r"
                    "\n\rEnter number of line to change or [Return] to quit: "));
  EXPECT_NE(r.caller.find("to quit: 3\n\r\x0C" "Original answer was: \n\rDogs\n\r\n\r"
                          "Enter new answer: \n\rHamsters\n\r" + kSavePrompt),
            std::string::npos)
      << visible(r.caller);
  EXPECT_NE(r.caller.find("to quit: 1\n\r\x0C" "Original question was: \n\rCats or dogs?\n\r\n\r"
                          "Enter new question: \n\r\n\r" + kSavePrompt),
            std::string::npos);
  EXPECT_NE(r.caller.find("to quit: 0\n\r\x0C" + kSavePrompt), std::string::npos);
  EXPECT_NE(r.caller.find("to quit: 4\n\r\x0C" + kSavePrompt), std::string::npos);
  // An empty choice goes straight back to the prompt, without the form feed that follows a number,
  // even an invalid one.
  EXPECT_NE(r.caller.find("to quit: \n\r" + kSavePrompt), std::string::npos);
  Image expected;
  expected.add_user("John Smith");
  expected.add_question("John Smith", "Cats or dogs?", {"Cats", "Hamsters"});
  EXPECT_EQ(b.stored().bytes, expected.bytes);
}

TEST(Poll_Author, HangUpWhileTypingAnswersPostsNothing) {
  Booth b;
  DoorRun r = b.run({"A", "Unfinished?\r", "one\r"});
  EXPECT_EQ(r.exit_code, 1);
  Image out = b.stored();
  EXPECT_EQ(out.i16(num_questions()), 0);
  // The caller is registered independently of the question, so the user is saved although the
  // draft is lost.
  EXPECT_EQ(out.text(user(0)), "John Smith");
}

// Ann (0) and John (1) have two questions each, alternating; Bob (2) only votes.
Image shared_booth() {
  Image im;
  im.add_user("Ann Author");
  im.add_user("John Smith");
  im.add_user("Bob Brown");
  im.add_question("Ann Author", "Ann's one", {"a"});
  im.add_question("John Smith", "John's one", {"b", "c"});
  im.add_question("Ann Author", "Ann's two", {"d"});
  im.add_question("John Smith", "John's two", {"e"});
  // The arguments are user, question and answer, all counted from 0: here Ann votes for "b" on
  // "John's one". Votes are given to both of John's questions and to one of Ann's, so a delete has
  // some to remove and some to move.
  im.add_vote(0, 1, 0);
  im.add_vote(2, 1, 1);
  im.add_vote(2, 3, 0);
  im.add_vote(1, 2, 0);
  return im;
}

TEST(Poll_Delete, OwnQuestionAfterConfirmationTakesItsVotesWithIt) {
  Booth b;
  b.store(shared_booth());
  // The number typed is the question's place in the whole booth, not in the caller's own list,
  // which therefore shows 2 and 4. The x is ignored at the confirmation and the Y then deletes.
  DoorRun r = b.run({"D", "2\r", "x", "Y", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(visible(between(r.caller, "Delete a Question:", "(Y/N)\n\r")),
            visible("Delete a Question:\n\r\x0C"
                    "You have posted the following Questions: \n\r"
                    "2 ) John's one\n\r"
                    "4 ) John's two\n\r"
                    "Enter number of question to delete: 2\n\r"
                    "\n\rDelete : \"John's one\"\n\r"
                    "Are You Sure? (Y/N)\n\r"));
  // The ignored key is not echoed: the menu follows the question at once.
  EXPECT_NE(r.caller.find("(Y/N)\n\r\x0C"), std::string::npos);

  // Later questions move down one place and their votes go with them: Bob's vote on question 3 is
  // now on 2, and John's on 2 is now on 1. Both votes on the deleted question are gone.
  Image expected;
  expected.add_user("Ann Author");
  expected.add_user("John Smith");
  expected.add_user("Bob Brown");
  expected.add_question("Ann Author", "Ann's one", {"a"});
  expected.add_question("Ann Author", "Ann's two", {"d"});
  expected.add_question("John Smith", "John's two", {"e"});
  expected.add_vote(2, 2, 0);
  expected.add_vote(1, 1, 0);
  EXPECT_EQ(b.stored().bytes, expected.bytes);
}

TEST(Poll_Delete, NoKeepsTheQuestion) {
  Booth b;
  Image im = shared_booth();
  b.store(im);
  DoorRun r = b.run({"d", "4\r", "n", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find("Delete : \"John's two\""), std::string::npos);
  EXPECT_EQ(b.stored().bytes, im.bytes);
}

TEST(Poll_Delete, AnotherCallersOrNoQuestionReturnsSilently) {
  // 1 and 3 are Ann's questions; the others name no question at all. As no confirmation is asked,
  // the Y that follows lands at the menu and must change nothing.
  for (const char* number : {"1\r", "3\r", "5\r", "0\r", "\r", "99\r"}) {
    Booth b;
    Image im = shared_booth();
    b.store(im);
    DoorRun r = b.run({"D", number, "Y", "Q"});
    EXPECT_EQ(r.exit_code, 10) << visible(number);
    EXPECT_EQ(r.caller.find("Are You Sure"), std::string::npos) << visible(number);
    EXPECT_EQ(b.stored().bytes, im.bytes) << visible(number);
  }
}

TEST(Poll_Delete, CallerWithoutQuestionsIsToldSo) {
  Booth b;
  // In an empty booth the space only answers the pause after the message.
  DoorRun r = b.run({"D", " ", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(r.caller.find("Delete a Question:\n\r\x0C"
                          "You have posted the following Questions: \n\r"
                          "You haven't posted any questions yet."
                          "\n\r<< Hit Any Key To Continue >>\x0C"),
            std::string::npos)
      << visible(r.caller);
}

// The record's rules, checked on the file as saved.
void expect_consistent(const Image& im, const std::string& what) {
  int questions = im.i16(num_questions());
  int users = im.i16(num_users());
  // These are assertions because the loops below use the count as an index bound. A failure leaves
  // this function only, not the test that called it.
  ASSERT_GE(questions, 0);
  ASSERT_LE(questions, 20);
  for (int q = 0; q < questions; ++q) {
    int answers = im.i16(quest_num_ans(q));
    EXPECT_LE(answers, 15) << what;
    int sum = 0;
    for (int a = 0; a < answers; ++a) sum += im.i16(votes(q, a));
    EXPECT_EQ(im.i16(total_votes(q)), sum) << what << " question " << q;
    // A user has one mark per question voted on, so the marks of all users must add up to the same
    // number as the votes for its answers.
    int marked = 0;
    for (int u = 0; u < users; ++u) marked += im.byte(voted(u, q));
    EXPECT_EQ(marked, sum) << what << " question " << q;
  }
  // Slots beyond the last question must carry no marks, or a question posted there later would
  // start with voters but no votes.
  for (int u = 0; u < users; ++u)
    for (int q = questions; q < 20; ++q) EXPECT_EQ(im.byte(voted(u, q)), 0) << what;
}

// The caller hangs up inside each prompt in turn; whatever the door was
// doing, the record it saves keeps its rules, and nothing half-done is in it.
TEST(Poll_Author, HangUpInsideAnyPromptSavesAConsistentRecord) {
  struct Case {
    const char* what;
    // The list does not own its strings. They live as long as the cases array, so a Case must not
    // be copied out of this test.
    std::initializer_list<std::string> steps;
    // The booth starts with 4 questions: only a completed save makes it 5 and only a confirmed
    // delete makes it 3.
    int questions;
  };
  const Case cases[] = {
      {"at the question text", {"A", "Half a"}, 4},
      {"at an answer", {"A", "New?\r", "one\r", "tw"}, 4},
      {"at the save prompt", {"A", "New?\r", "one\r", "\r"}, 4},
      {"after saving", {"A", "New?\r", "one\r", "\r", "S"}, 5},
      {"editing the draft", {"A", "New?\r", "one\r", "\r", "E", "2\r", "on"}, 4},
      {"at the chooser", {"V", "1"}, 4},
      {"at the answer", {"V", "1\r", "1"}, 4},
      {"at the other answer", {"V", "1\r", "o\r", "Mine"}, 4},
      {"after a vote", {"V", "1\r", "1\r"}, 4},
      {"at the delete number", {"D", "2"}, 4},
      {"at the confirmation", {"D", "2\r"}, 4},
      {"after a delete", {"D", "2\r", "Y"}, 3},
  };
  for (const Case& c : cases) {
    Booth b;
    b.store(shared_booth());
    // The steps contain no Q, so the caller is gone once they are used up, at the prompt named in
    // the case.
    DoorRun r = b.run(c.steps);
    EXPECT_EQ(r.exit_code, 1) << c.what;
    Image out = b.stored();
    EXPECT_EQ(out.i16(num_questions()), c.questions) << c.what;
    expect_consistent(out, c.what);
  }
}

}  // namespace
