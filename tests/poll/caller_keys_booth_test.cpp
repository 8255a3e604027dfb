// A caller on a terminal of today writes a question with the cursor keys,
// Del, PgUp, F1 and a paste: what the booth stores (and shows every caller)
// is the text they typed, none of the keys' sequences.
#include <gtest/gtest.h>

#include "tests/poll/booth_session.h"

namespace {

using namespace booth_session;
using namespace poll_image;

TEST(Poll_CallerKeys, AQuestionWrittenWithTodaysKeysIsStoredAsTyped) {
  Booth b;
  DoorRun r = b.run({"A",
                     "\x1b[200~Cats or dogs?\x1b[201~\x1b[D\x1b[1;5D\x1b[5~\x1bOP\r",
                     "Cats\x1b[A\x1b[3~\r",
                     "Do\x1b[C\x1bOBgs\r",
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

}  // namespace
