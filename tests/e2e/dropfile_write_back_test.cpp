// The real door on drop files as today's boards write them, the caller on a
// socket and the sysop on a console terminal: the board gets its file back
// byte for byte after a session that changed nothing, and with only the
// time lines or the security line changed after the sysop's keys.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "tests/doorkit/dropfiles/board_files.h"
#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using board_files::BoardFile;
using line_e2e::Door;
using line_e2e::Peer;
using line_e2e::Pty;
using testing_support::TempDir;
using testing_support::visible;

namespace {

constexpr const char* kLessTime = "\x1b[B";  // down arrow
constexpr const char* kLockOut = "\x1bl";    // Alt-L

struct Session {
  const char* what;
  const char* sysop_key;  // null: the sysop does nothing
  int exit_code;
  board_files::Changes BoardFile::*changes;  // null: nothing differs
};

// Runs the door on file in a fresh directory; the caller passes the opening
// screen, the sysop presses their key (if any), the caller quits. Gives
// the drop file as the door left it, or a note of what went wrong.
std::string run(const BoardFile& file, const Session& s) {
  TempDir dir;
  dir.write(file.name, file.bytes);
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return "no socket pair";
  Pty console;
  Door door(dir.path(), {"--line=fd:3", "--console=" + console.slave_path}, {{3, fds[0]}});
  ::close(fds[0]);
  Peer caller(fds[1]);
  Peer sysop(::dup(console.master));
  caller.send(" ");
  if (!caller.read_until("Enter Command")) return "no menu: " + visible(caller.got());
  if (s.sysop_key != nullptr) {
    sysop.settle();
    sysop.send(s.sysop_key);
    sysop.settle(300);  // the kernel takes the key before the caller's next one
  }
  if (s.exit_code == 10) caller.send("Q");
  int code = door.wait_exit();
  if (code != s.exit_code)
    return "exit code " + std::to_string(code) + ", stderr: " + dir.read("stderr.txt");
  return dir.read(file.name);
}

}  // namespace

TEST(DropFileE2E_WriteBack, BoardFilesComeBackWithOnlyTheSessionsChanges) {
  const Session sessions[] = {
      {"caller looks and leaves", nullptr, 10, nullptr},
      {"sysop takes a minute", kLessTime, 10, &BoardFile::one_minute_less},
      {"sysop locks the caller out", kLockOut, 2, &BoardFile::locked_out},
  };
  for (const BoardFile& file : board_files::all()) {
    for (const Session& s : sessions) {
      std::string expected =
          s.changes == nullptr ? file.bytes : board_files::with_lines(file.bytes, file.*s.changes);
      EXPECT_EQ(visible(run(file, s)), visible(expected)) << file.what << ", " << s.what;
    }
  }
}
