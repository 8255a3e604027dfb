// The real door with its caller on a pseudo-terminal: every signal that
// would end the process by default ends the session in order instead, as
// SIGTERM does: the line gets its modes back, the polls are saved and the
// drop file is written. The signals a write meets, and one the board handed
// over ignored, leave the session going.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <utime.h>

#include <string>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using line_e2e::DoorOnPty;
using line_e2e::modes_of;
using testing_support::TempDir;
using testing_support::visible;

namespace {

// A DOOR.SYS naming the door's standard input and output as the line, for
// a caller who has 30 minutes.
std::string door_sys() {
  std::string text = "COM0:STDIO\r\n";
  const char* rest[] = {"Y", "Y", "1", "0", "Y", "Y", "Y", "Y", "SIG NAL", "Nowhere",
                        "555", "555", "secret", "30", "3", "01/01/26", "1800", "30", "GR",
                        "23", "Y", "", "", "01/01/99", "9", "Z", "1", "2", "3", "9999"};
  for (const char* line : rest) text += std::string(line) + "\r\n";
  return text;
}

// The door on a pseudo-terminal as the caller's line, its DOOR.SYS written
// before it starts.
struct Session {
  TempDir dir;
  DoorOnPty on;
  Session() : on((write_drop_file(), dir.path()), {}) {}
  void write_drop_file() {
    dir.write("DOOR.SYS", door_sys());
    // Dated long ago, so that a write-back shows, whatever it writes.
    utimbuf old{946684800, 946684800};
    ::utime((dir.path() / "DOOR.SYS").c_str(), &old);
  }
  [[nodiscard]] bool drop_file_written() const {
    struct stat st{};
    return ::stat((dir.path() / "DOOR.SYS").c_str(), &st) == 0 && st.st_mtime > 946684800;
  }
  [[nodiscard]] bool polls_saved() const {
    std::string dat = dir.exists("BALLOTRY.DAT") ? dir.read("BALLOTRY.DAT") : "";
    return dat.size() == 31878u && dat[20602] == 1 &&
           dat.substr(20604, 8) == std::string("Sig Nal\0", 8);
  }
};

}  // namespace

TEST(SignalsE2E_Pty, EveryTerminatingSignalEndsTheSessionInOrder) {
  struct Case {
    const char* name;
    int sig;
  } const cases[] = {
      {"SIGHUP", SIGHUP},         {"SIGTERM", SIGTERM},     {"SIGINT", SIGINT},
      {"SIGQUIT", SIGQUIT},       {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},
      {"SIGALRM", SIGALRM},       {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
      {"SIGXCPU", SIGXCPU},       {"SIGPOLL", SIGPOLL},     {"SIGSTKFLT", SIGSTKFLT},
      {"SIGPWR", SIGPWR},         {"SIGRTMIN", SIGRTMIN},   {"SIGRTMIN+7", SIGRTMIN + 7},
      {"SIGRTMAX", SIGRTMAX},
  };
  for (const Case& c : cases) {
    Session s;
    s.on.peer.send(" ");
    ASSERT_TRUE(s.on.peer.read_until("Enter Command")) << c.name << visible(s.on.peer.got());
    ASSERT_EQ(modes_of(s.on.slave).local & (ECHO | ICANON), 0u) << c.name << ": the line is raw";
    ::kill(s.on.door.pid(), c.sig);
    EXPECT_EQ(s.on.door.wait_exit(), 1) << c.name;
    EXPECT_EQ(modes_of(s.on.slave), s.on.before) << c.name;
    EXPECT_TRUE(s.polls_saved()) << c.name;
    EXPECT_TRUE(s.drop_file_written()) << c.name;
    EXPECT_EQ(s.dir.read("stderr.txt"), "") << c.name;
  }
}

TEST(SignalsE2E_Pty, SignalsAWriteMeetsAndOnesHandedOverIgnoredLeaveTheSessionGoing) {
  struct Case {
    const char* what;
    int sig;
    bool handed_over_ignored;
  } const cases[] = {
      {"SIGPIPE", SIGPIPE, false},
      {"SIGXFSZ", SIGXFSZ, false},
      {"SIGUSR1 that the board ignores", SIGUSR1, true},
      {"SIGRTMIN that the board ignores", SIGRTMIN, true},
  };
  for (const Case& c : cases) {
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    if (c.handed_over_ignored) ::sigaction(c.sig, &ignore, &old);
    Session s;
    if (c.handed_over_ignored) ::sigaction(c.sig, &old, nullptr);
    s.on.peer.send(" ");
    ASSERT_TRUE(s.on.peer.read_until("Enter Command")) << c.what << visible(s.on.peer.got());
    std::size_t seen = s.on.peer.got().size();
    ::kill(s.on.door.pid(), c.sig);
    s.on.peer.settle(200);
    s.on.peer.send(" ");  // the menu again: the door still answers
    EXPECT_TRUE(s.on.peer.read_until("Enter Command", seen)) << c.what;
    s.on.peer.send("Q");
    EXPECT_EQ(s.on.door.wait_exit(), 10) << c.what << visible(s.on.peer.got());
    EXPECT_EQ(modes_of(s.on.slave), s.on.before) << c.what;
  }
}
