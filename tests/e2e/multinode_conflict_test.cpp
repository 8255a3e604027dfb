// Two real doors on one BALLOTRY.DAT, each on its own pty and node
// directory, taking turns: what one caller does is there for the other at
// the next command, and a change to a question the other node took away is
// not made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/poll/door_steps.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

namespace {

using door_steps::Caller;
using door_steps::kMenu;
using poll_image::Image;
using testing_support::SpawnedDoor;
using testing_support::TempDir;
using testing_support::visible;
using namespace poll_image;

// Both prompts are matched as literal output of the door, so a change to its wording makes every
// step that waits for them fail.
constexpr const char* kChooser = "Select topic, or [Enter] to return to main menu: ";
constexpr const char* kAnswer = "or [Enter] to pass: ";

// One caller in a door of their own, in node directory nodeN of dir.
class Node {
 public:
  // The node directory and its DORINFO1.DEF are made before the door starts, because the door is
  // given that directory as its argument. Both nodes of a test pass the same dir, which is how
  // they come to share BALLOTRY.DAT, while each door's error output goes to its own nodeN.err.
  Node(const TempDir& dir, int n, const std::string& first, const std::string& last) {
    std::string node = "node" + std::to_string(n);
    std::filesystem::create_directory(dir.path() / node);
    dir.write(node + "/DORINFO1.DEF", testing_support::dorinfo(first, last, 2400, false));
    door_ = std::make_unique<SpawnedDoor>(BALLOTRY_BIN, dir.path(), std::vector<std::string>{node},
                                          (dir.path() / (node + ".err")).string());
    caller_ = std::make_unique<Caller>(*door_);
    // This key is typed ahead of any wait, so a test's first step can go straight to the menu.
    caller_->types(" ");
  }

  // Waits for text, then types keys.
  [[nodiscard]] bool step(const std::string& text, const std::string& keys) {
    // If the text does not come, nothing is typed and the result is false, so keys never land at
    // the wrong prompt.
    if (!caller_->sees(text)) return false;
    caller_->types(keys);
    return true;
  }
  [[nodiscard]] bool sees(const std::string& text) { return caller_->sees(text); }
  [[nodiscard]] const std::string& waited() const { return caller_->waited(); }
  [[nodiscard]] std::string output() const { return visible(door_->output()); }
  // Q is a menu command, so the caller must be back at the main menu first. A menu that never
  // shows gives -1, which cannot be mistaken for the expected exit code of 10.
  [[nodiscard]] int quits() {
    if (!step(kMenu, "Q")) return -1;
    return door_->wait_exit();
  }

