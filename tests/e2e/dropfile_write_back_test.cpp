// The real door on drop files as today's boards write them, the caller on a
// socket and the sysop on a console terminal: the board gets its file back
// byte for byte after a session that changed nothing, and with only the
// time lines or the security line changed after the sysop's keys; a file
// the board wrote anew meanwhile is left as the board wrote it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// A door on the board's node directory, its caller at the menu and its
// sysop at a console; data is the door's own directory (its poll file and
// log).
class Visit {
 public:
  Visit(const TempDir& node, const TempDir& data) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
    door_ = std::make_unique<Door>(
        data.path(),
        std::vector<std::string>{"--line=fd:3", "--console=" + console_.slave_path,
                                 node.path().string()},
        std::vector<std::pair<int, int>>{{3, fds[0]}});
    ::close(fds[0]);
    caller_.reset(fds[1]);
    sysop_.reset(::dup(console_.master));
    caller_.send(" ");
    at_menu_ = caller_.read_until("Enter Command");
  }
  [[nodiscard]] bool at_menu() const { return at_menu_; }
  [[nodiscard]] std::string seen() const { return visible(caller_.got()); }
  // The sysop takes a minute, so the write-back has a line to change.
  void minute_less() {
    sysop_.settle();
    sysop_.send(kLessTime);
    sysop_.settle(300);
  }
  void quit() { caller_.send("Q"); }
  int wait_exit() { return door_->wait_exit(); }

 private:
  Pty console_;
  std::unique_ptr<Door> door_;
  Peer caller_, sysop_;
  bool at_menu_ = false;
};

const BoardFile& full_door_sys() {
  static const std::vector<BoardFile> files = board_files::all();
  return files.front();
}

}  // namespace

// The board writes the node's DOOR.SYS anew while the door runs (for the
// node's next caller, say): the door leaves the board's file as the board
// last wrote it, writes nothing through a link, and the log says why.
TEST(DropFileE2E_WriteBack, TheBoardsNewerFileIsLeftAsTheBoardWroteIt) {
  const BoardFile& file = full_door_sys();
  const std::string newer = board_files::with_lines(file.bytes, {{10, "NEXT CALLER"}});
  struct Case {
    const char* what;
    void (*meanwhile)(const TempDir& node, const std::string& newer);
    const char* logged;
  } const cases[] = {
      {"replaced by a rename",
       [](const TempDir& node, const std::string& b) {
         node.write("DOOR.NEW", b);
         std::rename((node.path() / "DOOR.NEW").c_str(), (node.path() / "DOOR.SYS").c_str());
       },
       "a new file has taken its place since the door read it"},
      {"rewritten in place",
       [](const TempDir& node, const std::string& b) { node.write("DOOR.SYS", b); },
       "it was changed since the door read it"},
      {"swapped for a link",
       [](const TempDir& node, const std::string& b) {
         node.write("elsewhere", b);
         ::unlink((node.path() / "DOOR.SYS").c_str());
         ::symlink((node.path() / "elsewhere").c_str(), (node.path() / "DOOR.SYS").c_str());
       },
       "it is a symbolic link, and the door writes through none"},
  };
  for (const Case& c : cases) {
    TempDir node, data;
    node.write("DOOR.SYS", file.bytes);
    Visit visit(node, data);
    ASSERT_TRUE(visit.at_menu()) << c.what << ": " << visit.seen();
    visit.minute_less();
    c.meanwhile(node, newer);
    visit.quit();
    EXPECT_EQ(visit.wait_exit(), 10) << c.what;
    EXPECT_EQ(visible(node.read("DOOR.SYS")), visible(newer)) << c.what;
    std::string log = data.read("stderr.txt");
    EXPECT_NE(log.find((node.path() / "DOOR.SYS").string() + ": not written back: " + c.logged),
              std::string::npos)
        << c.what << ": " << log;
    for (const auto& e : std::filesystem::directory_iterator(node.path()))
      EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << c.what;
  }
}

// Two doors on one node directory, started from one DOOR.SYS and ending
// together: each writes its new file under a name of its own, so neither
// takes the other's; the file ends whole as the first one wrote it back,
// and the second, finding the file no longer the one it read, leaves it.
TEST(DropFileE2E_WriteBack, TwoDoorsOnOneNodeNeverTakeEachOthersFile) {
  const BoardFile& file = full_door_sys();
  const std::string after = board_files::with_lines(file.bytes, file.one_minute_less);
  for (int round = 0; round < 5; ++round) {
    TempDir node, first_data, second_data;
    node.write("DOOR.SYS", file.bytes);
    Visit first(node, first_data), second(node, second_data);
    ASSERT_TRUE(first.at_menu() && second.at_menu()) << first.seen() << second.seen();
    first.minute_less();
    second.minute_less();
    first.quit();
    second.quit();
    EXPECT_EQ(first.wait_exit(), 10) << round;
    EXPECT_EQ(second.wait_exit(), 10) << round;
    EXPECT_EQ(visible(node.read("DOOR.SYS")), visible(after)) << round;
    std::string logs = first_data.read("stderr.txt") + second_data.read("stderr.txt");
    EXPECT_EQ(logs.find("cannot"), std::string::npos) << round << ": " << logs;
    EXPECT_NE(logs.find("not written back: a new file has taken its place since the door read it"),
              std::string::npos)
        << round << ": " << logs;
    for (const auto& e : std::filesystem::directory_iterator(node.path()))
      EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << round;
  }
}
