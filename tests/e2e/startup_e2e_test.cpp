// The real door's start as a sysop meets it: what each start-up failure
// tells the caller and standard error, the opening screen's key, and the
// descriptors the board hands over (or leaves closed).
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::TempDir;

namespace {

// Compared for equality with the whole of stdout.txt, so both closing newlines count and a single
// extra byte sent to the caller fails the case.
constexpr const char* kMissing =
    "Critical Error [DoorKit]: Door caller information file missing.\n\n";
constexpr const char* kInvalid =
    "Critical Error [DoorKit]: Invalid door caller information file\n\n";
constexpr const char* kNoDriver = "Critical Error [DoorKit]: Fossil driver not installed.\n\n";

// Closes nothing itself: a test closes its copy of door once the child has it, or the socket would
// stay open after the door exits, and hands caller to a Peer. Both stay -1 if the pair cannot be
// made.
struct SocketPair {
  int door = -1, caller = -1;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) door = fds[0], caller = fds[1];
  }
};

// The door run in dir with the descriptors in closed shut, standard output
// and error in stdout.txt and stderr.txt; its exit code.
int run_with_closed(const TempDir& dir, const std::vector<int>& closed,
                    std::vector<std::string> args = {}) {
  // Holds bare pointers into name and args, so both must outlive the exec. args comes by value to
  // give execv writable strings, and the list is built before the fork so that the child only has
  // to make system calls.
  std::vector<char*> argv;
  static char name[] = BALLOTRY_BIN;
  argv.push_back(name);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    // 120 here and 127 after a failed exec are exit codes of the child itself, which tell the two
    // set-up failures apart in a failed expectation.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    ::dup2(::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    // This also shuts the spare descriptors the two opens above returned, and whatever the test
    // process had open, so the door starts with nothing above 2.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // Must come after the redirections: with 0 closed earlier, open would return 0 for stdout.txt
    // and quietly fill the gap the test wants. With 1 listed, stdout.txt is created and then let
    // go, so it stays empty.
    for (int fd : closed) ::close(fd);
    ::setsid();
    ::execv(BALLOTRY_BIN, argv.data());
    ::_exit(127);
  }
  // A door reading its own pipe as keys would run on; it must end at once.
  for (int i = 0; i < 500; ++i) {
    // Polled without blocking, 500 times at 10 ms, so a door that runs on is killed after about
    // five seconds instead of hanging the test.
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WEXITSTATUS(status);
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // Outside the 0 to 255 of a real exit status, so a timeout cannot pass for an exit code.
  return -1000;
}

}  // namespace

TEST(StartupE2E_Errors, EachTellsTheCallerItsTextAndStandardErrorWhatIsWrong) {
  struct Case {
    const char* what;
    // A flat list taken two at a time: {"plain", "x"} writes a file plain holding x.
    std::vector<std::string> files;  // name, bytes, name, bytes...
    std::vector<std::string> args;   // "@" stands for the node's directory
    const char* caller;
    // Only the start of stderr.txt has to match, so a case may stop early, as the node 3 one does
    // after "CHAIN.TXT,".
    std::string log;                 // "@" stands for the node's directory
  };
  const std::string remote = dorinfo("Ann", "Lee", 2400);
  // Already one over the 239 limit by itself, so the case holds however short the scratch
  // directory's path is.
  const std::string long_dir(240, 'd');
  // Cases about the line carry a good drop file, so that the start gets past reading it. The node
  // 3 case has DORINFO1.DEF present and still counts as missing, because --node=3 looks for
  // DORINFO3.DEF.
  const Case cases[] = {
      {"no drop file", {}, {"@"}, kMissing,
       "ballotry: no drop file to read in @ (looked for DORINFO1.DEF, CHAIN.TXT, SFDOORS.DAT, "
       "DOOR.SYS, CALLINFO.BBS, DOOR32.SYS, in any case)\n"},
      {"no drop file, node 3", {"DORINFO1.DEF", remote}, {"--node=3", "@"}, kMissing,
       "ballotry: no drop file to read in @ (looked for DORINFO3.DEF, CHAIN.TXT,"},
      {"no such directory", {}, {"@/node9"}, kMissing,
       "ballotry: cannot read the drop-file directory @/node9: No such file or directory\n"},
      {"a file named as the directory", {"plain", "x"}, {"@/plain"}, kMissing,
       "ballotry: cannot read the drop-file directory @/plain: Not a directory\n"},
      {"directory too long to keep", {}, {"@/" + long_dir}, kMissing,
       "ballotry: the drop-file directory is longer than the 239 characters the door takes"},
      {"drop file cut short", {"DORINFO1.DEF", "BBS\r\nSam\r\n"}, {"@"}, kInvalid,
       "ballotry: the drop file @/DORINFO1.DEF ends before the lines its format needs\n"},
      {"serial device missing", {"DORINFO1.DEF", remote}, {"--line=/dev/ttyNONE", "@"},
       kNoDriver,
       "ballotry: cannot open the caller's line /dev/ttyNONE: No such file or directory\n"},
      {"device not a terminal", {"DORINFO1.DEF", remote}, {"--line=/dev/null", "@"}, kNoDriver,
       "ballotry: cannot open the caller's line /dev/null: not a terminal\n"},
      {"descriptor not handed over", {"DORINFO1.DEF", remote}, {"--line=fd:7", "@"}, kNoDriver,
       "ballotry: no caller's line: descriptor 7 was not open when the door started\n"},
      {"output descriptor not handed over", {"DORINFO1.DEF", remote},
       {"--line=fd:0,9", "@"}, kNoDriver,
       "ballotry: no caller's line: descriptor 9 was not open when the door started\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string node = dir.path().string();
    // Works on a copy, leaving the case as written: "@/node9" becomes the scratch directory's path
    // followed by /node9. Arguments and expected log go through the same step, so their paths
    // agree.
    auto fill = [&](std::string s) {
      for (std::size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + 1))
        s.replace(at, 1, node);
      return s;
    };
    for (std::size_t i = 0; i + 1 < c.files.size(); i += 2) dir.write(c.files[i], c.files[i + 1]);
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(fill(a));
    Door door(dir.path(), args, {});
    EXPECT_EQ(door.wait_exit(), odk::kStartupFailed) << c.what;
    EXPECT_EQ(dir.read("stdout.txt"), c.caller) << c.what;
    std::string log = dir.read("stderr.txt");
    // rfind from position 0 can match only at the very start, which makes this a "begins with"
    // test.
    EXPECT_EQ(log.rfind(fill(c.log), 0), 0u) << c.what << "\n" << log;
    // A failed start must end before any polls are saved.
    EXPECT_FALSE(dir.exists("BALLOTRY.DAT")) << c.what;
  }
}

