#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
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

const std::string kBefore = "\n\rPlease wait a moment...\n\r";
const std::string kAfter = "\n\r...Thanks for waiting\n\r\n\r";

// What the session saw, one line each; the shell and the hooks, plain
// functions, write here.
std::string g_notes;

void note(const std::string& line) { g_notes += line + '\n'; }

std::string cwd() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) != nullptr ? buf : "?";
}

odp::fake::World& world() { return *odp::fake::current_world(); }

// A sysop's session in the shell: it sees the screen it was given, types on
// it, moves to another directory, takes longer than the inactivity time, and
// meanwhile the caller types too.
bool busy_shell() {
  world().line.tx += "<shell>";
  const odp::TextInfo t = odp::screen.gettextinfo();
  bool blank = true;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      blank = blank && odp::screen.at(x, y) == odp::Cell{' ', 7};
  note(std::string("shell screen ") + (blank ? "clear" : "not clear") + " window " +
       std::to_string(t.winleft) + "," + std::to_string(t.wintop) + "-" +
       std::to_string(t.winright) + "," + std::to_string(t.winbottom) + " colour " +
       std::to_string(t.attribute));
  odp::screen.cputs("SHELL OUTPUT\r\n");
  if (::chdir("elsewhere") != 0) note("no elsewhere");
  world().line.rx.push_back('r');
  world().clock.ticks += 5000;
  return true;
}

bool no_shell() { return false; }

void before_hook() { world().line.tx += "<cbefore>"; }
void after_hook() {
  world().line.tx += "<cafter>";
  note("after hook in " + cwd());
}

struct Session {
  DoorRun run;
  std::string notes;
  std::string start_dir;
};

// A remote session whose door has written its screen, set its colour and has
// a key in the buffer unread when the sysop presses the shell key.
Session shell_session(bool (*shell)(), void (*setup)() = nullptr) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true));
  std::filesystem::create_directory(dir.path() / "elsewhere");
  g_notes.clear();
  World w;
  Session s;
  s.run = run_session(dir.path(), w, [&] {
    od_init();
    odp::platform.run_shell = shell;
    if (setup) setup();
    od_set_attrib(0x1E);
    od_disp_str("door screen\n\rsecond line");
    odk::add_to_buffer('a');
    world().keyboard.keys.push_back(KEY_ALT_J);
    note("key after shell " + std::to_string(od_get_key(FALSE)));
    (void)od_get_key(FALSE);  // the first pass after the shell
    note("in " + cwd());
    note("minutes " + std::to_string(od_control.caller_timelimit));
  });
  s.notes = g_notes;
  s.start_dir = std::filesystem::canonical(dir.path()).string();
  return s;
}

}  // namespace

TEST(Shell_Texts, SurroundTheShellWithTheHooksOutside) {
  Session s = shell_session(busy_shell, [] {
    od_control.od_cbefore_shell = before_hook;
    od_control.od_cafter_shell = after_hook;
  });
  EXPECT_EQ(s.run.exit_code, 200);
  EXPECT_NE(s.run.caller.find("<cbefore>" + kBefore + "<shell>" + kAfter + "<cafter>"),
            std::string::npos)
      << visible(s.run.caller);
}

TEST(Shell_Texts, NullTextsSendNothing) {
  Session s = shell_session(busy_shell, [] {
    od_control.od_before_shell = nullptr;
    od_control.od_after_shell = nullptr;
  });
  EXPECT_EQ(s.run.exit_code, 200);
  const size_t at = s.run.caller.find("second line<shell>");
  ASSERT_NE(at, std::string::npos) << visible(s.run.caller);
  EXPECT_EQ(s.run.caller.substr(at), "second line<shell>");
}

TEST(Shell_Screen, ClearedForTheShellAndRestoredAfter) {
  Session s = shell_session(busy_shell);
  EXPECT_NE(s.notes.find("shell screen clear window 1,1-80,25 colour 7\n"), std::string::npos)
      << s.notes;
  const DoorRun& r = s.run;
  EXPECT_EQ(r.row(1).substr(0, 12), "door screen ");
  EXPECT_EQ(r.row(2).substr(0, 12), "second line ");
  EXPECT_EQ(r.row(3).substr(0, 24), "Please wait a moment... ");
  EXPECT_EQ(r.row(5).substr(0, 22), "...Thanks for waiting ");
  EXPECT_EQ(r.row(24).substr(0, 35), "Ann Lee of Springfield at 2400 baud");
  EXPECT_EQ(r.row(25).substr(0, 9), "Security:");
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(r.row(y).find("SHELL"), std::string::npos) << y;
  const odp::TextInfo t = r.screen.gettextinfo();
  EXPECT_EQ(t.winbottom, 23);
  EXPECT_EQ(t.winright, 80);
  EXPECT_EQ(t.attribute, 0x1E);
  // Where the closing text left the cursor, written from where the door had it.
  EXPECT_EQ(t.curx, 1);
  EXPECT_EQ(t.cury, 7);
}

TEST(Shell_Keys, TypedBeforeOrDuringTheShellAreThrownAway) {
  Session s = shell_session(busy_shell);
  EXPECT_NE(s.notes.find("key after shell 0\n"), std::string::npos) << s.notes;
  EXPECT_NE(s.run.services.find("purge"), std::string::npos) << s.run.services;
}

TEST(Shell_Directory, IsTheOneBeforeTheShellWhenTheAfterHookRuns) {
  Session s = shell_session(busy_shell, [] { od_control.od_cafter_shell = after_hook; });
  EXPECT_NE(s.notes.find("after hook in " + s.start_dir + "\n"), std::string::npos) << s.notes;
  EXPECT_NE(s.notes.find("\nin " + s.start_dir + "\n"), std::string::npos) << s.notes;
}

// A shell longer than the inactivity time does not end the session: the
// sysop was busy. The whole time in it costs the caller one minute.
TEST(Shell_Time, ALongShellIsNotInactivity) {
  Session s = shell_session(busy_shell);
  EXPECT_EQ(s.run.exit_code, 200);
  EXPECT_EQ(s.run.caller.find("inactivity"), std::string::npos) << visible(s.run.caller);
  EXPECT_NE(s.notes.find("minutes 59\n"), std::string::npos) << s.notes;
}

TEST(Shell_Missing, TheStepsAfterItRunAsUsual) {
  Session s = shell_session(no_shell);
  EXPECT_EQ(s.run.exit_code, 200);
  EXPECT_NE(s.run.caller.find(kBefore + kAfter), std::string::npos) << visible(s.run.caller);
  EXPECT_EQ(s.run.row(1).substr(0, 12), "door screen ");
  EXPECT_NE(s.notes.find("key after shell 0\n"), std::string::npos) << s.notes;
}
