// od_pick_key and od_pause: waiting for one key of a set, or for any key
// behind the kit's prompt.
#include <gtest/gtest.h>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::TempDir;
using testing_support::visible;

namespace {

// A remote caller types keys while body runs; the caller's bytes from then on.
DoorRun with_keys(const std::string& keys, const std::function<void()>& body) {
  TempDir dir;
  odp::fake::World w;
  w.caller(keys, 5).caller("!", 100);
  return testing_support::remote_session(dir, w, body);
}

}  // namespace

TEST(PickKey, WaitsForOneOfItsKeysAndGivesItAsWritten) {
  struct Case {
    const char* keys;  // the door's set
    const char* typed;
    char picked;
    const char* left;  // in the key buffer afterwards
  };
  const Case cases[] = {
      {"YN", "xy", 'Y', ""},        // a letter in the other case
      {"yn", "N", 'n', ""},
      {"Qq?", "q", 'Q', ""},        // the first that fits
      {"?1", "a1b", '1', "b"},      // other keys are passed over, later ones wait
      {"\x82", "\x82", '\x82', ""},  // an 8-bit key as it is
  };
  for (const Case& c : cases) {
    char picked = 0;
    std::string left;
    DoorRun r = with_keys(c.typed, [&] {
      picked = od_pick_key(c.keys);
      while (!odk::key_buffer_empty()) left += static_cast<char>(odk::get_char());
    });
    EXPECT_EQ(picked, c.picked) << c.keys << " " << c.typed;
    EXPECT_EQ(left, c.left) << c.keys << " " << c.typed;
    EXPECT_EQ(r.caller, "") << "no echo";
  }
}

TEST(PickKey, AnEmptySetReturnsAtOnce) {
  char picked = 'x';
  with_keys("a", [&] { picked = od_pick_key(""); });
  EXPECT_EQ(picked, 0);
}

TEST(Pause, ShowsItsPromptTakesAKeyAndErasesThePrompt) {
  std::string rub;
  for (int i = 0; i < 28; ++i) rub += "\b \b";
  od_int next = 0;
  DoorRun r = with_keys("ab", [&] {
    od_pause();
    next = od_get_key(TRUE);
  });
  EXPECT_EQ(visible(r.caller), visible("Press any key to continue..." + rub));
  EXPECT_EQ(next, 'b');
}
