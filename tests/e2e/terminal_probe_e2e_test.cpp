// --charset=auto on a pseudo-terminal: the real door asks the test's
// terminal where a UTF-8 character left the cursor, and the test answers as
// a UTF-8 terminal, a code page 437 terminal, a dumb one, or too late.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/door_run.h"
#include "tests/support/spawned_door.h"

using testing_support::dorinfo;
using testing_support::SpawnedDoor;
using testing_support::TempDir;
using testing_support::visible;

namespace {

const std::string kProbe = "\r\xc3\xa9\x1b[6n";
const std::string kErase = "\r        \r";

// A caller on the board's terminal line whose drop file says no ANSI.
struct Node {
  TempDir dir;
  Node() { dir.write("DORINFO1.DEF", dorinfo("Pat", "Probe", 2400, false)); }
  [[nodiscard]] std::string err() const { return (dir.path() / "stderr.txt").string(); }
};

// Waits for the probe and answers it after delay; then passes the opening
// screen and waits for the menu. The time from the probe to its erasing.
std::chrono::milliseconds answer(SpawnedDoor& door, const std::string& reply,
                                 std::chrono::milliseconds delay = {}) {
  EXPECT_TRUE(door.read_until(kProbe)) << visible(door.output());
  auto asked = std::chrono::steady_clock::now();
  if (!reply.empty()) {
    std::this_thread::sleep_for(delay);
    door.send(reply);
  }
  EXPECT_TRUE(door.read_until(kProbe + kErase)) << visible(door.output());
  auto erased = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(erased - asked);
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits for the menu, then shows it again with a key and waits for that.
// The booth throws away keys typed ahead each time it draws its menu, so a
// key is sent only once a menu is up, never while one may still be drawn.
bool menu_shown_again(SpawnedDoor& door) {
  if (!door.read_until("Enter Command")) return false;
  std::size_t menus = count(door.output(), "Enter Command");
  door.send(" ");
  for (int i = 0; i < 50 && count(door.output(), "Enter Command") == menus; ++i) door.pump(100);
  return count(door.output(), "Enter Command") > menus;
}

std::string after_probe(const SpawnedDoor& door) {
  std::size_t at = door.output().find(kProbe + kErase);
  return at == std::string::npos ? "" : door.output().substr(at + kProbe.size() + kErase.size());
}

}  // namespace

TEST(TerminalProbeE2E_Pty, Utf8TerminalGetsUnicodeAndAnsi) {
  Node node;
  SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {"--charset=auto"}, node.err());
  // Nothing of the booth goes out before the probe.
  auto took = answer(door, "\x1b[24;2R");
  EXPECT_EQ(door.output().find(kProbe), 0u) << visible(door.output());
  EXPECT_LT(took.count(), 400);
  ASSERT_TRUE(menu_shown_again(door)) << visible(door.output());
  std::string menu = after_probe(door);
  EXPECT_NE(menu.find("\u250c\u2500\u2500"), std::string::npos) << visible(menu);  // box frame
  EXPECT_NE(menu.find("\x1b["), std::string::npos);                               // colours
  EXPECT_EQ(menu.find('\xda'), std::string::npos);
  door.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
}

TEST(TerminalProbeE2E_Pty, CodePage437TerminalGetsItsBytesAndAnsi) {
  Node node;
  SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {"--charset=auto"}, node.err());
  answer(door, "\x1b[1;3R");
  ASSERT_TRUE(menu_shown_again(door)) << visible(door.output());
  std::string menu = after_probe(door);
  EXPECT_NE(menu.find('\xda'), std::string::npos) << visible(menu);
  EXPECT_EQ(menu.find("\u250c"), std::string::npos);
  EXPECT_NE(menu.find("\x1b["), std::string::npos);
  door.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
}

TEST(TerminalProbeE2E_Pty, DumbTerminalKeepsTheDropFilesModesAfterHalfASecond) {
  Node node;
  SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {"--charset=auto"}, node.err());
  auto took = answer(door, "");
  EXPECT_GE(took.count(), 350);
  EXPECT_LT(took.count(), 1500);  // half a second, with room for a loaded machine
  ASSERT_TRUE(menu_shown_again(door)) << visible(door.output());
  std::string menu = after_probe(door);
  EXPECT_EQ(menu.find('\x1b'), std::string::npos) << visible(menu);
  EXPECT_EQ(menu.find("\xc3"), std::string::npos);
  door.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
}

TEST(TerminalProbeE2E_Pty, LateAnswerSplitAcrossWritesIsNotTakenAsKeys) {
  Node node;
  SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {"--charset=auto"}, node.err());
  answer(door, "");
  // The answer comes in two pieces after the wait: its R would be the
  // results command and its Escape the key past the opening screen.
  door.send("\x1b[12");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  door.send(";3R");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // With no opening screen the menu is already up; the space shows it again,
  // and nothing of the answer may have shown it in between.
  door.pump(0);
  std::size_t menus = count(door.output(), "Enter Command");
  EXPECT_LE(menus, 1u) << visible(door.output());
  door.send(" ");
  for (int i = 0; i < 50 && count(door.output(), "Enter Command") == menus; ++i) door.pump(100);
  ASSERT_EQ(count(door.output(), "Enter Command"), menus + 1) << visible(door.output());
  door.send("Q");
  EXPECT_EQ(door.wait_exit(), 10) << visible(door.output());
  EXPECT_EQ(door.output().find("Choose A Question"), std::string::npos);
}

