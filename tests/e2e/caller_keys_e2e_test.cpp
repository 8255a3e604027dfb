// The real door on a pseudo-terminal, the caller's terminal sending what a
// terminal of today sends for its keys and a paste, one arrow split across
// two writes: the question stored is the text typed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"
#include "tests/support/spawned_door.h"

using testing_support::dorinfo;
using testing_support::SpawnedDoor;
using testing_support::TempDir;
using testing_support::visible;

namespace {

// Ends the answers with an empty one, saves the question and leaves.
void save_and_leave(SpawnedDoor& door) {
  door.send("\r");
  ASSERT_TRUE(door.read_until("(A)bort this question?")) << visible(door.output());
  door.send("S");
  ASSERT_TRUE(door.read_until("Question, which has received")) << visible(door.output());
  door.send("Q");
  EXPECT_EQ(door.wait_exit(), 10) << visible(door.output());
}

}  // namespace

TEST(CallerKeysE2E_Pty, AQuestionTypedWithArrowsFunctionKeysAndAPasteIsStoredAsTyped) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Kay", "Keys", 2400));
  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
  door.send(" ");
  ASSERT_TRUE(door.read_until("Enter Command")) << visible(door.output());
  door.send("A");
  ASSERT_TRUE(door.read_until("What is your question?\n\r > ")) << visible(door.output());
  door.send("Cats\x1b");
  // The rest of the left arrow a moment later, as a slow line delivers it.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  door.send("[D or\x1b[1;5C\x1b[5~ \x1b[200~dogs?\x1b[201~\x1bOP\r");
  ASSERT_TRUE(door.read_until("  1) ")) << visible(door.output());
  door.send("Cats\x1b[A\x1b[3~\r");
  ASSERT_TRUE(door.read_until("  2) ")) << visible(door.output());
  door.send("Dogs\x1b[24;1R\r");  // and a report the terminal sent late
  ASSERT_TRUE(door.read_until("  3) ")) << visible(door.output());
  save_and_leave(door);
  EXPECT_NE(door.output().find("Cats or dogs?\n\r"), std::string::npos) << visible(door.output());

  poll_image::Image stored(dir.read("BALLOTRY.DAT"));
  EXPECT_EQ(stored.text(poll_image::quest_text(0)), "Cats or dogs?");
  EXPECT_EQ(stored.text(poll_image::quest_answer(0, 0)), "Cats");
  EXPECT_EQ(stored.text(poll_image::quest_answer(0, 1)), "Dogs");
}

// A caller on the Linux console, rxvt or xterm corrects typos with the 127
// their Backspace sends; the console's F1 at the menu is no command, and
// rxvt's Shift+Delete takes no letter with it.
TEST(CallerKeysE2E_Pty, BackspaceAsDelAndTheKeysOfOtherTerminalsLeaveTheTextAsMeant) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Kay", "Keys", 2400));
  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
  door.send(" ");
  ASSERT_TRUE(door.read_until("Enter Command")) << visible(door.output());
  const std::size_t menu = door.output().size();
  door.send("\x1b[[A");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(door.output().find("Add a Question", menu), std::string::npos)
      << visible(door.output());
  door.send("A");
  ASSERT_TRUE(door.read_until("What is your question?\n\r > ")) << visible(door.output());
  door.send("Favx\x7forite\x1b[3$ pett\x7f?\r");
  ASSERT_TRUE(door.read_until("  1) ")) << visible(door.output());
  door.send("Cast\x7f\x7fts\r");
  ASSERT_TRUE(door.read_until("  2) ")) << visible(door.output());
  door.send("Dogz\x1b\x7fs\r");  // Alt+Backspace
  ASSERT_TRUE(door.read_until("  3) ")) << visible(door.output());
  save_and_leave(door);

  poll_image::Image stored(dir.read("BALLOTRY.DAT"));
  EXPECT_EQ(stored.text(poll_image::quest_text(0)), "Favorite pet?");
  EXPECT_EQ(stored.text(poll_image::quest_answer(0, 0)), "Cats");
  EXPECT_EQ(stored.text(poll_image::quest_answer(0, 1)), "Dogs");
}
