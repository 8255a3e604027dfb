// The real door on a pseudo-terminal, two callers one after the other in
// the same node: the first posts a question, the second votes on it and
// sees the whole vote go to the answer chosen.
#include <gtest/gtest.h>

#include "tests/poll/door_steps.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

namespace {

using door_steps::Caller;
using door_steps::kMenu;
using testing_support::dorinfo;
using testing_support::SpawnedDoor;
using testing_support::TempDir;


// Runs the door twice over one temporary directory, so the poll file left by the first run is what
// the second one opens. Each step waits for the prompt it expects before typing the next key, and
// a missing prompt ends the test with the door's output. Afterwards the saved file is compared
// byte for byte with an image built from the same events.
TEST(PollE2E_Session, OneCallerPostsAndTheNextVotes) {
  TempDir dir;
  {
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Author", 2400, true));
    SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
    Caller ann(door);
    ann.types(" ");
    ASSERT_TRUE(ann.sees(kMenu)) << door.output();
    ann.types("A");
    ASSERT_TRUE(ann.sees("What is your question?\n\r > ")) << door.output();
    ann.types("Best editor?\r");
    ASSERT_TRUE(ann.sees(" 1) ")) << door.output();
    ann.types("vi\r");
    ASSERT_TRUE(ann.sees(" 2) ")) << door.output();
    ann.types("emacs\r");
    ASSERT_TRUE(ann.sees(" 3) ")) << door.output();
    // An empty line at the third answer prompt ends the list, leaving the question with two
    // answers.
    ann.types("\r");
    ASSERT_TRUE(ann.sees("(A)bort this question?\n\r")) << door.output();
    ann.types("S");
    ASSERT_TRUE(ann.sees("You have posted ")) << door.output();
    ASSERT_TRUE(ann.sees(kMenu)) << door.output();
    ann.types("Q");
    // The first door must have exited before the drop file is rewritten and the second door starts
    // on the same poll file.
    ASSERT_EQ(door.wait_exit(), 10);
  }
  {
    dir.write("DORINFO1.DEF", dorinfo("Bob", "Brown", 2400, false));
    SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
    Caller bob(door);
    bob.types(" ");
    // Bob is already counted on his first visit: Ann and Bob make 2.
    ASSERT_TRUE(bob.sees("2 Users have visited the Voting Booths.\n\r")) << door.output();
    ASSERT_TRUE(bob.sees("You have voted on 0 of 1 Question.\n\r")) << door.output();
    ASSERT_TRUE(bob.sees(kMenu)) << door.output();
    bob.types("V");
    ASSERT_TRUE(bob.sees("    1.  Best editor?\n\r")) << door.output();
    ASSERT_TRUE(bob.sees("return to main menu: ")) << door.output();
    bob.types("1\r");
    ASSERT_TRUE(bob.sees("Posted by : Ann Author\n\r")) << door.output();
    ASSERT_TRUE(bob.sees(" 2 ) emacs\n\r")) << door.output();
    ASSERT_TRUE(bob.sees("to pass: ")) << door.output();
    bob.types("2\r");
    // One vote in all, so emacs has 1 of 1, 100%, and vi 0 of 1, 0%.
    ASSERT_TRUE(bob.sees("  0      0%   vi\n\r  1    100%   emacs\n\r")) << door.output();
    ASSERT_TRUE(bob.sees("  1    User has voted on this question.     << Hit Any Key To Continue >>"))
        << door.output();
    bob.types(" ");
    // The only question now has Bob's vote, so the list offers him nothing more.
    ASSERT_TRUE(bob.sees("    No Questions to choose from.\n\r")) << door.output();
    bob.types("\r");
    ASSERT_TRUE(bob.sees("You have voted on 1 of 1 Question.\n\r")) << door.output();
    ASSERT_TRUE(bob.sees(kMenu)) << door.output();
    // Lower case here, where Ann typed a capital: the menu must take both.
    bob.types("q");
    EXPECT_EQ(door.wait_exit(), 10);
  }

  poll_image::Image expected;
  expected.add_user("Ann Author");
  expected.add_question("Ann Author", "Best editor?", {"vi", "emacs"});
  expected.add_user("Bob Brown");
  // Indexes count from 0: user 1 is Bob, question 0 is Ann's, and answer 1 is emacs, which he
  // chose by typing 2.
  expected.add_vote(1, 0, 1);
  EXPECT_EQ(dir.read("BALLOTRY.DAT"), expected.bytes);
}

}  // namespace
