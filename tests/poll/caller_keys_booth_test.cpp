// A caller on a terminal of today writes a question with the cursor keys,
// Del, PgUp, F1 (xterm's and the Linux console's), rxvt's shifted keys and a
// paste, and corrects a typo with Backspace, whether it
// sends 8 or 127: what the booth stores (and shows every caller) is the text
// they meant, none of the keys' sequences and no 127.
#include <gtest/gtest.h>

#include "tests/poll/booth_session.h"

namespace {

using namespace booth_session;
using namespace poll_image;

TEST(Poll_CallerKeys, AQuestionWrittenWithTodaysKeysIsStoredAsTyped) {
  Booth b;
  // The Linux console's F1 at the menu is no command; rxvt's Shift+Delete
  // takes no letter with it.
  DoorRun r = b.run({"\x1b[[A", "A",
                     "\x1b[200~Cats or \x1b[201~do\x1b[3$gs?\x1b[D\x1b[1;5D\x1b[5~\x1bOP\r",
                     "Cats\x1b[A\x1b[3~\x1b[[B\r",
                     "Do\x1b[C\x1bOBg\x1b[2^s\r",
                     "\r", "S", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  Image expected;
  expected.add_user("John Smith");
  expected.add_question("John Smith", "Cats or dogs?", {"Cats", "Dogs"});
  EXPECT_EQ(b.stored().bytes, expected.bytes);
  // The caller saw only what they typed, too.
  for (const char* echo : {" > Cats or dogs?\n\r", "  1) Cats\n\r", "  2) Dogs\n\r"})
    EXPECT_NE(r.caller.find(echo), std::string::npos) << echo;
}

TEST(Poll_CallerKeys, BackspaceErasesInAQuestionAndItsAnswersWhicheverByteItSends) {
  Booth b;
  // DEL (Linux telnet and rlogin, PuTTY, xterm), ^H, and Alt-Backspace
  // (Escape and DEL).
  DoorRun r = b.run({"A", "Favx\x7forite pett?\x7f\x7f\x7f\x7f?\r", "Cax\bts\r",
                     "Dogz\x1b\x7fs\r", "\r", "S", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  Image expected;
  expected.add_user("John Smith");
  expected.add_question("John Smith", "Favorite p?", {"Cats", "Dogs"});
  EXPECT_TRUE(b.stored().bytes == expected.bytes);
  EXPECT_NE(r.caller.find("Favx\b \borite pett?\b \b\b \b\b \b\b \b?\n\r"), std::string::npos)
      << testing_support::visible(r.caller);
}

TEST(Poll_CallerKeys, BackspaceErasesInAnOtherAnswer) {
  Image im;
  im.add_user("Ann Author");
  im.add_question("Ann Author", "Favourite colour?", {"Red", "Green"});
  Booth b;
  b.store(im);
  DoorRun r = b.run({"V", "1\r", "o", "\r", "Purpel\x7f\x7fle\bE\r", " ", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(b.stored().text(quest_answer(0, 2)), "PurplE");
}

}  // namespace
