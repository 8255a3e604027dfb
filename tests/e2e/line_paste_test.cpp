// A caller who pastes (or a telnet client in line mode, which sends a whole
// line at once): every prompt of the booth gets the whole pasted line with
// its Enter, however far it runs past the 63 keys the key buffer holds.
#include <gtest/gtest.h>

#include <string>

#include "tests/poll/door_steps.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

namespace {

using door_steps::Caller;
using door_steps::kMenu;
using testing_support::dorinfo;
using testing_support::SpawnedDoor;
using testing_support::TempDir;


// n printable characters that tell their place: "a123456789b123...".
std::string long_text(char first, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i)
    s += i % 10 == 0 ? static_cast<char>(first + i / 10) : static_cast<char>('0' + i % 10);
  return s;
}

TEST(LineE2E_Paste, EveryPromptTakesAPastedLineWhole) {
  TempDir dir;
  // Each prompt keeps 59 characters; the question is pasted longer still.
  const std::string question = long_text('A', 79);
  const std::string first = long_text('a', 59), second = long_text('k', 59);
  const std::string other = long_text('n', 59);
  {
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Author", 2400, true));
    SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
    Caller ann(door);
    ann.types(" ");
    ASSERT_TRUE(ann.sees(kMenu)) << door.output();
    ann.types("A");
    ASSERT_TRUE(ann.sees("What is your question?\n\r > ")) << door.output();
    ann.types(question + "\r");
    ASSERT_TRUE(ann.sees(" 1) ")) << door.output();
    // Both answers, the empty line that ends them and the choice to save,
    // in one paste of 123 bytes.
    ann.types(first + "\r" + second + "\r\rS");
    ASSERT_TRUE(ann.sees("You have posted ")) << door.output();
    ASSERT_TRUE(ann.sees(kMenu)) << door.output();
    ann.types("Q");
    ASSERT_EQ(door.wait_exit(), 10);
  }
  {
    dir.write("DORINFO1.DEF", dorinfo("Bob", "Brown", 2400, false));
    SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
    Caller bob(door);
    bob.types(" ");
    ASSERT_TRUE(bob.sees(kMenu)) << door.output();
    bob.types("V");
    ASSERT_TRUE(bob.sees("return to main menu: ")) << door.output();
    // The question, "Other", and the Other answer: 64 bytes at once.
    bob.types("1\rO\r" + other + "\r");
    ASSERT_TRUE(bob.sees(other + "\n\r")) << door.output();
    ASSERT_TRUE(bob.sees("<< Hit Any Key To Continue >>")) << door.output();
    bob.types(" ");
    ASSERT_TRUE(bob.sees("    No Questions to choose from.\n\r")) << door.output();
    bob.types("\r");
    ASSERT_TRUE(bob.sees(kMenu)) << door.output();
    bob.types("q");
    EXPECT_EQ(door.wait_exit(), 10);
  }

  poll_image::Image expected;
  expected.add_user("Ann Author");
  expected.add_question("Ann Author", question.substr(0, 59), {first, second});
  expected.add_user("Bob Brown");
  expected.add_other(1, 0, other);
  EXPECT_EQ(dir.read("BALLOTRY.DAT"), expected.bytes);
}

}  // namespace