TEST(TerminalProbeE2E_Pty, AnsiFoundIsNotWrittenBackIntoTheBoardsDropFile) {
  TempDir dir;
  std::string doorsys = "COM0:STDIO\r\n";
  const char* rest[] = {"Y", "Y", "1", "0", "Y", "Y", "Y", "Y", "PAT STDIO", "Nowhere",
                        "555", "555", "secret", "30", "3", "01/01/26", "1800", "30", "NG",
                        "23", "Y", "", "", "01/01/99", "9", "Z", "1", "2", "3", "9999"};
  for (const char* line : rest) doorsys += std::string(line) + "\r\n";
  dir.write("DOOR.SYS", doorsys);
  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {"--charset=auto"}, (dir.path() / "stderr.txt").string());
  answer(door, "\x1b[24;2R");
  ASSERT_TRUE(menu_shown_again(door)) << visible(door.output());
  EXPECT_NE(after_probe(door).find("\x1b["), std::string::npos);
  door.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  std::string back = dir.read("DOOR.SYS");
  std::size_t line20 = 0;
  for (int i = 0; i < 19; ++i) line20 = back.find('\n', line20) + 1;
  // The board wrote "NG" (no graphics); the ANSI the probe found is the
  // session's own and never reaches the board's file.
  EXPECT_EQ(back.substr(line20, 3), "NG\r") << visible(back);
}

TEST(TerminalProbeE2E_Pty, NoProbeWithoutAutoNorInALocalSessionNorOfAnAvatarCaller) {
  Node node;
  SpawnedDoor plain(BALLOTRY_BIN, node.dir.path(), {}, node.err());
  ASSERT_TRUE(menu_shown_again(plain)) << visible(plain.output());
  EXPECT_EQ(plain.output().find("\x1b[6n"), std::string::npos);
  plain.send("Q");
  EXPECT_EQ(plain.wait_exit(), 10);

  TempDir local;
  local.write("DORINFO1.DEF", dorinfo("Lou", "Local", 0, true));
  SpawnedDoor console(BALLOTRY_BIN, local.path(), {"--charset=auto"},
                      (local.path() / "stderr.txt").string());
  // The sysop's screen draws only what changed, so a menu drawn again shows
  // nothing new there: the keys wait for the first one.
  ASSERT_TRUE(console.read_until("Enter Command")) << visible(console.output());
  EXPECT_EQ(console.output().find("\x1b[6n"), std::string::npos);
  console.send("Q");
  EXPECT_EQ(console.wait_exit(), 10);

  // An AVATAR caller (EXITINFO.BBS on top of the drop file).
  TempDir avatar;
  avatar.write("DORINFO1.DEF", dorinfo("Ava", "Tarr", 2400, true));
  avatar.write("EXITINFO.BBS", testing_support::avatar_exitinfo("Ava Tarr", 60));
  SpawnedDoor avt(BALLOTRY_BIN, avatar.path(), {"--charset=auto"},
                  (avatar.path() / "stderr.txt").string());
  ASSERT_TRUE(menu_shown_again(avt)) << visible(avt.output());
  EXPECT_EQ(avt.output().find("\x1b[6n"), std::string::npos);
  EXPECT_NE(avt.output().find('\xda'), std::string::npos);  // code page 437 untouched
  avt.send("Q");
  EXPECT_EQ(avt.wait_exit(), 10);
}

namespace {

// The CPU time a running process has used so far, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  // utime and stime are the 14th and 15th fields; the 3rd is the first after the name.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stol(field);
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

TEST(TerminalProbeE2E_Pty, KeysTypedAheadPastWhatTheProbeHoldsCostNoCpu) {
  Node node;
  SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {"--charset=auto"}, node.err());
  // More keys than the probe keeps aside are already waiting when it asks:
  // the door must not keep waking for them until its half second is over.
  door.send(std::string(300, ' '));
  ASSERT_TRUE(door.read_until(kProbe + kErase)) << visible(door.output());
  EXPECT_LT(cpu_seconds(door.pid()), 0.3);
  ASSERT_TRUE(door.read_until("Enter Command")) << visible(door.output());
  door.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
}

TEST(TerminalProbeE2E_Pty, WhateverArrivesDuringTheProbeItWaitsWithoutSpinning) {
  struct Case {
    const char* what;
    std::string ahead;   // typed before the door asks
    std::string during;  // typed while it waits for the answer
    std::string after;   // typed once it gave up
  } const cases[] = {
      {"keys typed ahead", "v1 ", "", ""},
      {"a key while it waits", "", "v", ""},
      {"a stray report of another kind", "", "\x1b[?1;2c", ""},
      {"the start of an answer, the rest too late", "", "\x1b[12", ";40R"},
  };
  for (const Case& c : cases) {
    Node node;
    SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {"--charset=auto"}, node.err());
    if (!c.ahead.empty()) door.send(c.ahead);
    ASSERT_TRUE(door.read_until(kProbe)) << c.what << visible(door.output());
    double before = cpu_seconds(door.pid());
    if (!c.during.empty()) door.send(c.during);
    ASSERT_TRUE(door.read_until(kProbe + kErase)) << c.what << visible(door.output());
    // The whole half second waited; a door that spun would have used it all.
    EXPECT_LT(cpu_seconds(door.pid()) - before, 0.15) << c.what;
    door.send(c.after);
    ASSERT_TRUE(door.read_until("Enter Command")) << c.what << visible(door.output());
    door.send("Q");
    EXPECT_EQ(door.wait_exit(), 10) << c.what;
  }
}
