#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"
#include "tests/support/door_run.h"

using odp::fake::World;
using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;
using testing_support::visible;

namespace {

constexpr od_uint kEscape = 0x011B;
const std::string kBefore = "\n\rSysop breaking in for chat...\n\r\n\r";
const std::string kAfter = "\n\rChat mode ended...\n\r\n\r";

std::string times(int n, char c) { return std::string(static_cast<size_t>(n), c); }

// The caller types text, in pieces the key buffer can hold.
void caller_types(World& w, const std::string& text) {
  for (size_t i = 0; i < text.size(); i += 32) w.caller(text.substr(i, 32));
}

// A remote ANSI session whose door waits for a key; the sysop's chat key opens
// the chat at once, the script follows, then the door reads its key and runs
// after, if any.
DoorRun run_chat(World& w, const std::function<void()>& after = {}, int minutes = 60) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true, minutes));
  w.script.push_front(odp::fake::Event{0, odp::fake::Event::Kind::local, {}, KEY_ALT_C});
  return run_session(dir.path(), w, [&] {
    // A chat that spins instead of waiting never lets the scripted time pass.
    ::alarm(10);
    od_init();
    (void)od_get_key(TRUE);
    if (after) after();
  });
}

// What the chat showed the caller between its opening and closing texts,
// without the colour codes.
std::string chat_text(const std::string& caller) {
  const size_t begin = caller.find(kBefore);
  const size_t end = caller.find(kAfter, begin);
  if (begin == std::string::npos || end == std::string::npos) return "<no whole chat in> " + caller;
  const std::string s = caller.substr(begin + kBefore.size(), end - begin - kBefore.size());
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 27) {
      while (i < s.size() && s[i] != 'm') ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// Where a line ends in the chat: the typed word is taken off the full line and
// typed again on the next one.
std::string carried(const std::string& word) {
  return times(static_cast<int>(word.size()), '\b') + times(static_cast<int>(word.size()), ' ') +
         "\n\r" + word;
}

}  // namespace

TEST(Chat_Lines, BreakAtWordsAndColumn76) {
  struct Case {
    const char* name;
    std::string typed;
    std::string shown;
  };
  const Case cases[] = {
      // The second line starts at column 3, so "rs" fills it at 76 again.
      {"three letters carried to the next line",
       times(72, 'x') + " abc" + " " + times(69, 'q') + " rs",
       times(72, 'x') + " abc" + carried("abc") + " " + times(69, 'q') + " rs" + carried("rs")},
      {"a word of 76 letters broken without carry", times(76, 'w') + times(76, 'v'),
       times(76, 'w') + "\n\r" + times(76, 'v') + "\n\r"},
      {"a blank as the 76th character", times(75, 'u') + " " + times(76, 't'),
       times(75, 'u') + " \n\r" + times(76, 't') + "\n\r"},
      {"backspace takes a letter off the word",
       times(70, 'x') + " ab\bcdef", times(70, 'x') + " ab\b \bcdef" + carried("acdef")},
      {"the 127 of a terminal's Backspace key does the same",
       times(70, 'x') + " ab\x7f" "cdef", times(70, 'x') + " ab\b \bcdef" + carried("acdef")},
      {"backspace at the line's start stays at column 0", "a\b\b" + times(75, 'p') + " ",
       "a\b \b\b \b" + times(75, 'p') + " \n\r"},
      {"return starts a new line", "hello\r" + times(75, 'u') + " ",
       "hello\n\r" + times(75, 'u') + " \n\r"},
      {"the caller's Escape and other codes are ignored", "no\x1b\x01\xc8 end", "no end"},
  };
  for (const Case& c : cases) {
    World w;
    caller_types(w, c.typed);
    w.local(KEY_ALT_C).caller("z");
    DoorRun r = run_chat(w);
    EXPECT_EQ(r.exit_code, 200) << c.name;
    EXPECT_EQ(visible(chat_text(r.caller)), visible(c.shown)) << c.name;
  }
}

// The door's own key read gets the key typed after the chat, and nothing of
// the chat is echoed after its closing text.
TEST(Chat_End, OnTheSysopsChatKeyOrEscape) {
  for (od_uint key : {KEY_ALT_C, kEscape}) {
    World w;
    w.caller("hi").local(key).caller("zz");
    DoorRun r = run_chat(w);
    EXPECT_EQ(r.exit_code, 200) << key;
    EXPECT_EQ(visible(chat_text(r.caller)), "hi") << key;
    const size_t end = r.caller.find(kAfter);
    ASSERT_NE(end, std::string::npos) << key;
    EXPECT_EQ(r.caller.find('z', end), std::string::npos) << key;
  }
}

TEST(Chat_Colour, FollowsTheSideThatTyped) {
  World w;
  w.local_text("S").caller("c").local_text("s").caller("C").local(KEY_ALT_C).caller("z");
  DoorRun r = run_chat(w);
  ASSERT_EQ(r.exit_code, 200);
  int found = 0;
  for (int y = 1; y <= 23; ++y) {
    const size_t x = r.row(y).find("ScsC");
    if (x == std::string::npos) continue;
    ++found;
    const int col = static_cast<int>(x) + 1;
    EXPECT_EQ(r.screen.at(col, y).attr, 0x0C);
    EXPECT_EQ(r.screen.at(col + 1, y).attr, 0x0F);
    EXPECT_EQ(r.screen.at(col + 2, y).attr, 0x0C);
    EXPECT_EQ(r.screen.at(col + 3, y).attr, 0x0F);
  }
  EXPECT_EQ(found, 1);
}

TEST(Chat_Time, MinutesStandStillHoweverLongTheChat) {
  World w;
  // About 14 minutes of chat, with a key every 3000 ticks to stay awake.
  for (int i = 0; i < 5; ++i) w.caller("a", 3000);
  w.local(KEY_ALT_C).caller("z");
  int minutes = -1;
  DoorRun r = run_chat(w, [&] { minutes = od_control.caller_timelimit; }, 5);
  EXPECT_EQ(r.exit_code, 200);
  EXPECT_EQ(minutes, 5);
  EXPECT_GT(r.ticks, 15000);
  EXPECT_EQ(r.caller.find("minute(s) remaining"), std::string::npos) << visible(r.caller);
}

TEST(Chat_Time, InactivityStillEndsTheSession) {
  World w;
  w.caller("too late", 20000);
  DoorRun r = run_chat(w);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_NE(r.caller.find("User sleeping at keyboard, inactivity timeout...\n\r\n\r"),
            std::string::npos);
  EXPECT_EQ(r.caller.find(kAfter), std::string::npos);
  EXPECT_LT(r.ticks - 1000, 3700);
}
