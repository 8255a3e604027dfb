// The sysop's console while a display file of many blocks goes out: the
// caller gets the file at the line's speed and the console catches up with
// it at every wait, so at the page prompt and at the file's end the console
// shows the rows the caller's terminal shows.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using line_e2e::Door;
using line_e2e::Peer;
using line_e2e::Pty;
using testing_support::dorinfo;
using testing_support::TempDir;
using testing_support::visible;

namespace {

const std::string kPrompt = "Continue? [Y/n/=]";

// Colour art in rows of 79 cells (no row reaches the edge, where a DOS
// screen and a terminal of today wrap differently), every row its own.
std::string art(int rows) {
  std::string s = "\x1b[2J\x1b[H";
  for (int r = 0; r < rows; ++r) {
    std::string label = "row " + std::to_string(r) + " ";
    s += "\x1b[0;1;3" + std::to_string(r % 8) + "m" + label;
    for (int c = static_cast<int>(label.size()); c < 79; ++c) {
      if (c % 7 == 0) s += "\x1b[3" + std::to_string((r + c) % 8) + ";4" + std::to_string(c % 8) + "m";
      s += static_cast<char>(0xB0 + (r + c) % 4);
    }
    s += "\x1b[0m\r\n";
  }
  return s + "\x1b[1;33mTHE END\x1b[0m\r\n";
}

// What a terminal of rows lines shows after the bytes, read in the
// character set, row by row (pyte).
std::vector<std::string> render(const TempDir& dir, const std::string& bytes, int rows,
                                const char* charset) {
  dir.write("stream.bin", bytes);
  dir.write("render.py",
            "import sys, pyte\n"
            "screen = pyte.Screen(80, int(sys.argv[1]))\n"
            "pyte.Stream(screen).feed(open('stream.bin', 'rb').read().decode(sys.argv[2]))\n"
            "print('\\n'.join(screen.display))\n");
  std::string script = "cd '" + dir.path().string() + "' && /usr/bin/python3 render.py " +
                       std::to_string(rows) + " " + charset + " > rendered.txt 2> render_error.txt";
  if (std::system(script.c_str()) != 0) return {};
  std::vector<std::string> out;
  std::istringstream in(dir.read("rendered.txt"));
  for (std::string row; std::getline(in, row);) out.push_back(row);
  return out;
}

// The console's rows of the caller's 23-row window against the caller's
// own terminal of 23 rows (code page 437): the same characters.
void expect_same_window(const TempDir& dir, const std::string& caller, const std::string& console,
                        const char* when) {
  std::vector<std::string> theirs = render(dir, caller, 23, "cp437");
  std::vector<std::string> ours = render(dir, console, 25, "utf-8");
  ASSERT_EQ(theirs.size(), 23u) << dir.read("render_error.txt");
  ASSERT_EQ(ours.size(), 25u) << dir.read("render_error.txt");
  for (std::size_t y = 0; y < 23; ++y) EXPECT_EQ(ours[y], theirs[y]) << when << ": row " << y + 1;
}

}  // namespace

TEST(ConsoleE2E_Frames, ConsoleShowsWhatTheCallerSeesAtThePromptAndAtTheEnd) {
  if (std::system("/usr/bin/python3 -c 'import pyte' 2>/dev/null") != 0)
    GTEST_SKIP() << "needs python3-pyte (apt-get install python3-pyte) to render both screens";
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Vera", "Watched", 38400));
  // About 400 KB: the file's end lies several blocks after its first page.
  const std::string file = art(2000);
  dir.write("ballotry.ANS", file);
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Pty console;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::ioctl(console.master, TIOCSWINSZ, &size), 0);
  Door door(dir.path(), {"--line=fd:3", "--console=" + console.slave_path}, {{3, fds[0]}});
  ::close(fds[0]);
  Peer caller(fds[1]);
  Peer sysop(::dup(console.master));

  ASSERT_TRUE(caller.read_until(kPrompt)) << visible(caller.got());
  sysop.settle();
  expect_same_window(dir, caller.got(), sysop.got(), "at the first prompt");

  caller.send("=");
  ASSERT_TRUE(caller.read_until("THE END")) << caller.got().size();
  caller.settle();
  sysop.settle();
  expect_same_window(dir, caller.got(), sysop.got(), "at the file's end");

  caller.close();
  EXPECT_EQ(door.wait_exit(), 1);
}

// A caller who takes nothing for a while holds the door up in its writes;
// the console shows what has gone out meanwhile, a frame later, not once the
// caller takes it.
TEST(ConsoleE2E_Frames, ACallerWhoTakesNothingDoesNotHoldUpTheConsole) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Vera", "Watched", 38400));
  dir.write("ballotry.ANS", art(2000));
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  int small = 4096;
  ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  Pty console;
  Door door(dir.path(), {"--line=fd:3", "--console=" + console.slave_path}, {{3, fds[0]}});
  ::close(fds[0]);
  Peer caller(fds[1]);
  Peer sysop(::dup(console.master));
  ASSERT_TRUE(caller.read_until(kPrompt)) << visible(caller.got());
  caller.send("=");
  // The last row the console drew: past the first page, at the lines that
  // went out before the door was held up.
  const auto last_row = [](const std::string& drawn) {
    int last = -1;
    for (std::size_t at = drawn.find("row "); at != std::string::npos; at = drawn.find("row ", at + 1))
      last = std::max(last, std::atoi(drawn.c_str() + at + 4));
    return last;
  };
  for (int i = 0; i < 15 && last_row(sysop.got()) < 100; ++i) sysop.settle(100);
  EXPECT_GE(last_row(sysop.got()), 100) << visible(sysop.got());
  EXPECT_LT(last_row(caller.got()), 100) << "the caller took nothing";
  caller.close();
  EXPECT_EQ(door.wait_exit(), 1);
}
