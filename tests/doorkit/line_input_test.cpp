// The kit's own texts breaking into a line the caller is typing: each starts
// on a line of its own and the text typed so far is shown again under it;
// outside a line input the kit's bytes are as they always were.
#include <gtest/gtest.h>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::TempDir;
using testing_support::visible;

namespace {

// A minute and a little more: the kernel's next minute mark falls inside.
constexpr odp::Ticks kPastAMinute = 1100;
constexpr char kWarning[] = "Warning, only 3 minute(s) remaining today...\n\r\n\r";

// A remote ANSI caller with minutes left runs read; the caller's bytes
// from the first key on, and what read gave back.
struct Typed {
  DoorRun run;
  std::string line;
};
Typed type(odp::fake::World& w, const std::function<std::string()>& read, int minutes = 4) {
  TempDir dir;
  Typed t;
  t.run = testing_support::remote_session(dir, w, [&] { t.line = read(); }, true, minutes);
  return t;
}

std::string input_str() {
  char buf[40] = "";
  od_input_str(buf, 39, 32, 126);
  return buf;
}

std::string edit_line() {
  char buf[40] = "ab";
  od_edit_line(buf, sizeof buf, 32, 126);
  return buf;
}

}  // namespace

TEST(LineInput_KitMessage, StartsOnALineOfItsOwnAndTheTypingIsShownAgainUnderIt) {
  struct Case {
    const char* what;
    std::string (*read)();
    const char* before;  // typed before the minute mark
    const char* after;   // typed after it
    std::string sent;
    const char* line;
  };
  const Case cases[] = {
      {"od_input_str", input_str, "hel", "lo\r",
       std::string("hel\n\r") + kWarning + "hello\n\r", "hello"},
      {"od_input_str with nothing typed yet", input_str, "", "hi\r",
       std::string("\n\r") + kWarning + "hi\n\r", "hi"},
      {"od_edit_line from the door's text", edit_line, "c\b", "d\r",
       std::string("abc\b \b\n\r") + kWarning + "abd\n\r", "abd"},
  };
  for (const Case& c : cases) {
    odp::fake::World w;
    if (c.before[0] != 0) w.caller(c.before, 5);
    w.caller(c.after, kPastAMinute);
    Typed t = type(w, c.read);
    EXPECT_EQ(t.run.exit_code, 10) << c.what;
    EXPECT_EQ(visible(t.run.caller), visible(c.sent)) << c.what;
    EXPECT_EQ(t.line, c.line) << c.what;
  }
}

TEST(LineInput_KitMessage, TheInactivityWarningBreaksInTheSameWay) {
  odp::fake::World w;
  // Five seconds before the 200 seconds of the time-out.
  w.caller("yes", 5).caller("\r", 196 * 18);
  Typed t = type(w, input_str, 60);
  EXPECT_EQ(visible(t.run.caller),
            visible("yes\n\rInactivity timeout in 5 seconds...\n\r\n\ryes\n\r"));
  EXPECT_EQ(t.line, "yes");
}

// The chat is the kit's too: the sysop's greeting already starts a line, so
// nothing is added before it, and the caller's typing comes back after the
// chat's closing text. The chat's own typing is not a line input's (its
// colours follow whoever typed last: the caller, then the sysop).
TEST(LineInput_Chat, TheCallersTypingComesBackAfterTheChat) {
  odp::fake::World w;
  w.caller("hel", 5).local(KEY_ALT_C, 5).local_text("hi", 5).local(KEY_ALT_C, 5).caller("lo\r", 5);
  Typed t = type(w, input_str);
  EXPECT_EQ(visible(t.run.caller),
            visible("hel\x1b[1;31m\n\rSysop breaking in for chat...\n\r\n\r"
                    "\x1b[37m\x1b[31mhi"
                    "\n\rChat mode ended...\n\r\n\rhello\n\r"));
  EXPECT_EQ(t.line, "hello");
}

TEST(LineInput_KitMessage, OutsideALineInputTheMessageIsAsItWas) {
  odp::fake::World w;
  w.caller("x", kPastAMinute);
  Typed t = type(w, [] { return std::string(1, static_cast<char>(od_get_key(TRUE))); });
  EXPECT_EQ(visible(t.run.caller), visible(kWarning));
  EXPECT_EQ(t.line, "x");
}