TEST(StartupE2E_Console, ATerminalThatCannotBeOpenedIsLoggedAndTheSessionGoesOn) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  SocketPair s;
  // The socket is placed on 3 to match --line=fd:3. Only the console is bad, so this fault, unlike
  // a bad line, must not end the start.
  Door door(dir.path(), {"--line=fd:3", "--console=/dev/pts/none"}, {{3, s.door}});
  ::close(s.door);
  Peer caller(s.caller);
  ASSERT_TRUE(caller.read_until("Enter Command")) << caller.got();
  caller.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  // Equality, not a prefix: the fault is logged once and the rest of the session adds nothing.
  EXPECT_EQ(dir.read("stderr.txt"),
            "ballotry: cannot use /dev/pts/none as the console: No such file or directory\n");
}

TEST(StartupE2E_OpeningScreen, TheMenuWaitsForAKeyOnlyAfterAScreenWasShown) {
  for (bool screen : {false, true}) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, false));
    if (screen) dir.write("ballotry.ASC", "Welcome to the booth!\r\n");
    SocketPair s;
    Door door(dir.path(), {"--line=fd:3"}, {{3, s.door}});
    ::close(s.door);
    Peer caller(s.caller);
    if (screen) {
      ASSERT_TRUE(caller.read_until("Welcome to the booth!")) << caller.got();
      // Here the wait is meant to run out. The search begins at 0, so a menu that arrived together
      // with the screen is caught too.
      EXPECT_FALSE(caller.read_until("Enter Command", 0, 300)) << caller.got();
      caller.send(" ");
    }
    // Without a screen no key is typed at all before the menu.
    ASSERT_TRUE(caller.read_until("Enter Command")) << screen << caller.got();
    caller.send("Q");
    EXPECT_EQ(door.wait_exit(), 10) << screen;
  }
}

TEST(StartupE2E_Descriptors, ClosedStandardInputIsNoLineNotTheDoorsOwnPipe) {
  // Output closed too: the door's signal pipe would take 0 and 1 and the
  // door would read its own menu back as keys.
  for (const std::vector<int>& closed : {std::vector<int>{0}, std::vector<int>{0, 1}}) {
    // A fresh directory for each round, so the second cannot pass on files left by the first.
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
    // A door that took its own pipe for the caller would still be running at the time limit and
    // give -1000 here.
    EXPECT_EQ(run_with_closed(dir, closed), odk::kStartupFailed) << closed.size();
    // The text is the same in both rounds: with 0 and 1 both closed, it is standard input that
    // gets reported.
    EXPECT_EQ(dir.read("stderr.txt"),
              "ballotry: no caller's line: descriptor 0 (standard input) was not open when the "
              "door started\n");
    EXPECT_FALSE(dir.exists("BALLOTRY.DAT"));
  }
}

TEST(StartupE2E_Descriptors, ClosedStandardOutputIsNoLine) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  // Descriptor 0 is inherited from the test process and has to be open there, or the message would
  // name standard input instead.
  EXPECT_EQ(run_with_closed(dir, {1}), odk::kStartupFailed);
  EXPECT_EQ(dir.read("stderr.txt"),
            "ballotry: no caller's line: descriptor 1 (standard output) was not open when the "
            "door started\n");
}

TEST(StartupE2E_Descriptors, Door32HandleNotHandedOverMeansStandardInputAndOutput) {
  // Handle 5 is where the door's own drop file lies while it is read (the
  // signal pipe takes 3 and 4); the board handed over nothing there.
  TempDir dir;
  // The second line is the handle, 5.
  dir.write("DOOR32.SYS",
            "1\r\n5\r\n38400\r\nTest BBS 1.0\r\n4\r\nSTDIO SUE\r\nSue\r\n20\r\n30\r\n0\r\n1\r\n");
  SocketPair s;
  // One socket end serves as both input and output, nothing is placed on 5, and no --line is
  // given, so the door has only the drop file and its standard descriptors to go by.
  Door door(dir.path(), {}, {{0, s.door}, {1, s.door}});
  ::close(s.door);
  Peer caller(s.caller);
  ASSERT_TRUE(caller.read_until("Enter Command")) << caller.got();
  caller.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  // Falling back to standard input and output is no fault, so nothing is logged.
  EXPECT_EQ(dir.read("stderr.txt"), "");
}
