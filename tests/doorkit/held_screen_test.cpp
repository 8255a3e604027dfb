// The local screen's work held back: a session whose screen is caught up
// when read (by a console's frames, or by nothing until the end) leaves the
// very screen (and sends the very bytes) of the same session drawn as it
// goes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"
#include "doorkit/platform/presenter.h"
#include "tests/support/door_run.h"

using odp::fake::World;
using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;
using testing_support::visible;
using namespace std::string_literals;

namespace {

// A console that reads the whole screen at every drawing and at every frame
// (one falls due at every chance), as a terminal's does.
class Watching final : public odp::Presenter {
 public:
  void present(odp::Screen& screen) override { look(screen); }
  void frame(odp::Screen& screen) override { look(screen); }
  void suspend() override {}
  void resume(odp::Screen&) override {}

 private:
  static void look(const odp::Screen& screen) {
    unsigned sum = 0;
    for (int y = 1; y <= odp::Screen::kRows; ++y)
      for (int x = 1; x <= odp::Screen::kCols; ++x) sum += screen.at(x, y).ch;
    (void)sum;
  }
};

// How the local screen is kept: its work held back with no console, held
// back between a console's frames, or done as each run goes out.
enum class Way { no_console, console, drawn_as_it_goes };

struct Case {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;
  std::function<void()> body;  // after od_init; sends the files itself
  std::function<void(World&)> script = {};
  bool avatar = false;
  bool holds = true;  // the work still waits after the last file
};

struct Seen {
  DoorRun run;
  bool held_back = false;  // work waited after a file
};
Seen* g_seen = nullptr;

// Sends a display file and notes whether its screen's work waited.
void sent(const char* name) {
  od_send_file(name);
  if (odp::screen.held_back()) g_seen->held_back = true;
}

Seen run(const Case& c, Way way) {
  World w;
  if (c.script) c.script(w);
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true));
  for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
  Watching console;
  Seen seen;
  g_seen = &seen;
  seen.run = run_session(dir.path(), w, [&] {
    od_init();
    if (c.avatar) od_control.od_avatar = 1;
    // The caller's record asks for no page pauses (a case may turn them on).
    od_control.od_extended_info = 1;
    od_control.user_attribute = 2;
    if (way != Way::no_console) odp::platform.presenter = &console;
    odk::session().display.draw_as_it_goes = way == Way::drawn_as_it_goes;
    c.body();
    odp::flush_all();
    odp::platform.end_process(100);
  });
  return seen;
}

void expect_same_screen(const odp::Screen& a, const odp::Screen& b, const char* what) {
  for (int y = 1; y <= odp::Screen::kRows; ++y)
    for (int x = 1; x <= odp::Screen::kCols; ++x)
      ASSERT_EQ(a.at(x, y), b.at(x, y)) << what << ": cell " << x << "," << y;
  const odp::TextInfo ta = a.gettextinfo(), tb = b.gettextinfo();
  EXPECT_EQ(ta.curx, tb.curx) << what;
  EXPECT_EQ(ta.cury, tb.cury) << what;
  EXPECT_EQ(ta.attribute, tb.attribute) << what;
  EXPECT_EQ(ta.winbottom, tb.winbottom) << what;
}

// Dense colour art with moves, erasing, saves and scrolling, long enough to
// come in several blocks; cut gives sequences that straddle a block's end.
std::string art(std::size_t size, unsigned seed) {
  std::string s;
  unsigned r = seed;
  auto pick = [&](unsigned n) {
    r = r * 1103515245u + 12345u;
    return (r >> 16) % n;
  };
  while (s.size() < size) {
    switch (pick(9)) {
      case 0: s += "\x1b[" + std::to_string(pick(2)) + ";" + std::to_string(30 + pick(8)) + "m"; break;
      case 1: s.append(1 + pick(9), static_cast<char>(0xB0 + pick(4))); break;
      case 2: s += "\x1b[" + std::to_string(1 + pick(30)) + ";" + std::to_string(1 + pick(90)) + "H"; break;
      case 3: s += "\x1b[" + std::to_string(pick(3)) + "K"; break;
      case 4: s += "\x1b[s"s + "moved" + "\x1b[u"; break;
      case 5: s += "\r\n"; break;
      case 6: s += "\x1b[" + std::to_string(pick(5)) + "C\x1b[?25l\x1b" "7ab\x1b" "8"; break;
      case 7: s += "text\b\b\x07 "; break;
      default: s += "\x1b[" + std::to_string(1 + pick(4)) + "L\x1b[2P\x1b[3@"; break;
    }
  }
  return s;
}