 private:
  // caller_ is built on *door_, and members are destroyed in reverse order, so door_ has to stay
  // declared first.
  std::unique_ptr<SpawnedDoor> door_;
  std::unique_ptr<Caller> caller_;
};

TEST(MultiNode_Conflict, VoteOnAQuestionRemovedOnAnotherNodeShowsTheListAgain) {
  TempDir dir;
  Image im;
  im.add_question("Bob Brown", "Gone soon?", {"a", "b"});
  im.add_question("Bob Brown", "Stays?", {"c"});
  dir.write("BALLOTRY.DAT", im.bytes);

  Node ann(dir, 1, "Ann", "Author");
  ASSERT_TRUE(ann.step(kMenu, "V")) << ann.output();
  ASSERT_TRUE(ann.step(kChooser, "1\r")) << ann.output();
  // Ann is left waiting at the answer prompt, which puts question 1 on her screen before Bob
  // deletes it.
  ASSERT_TRUE(ann.sees(kAnswer)) << ann.output();

  Node bob(dir, 2, "Bob", "Brown");
  ASSERT_TRUE(bob.step(kMenu, "D")) << bob.output();
  ASSERT_TRUE(bob.step("number of question to delete: ", "1\r")) << bob.output();
  ASSERT_TRUE(bob.step("(Y/N)\n\r", "Y")) << bob.output();
  // Waiting for Bob's door to exit makes sure his deletion is finished before Ann answers.
  ASSERT_EQ(bob.quits(), 10);

  // Ann answers the question that is gone: no results, the list again,
  // numbered as it now is.
  ASSERT_TRUE(ann.step("", "1\r"));
  ASSERT_TRUE(ann.sees(kChooser)) << ann.output();
  EXPECT_EQ(ann.waited().find("Voting Results"), std::string::npos) << ann.output();
  // The literal is split after \x0C because the C of "Choose" is a hex digit and would be taken
  // into the escape. Matching from the form feed through to the prompt proves that "Stays?",
  // formerly number 2, is now number 1 and the only entry.
  EXPECT_NE(ann.waited().find("\x0C" "Choose A Question: \n\r    1.  Stays?\n\r" + std::string(kChooser)),
            std::string::npos)
      << ann.output();
  ASSERT_TRUE(ann.step("", "\r"));
  ASSERT_EQ(ann.quits(), 10);

  // Built afresh without the removed question and without any vote, so a stray mark from Ann's
  // answer would show as a difference in the bytes.
  Image expected;
  expected.add_question("Bob Brown", "Stays?", {"c"});
  expected.add_user("Ann Author");
  expected.add_user("Bob Brown");
  EXPECT_EQ(dir.read("BALLOTRY.DAT"), expected.bytes);
}

TEST(MultiNode_Conflict, MenuListsAndTalliesShowWhatTheOtherNodeDid) {
  TempDir dir;
  Image im;
  im.add_question("Sam Seed", "Shared?", {"a", "b"});
  dir.write("BALLOTRY.DAT", im.bytes);

  Node ann(dir, 1, "Ann", "Author");
  // The seed holds no users, so the count of 1 is Ann herself, already entered.
  ASSERT_TRUE(ann.sees("1 User has visited the Voting Booths.\n\r")) << ann.output();
  ASSERT_TRUE(ann.sees(kMenu)) << ann.output();

  Node bob(dir, 2, "Bob", "Brown");
  ASSERT_TRUE(bob.step(kMenu, "V")) << bob.output();
  ASSERT_TRUE(bob.step(kChooser, "1\r")) << bob.output();
  ASSERT_TRUE(bob.step(kAnswer, "1\r")) << bob.output();
  ASSERT_TRUE(bob.step("<< Hit Any Key To Continue >>", " ")) << bob.output();
  ASSERT_TRUE(bob.step(kChooser, "\r")) << bob.output();

  // Any key redraws Ann's menu from the file as it now is.
  ASSERT_TRUE(ann.step("", "x"));
  ASSERT_TRUE(ann.sees("2 Users have visited the Voting Booths.\n\r")) << ann.output();
  ASSERT_TRUE(ann.step(kMenu, "V")) << ann.output();
  ASSERT_TRUE(ann.step(kChooser, "1\r")) << ann.output();
  ASSERT_TRUE(ann.step(kAnswer, "2\r")) << ann.output();
  // Bob chose answer 1 and Ann answer 2, so each has 1 of 2 votes, or 50%. Without Bob's vote,
  // Ann's would stand at 100%.
  ASSERT_TRUE(ann.sees("  1     50%   a\n\r  1     50%   b\n\r")) << ann.output();
  ASSERT_TRUE(ann.sees("  2    Users have voted on this question.")) << ann.output();
  ASSERT_TRUE(ann.step("<< Hit Any Key To Continue >>", " ")) << ann.output();
  ASSERT_TRUE(ann.step(kChooser, "\r")) << ann.output();
  ASSERT_EQ(ann.quits(), 10);
  ASSERT_EQ(bob.quits(), 10);

  Image expected = im;
  expected.add_user("Ann Author");
  expected.add_user("Bob Brown");
  // Indexes here count from 0 and users stand in order of arrival: Bob is user 1 and his typed "1"
  // is answer 0, while Ann is user 0 and her typed "2" is answer 1.
  expected.add_vote(1, 0, 0);
  expected.add_vote(0, 0, 1);
  EXPECT_EQ(dir.read("BALLOTRY.DAT"), expected.bytes);
}

TEST(MultiNode_Conflict, QuestionSavedAfterAnotherNodesGoesIntoTheNextFreeSlot) {
  TempDir dir;
  Image im;
  im.add_question("Sam Seed", "First?", {"a"});
  dir.write("BALLOTRY.DAT", im.bytes);

  Node ann(dir, 1, "Ann", "Author");
  ASSERT_TRUE(ann.step(kMenu, "A")) << ann.output();
  ASSERT_TRUE(ann.step(" > ", "Ann's?\r")) << ann.output();
  ASSERT_TRUE(ann.step(" 1) ", "x\r")) << ann.output();
  ASSERT_TRUE(ann.step(" 2) ", "\r")) << ann.output();
  // Ann's question is complete but not yet saved, and stays so while Bob posts his.
  ASSERT_TRUE(ann.sees("(A)bort this question?\n\r")) << ann.output();

  Node bob(dir, 2, "Bob", "Brown");
  ASSERT_TRUE(bob.step(kMenu, "A")) << bob.output();
  ASSERT_TRUE(bob.step(" > ", "Bob's?\r")) << bob.output();
  ASSERT_TRUE(bob.step(" 1) ", "y\r")) << bob.output();
  ASSERT_TRUE(bob.step(" 2) ", "\r")) << bob.output();
  ASSERT_TRUE(bob.step("(A)bort this question?\n\r", "S")) << bob.output();
  ASSERT_EQ(bob.quits(), 10);

  ASSERT_TRUE(ann.step("", "S"));
  ASSERT_TRUE(ann.sees("You have posted 1 Question, which has received 0 votes.")) << ann.output();
  // The three are the seed question, Bob's and Ann's own, so her door has counted the one saved
  // while she was at the prompt.
  ASSERT_TRUE(ann.sees("You have voted on 0 of 3 Questions.")) << ann.output();
  ASSERT_EQ(ann.quits(), 10);

  Image expected = im;
  expected.add_user("Ann Author");
  expected.add_user("Bob Brown");
  // Users stand in order of entry, Ann before Bob, but questions in order of saving: Bob's takes
  // slot 1 and Ann's slot 2, though she began first.
  expected.add_question("Bob Brown", "Bob's?", {"y"});
  expected.add_question("Ann Author", "Ann's?", {"x"});
  EXPECT_EQ(dir.read("BALLOTRY.DAT"), expected.bytes);
}

}  // namespace