std::string avatar_art(std::size_t size) {
  std::string s;
  for (unsigned i = 0; s.size() < size; ++i) {
    s += "\x16\x01"s + static_cast<char>(0x10 + i % 0x70) + "av";
    s += "\x19" + std::string(1, static_cast<char>(0xDB)) + static_cast<char>(12 + i % 40);
    s += "\x16\x08"s + static_cast<char>(12 + i % 12) + static_cast<char>(12 + i % 69) + "x";
    if (i % 7 == 0) s += "\x16\x07";
    if (i % 11 == 0) s += "\x16\x09" "ins\x16\x01\x1f";
    s += "\r\n";
  }
  return s;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"dense art over several blocks", {{"ART.ANS", art(300000, 1)}},
       [] { sent("ART.ANS"); }},
      {"art whose end is a sequence cut short", {{"ART.ANS", art(70000, 2) + "\x1b[1;3"}},
       [] { sent("ART.ANS"); }},
      {"information codes among the art",
       {{"ART.ANS", art(40000, 3) + "\x06" "A is \x06W\r\n" + art(80000, 4) + "\x0b" "C\x06\x0b"}},
       [] { sent("ART.ANS"); }, {}, false, false},
      {"information codes, then art again",
       {{"ART.ANS", art(40000, 3) + "\x06" "A\x0b" "C\x06\r\n" + art(70000, 4)}},
       [] { sent("ART.ANS"); }},
      {"a zero byte", {{"ART.ANS", art(90000, 5) + "cut\0short\r\n"s + art(5000, 6)}},
       [] { sent("ART.ANS"); }},
      {"the end-of-file mark", {{"ART.ANS", art(90000, 5) + "\x1a" "SAUCE00 title"}},
       [] { sent("ART.ANS"); }},
      {"avatar codes", {{"ART.AVT", avatar_art(90000)}}, [] { sent("ART"); }, {}, true},
      {"a file, then the booth's own output",
       {{"ART.ANS", art(100000, 7)}},
       [] {
         sent("ART.ANS");
         od_set_attrib(0x1E);
         od_disp_str("After the art.\r\n");
         od_printf("%s and %d\r\n", "more", 42);
         odk::od_emulate('Z');
       }},
      {"two files, the first left inside a sequence",
       {{"ONE.ANS", art(80000, 8) + "\x1b[2;"}, {"TWO.ANS", art(80000, 9)}},
       [] {
         sent("ONE.ANS");
         sent("TWO.ANS");
       }},
      {"page pauses", {{"ART.ASC", art(20000, 10)}},
       [] {
         od_control.user_attribute = 4;
         od_control.user_screen_length = 10;
         sent("ART.ASC");
       },
       [](World& w) {
         for (int i = 0; i < 200; ++i) w.caller("y");
       }},
      {"chat after a file", {{"ART.ANS", art(100000, 11)}},
       [] {
         sent("ART.ANS");
         (void)od_get_key(TRUE);
       },
       [](World& w) {
         w.local(KEY_ALT_C).local_text("hello there").local(0x011B).caller("x");
       }},
  };
  return all;
}

TEST(HeldScreen, CaughtUpScreenIsTheScreenDrawnAsItWent) {
  for (const Case& c : cases()) {
    Seen held = run(c, Way::no_console);
    Seen framed = run(c, Way::console);
    Seen drawn = run(c, Way::drawn_as_it_goes);
    EXPECT_EQ(held.held_back, c.holds) << c.what;
    EXPECT_FALSE(framed.held_back) << c.what << ": the file's end draws the console";
    EXPECT_FALSE(drawn.held_back) << c.what;
    for (const Seen* s : {&held, &framed}) {
      EXPECT_EQ(s->run.exit_code, 100) << c.what;
      EXPECT_TRUE(s->run.caller == drawn.run.caller)
          << c.what << ": " << s->run.caller.size() << " bytes, " << drawn.run.caller.size()
          << " drawn as they went";
      expect_same_screen(s->run.screen, drawn.run.screen, c.what);
    }
    EXPECT_EQ(drawn.run.exit_code, 100) << c.what;
  }
}

}  // namespace
