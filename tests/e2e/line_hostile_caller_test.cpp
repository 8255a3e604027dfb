// Callers who would hold the node: one who never reads what the door sends
// (the socket fills and stays full) and one who sends as fast as the line
// takes it. Neither may keep the door past a stop signal or the caller's
// time limit.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::TempDir;

namespace {

using Clock = std::chrono::steady_clock;

// A node whose caller asked for no page pauses, with minutes left, and an
// opening screen of the given size (0: none).
void make_node(const TempDir& dir, int minutes, std::size_t opening_size) {
  dir.write("DORINFO1.DEF", dorinfo("Holden", "Node", 38400, true, minutes));
  std::string exitinfo(476, '\0');
  exitinfo[241] = 11;
  exitinfo.replace(242, 11, "Holden Node");
  exitinfo[360] = 8 | 2;  // ANSI, screen clearing, no page pauses
  exitinfo[435] = static_cast<char>(minutes);
  dir.write("EXITINFO.BBS", exitinfo);
  if (opening_size == 0) return;
  std::string art;
  const std::string line = "\x1b[1;33m\xdb\xdb\xb1\xb1 ballotry \xb0\xb0\x1b[0m\r\n";
  while (art.size() < opening_size) art += line;
  dir.write("ballotry.ANS", art);
}

struct SocketPair {
  int door = -1, caller = -1;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) door = fds[0], caller = fds[1];
  }
};

// A caller who reads nothing: the door's 4 MB opening screen fills the
// socket at once and the door is left with output that nobody takes.
struct NonReader {
  TempDir dir;
  SocketPair s;
  Door door;
  explicit NonReader(int minutes)
      : door((make_node(dir, minutes, 4 << 20), dir.path()), {"--line=fd:3"}, {{3, s.door}}) {
    ::close(s.door);
  }
  ~NonReader() { ::close(s.caller); }
  // Takes what waits on the socket once, without waiting for more: the door
  // then fills the socket again, and its minute without output starts anew.
  void take_what_waits() const {
    char buf[65536];
    while (::recv(s.caller, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
  }
};

// A caller past the opening screen who then sends keys that are no command
// as fast as the socket takes them, and reads what the door sends.
class Flooder {
 public:
  explicit Flooder(int minutes)
      : door((make_node(dir, minutes, 0), dir.path()), {"--line=fd:3"}, {{3, s.door}}),
        peer(s.caller) {
    ::close(s.door);
  }
  ~Flooder() { stop(); }
  bool start() {
    peer.send(" ");
    if (!peer.read_until("Enter Command")) return false;
    flood = std::thread([this] {
      const std::string junk(65536, 'z');
      char buf[65536];
      while (!done) {
        pollfd p[2] = {{peer.fd(), POLLOUT, 0}, {peer.fd(), POLLIN, 0}};
        if (::poll(p, 2, 100) < 0) break;
        if ((p[1].revents & POLLIN) != 0) {
          ssize_t n = ::read(peer.fd(), buf, sizeof buf);
          if (n <= 0) break;
          tail.append(buf, static_cast<std::size_t>(n));
          if (tail.size() > 8192) tail.erase(0, tail.size() - 4096);
        }
        if ((p[1].revents & POLLHUP) != 0) break;
        if ((p[0].revents & POLLOUT) != 0 &&
            ::send(peer.fd(), junk.data(), junk.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
            errno != EAGAIN)
          break;
        if ((p[0].revents & POLLOUT) != 0) sent += junk.size();
      }
    });
    return true;
  }
  void stop() {
    done = true;
    if (flood.joinable()) flood.join();
  }

  TempDir dir;
  SocketPair s;
  Door door;
  Peer peer;
  std::thread flood;
  std::atomic<bool> done{false};
  std::atomic<std::size_t> sent{0};
  std::string tail;  // the last of what the door sent, once the flood stopped
};

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

TEST(LineE2E_HostileCaller, StopSignalEndsADoorWhoseCallerNeverReads) {
  NonReader caller(60);
  // The door is stuck with its opening screen half sent, not ended.
  ASSERT_EQ(caller.door.wait_exit(500), -1000);
  auto t = Clock::now();
  ::kill(caller.door.pid(), SIGTERM);
  EXPECT_EQ(caller.door.wait_exit(5000), 1);
  EXPECT_LT(seconds_since(t), 2.0);
}

TEST(LineE2E_HostileCaller, StopSignalEndsADoorUnderAFlood) {
  Flooder caller(60);
  ASSERT_TRUE(caller.start()) << caller.peer.got();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ASSERT_EQ(caller.door.wait_exit(0), -1000);
  auto t = Clock::now();
  ::kill(caller.door.pid(), SIGTERM);
  EXPECT_EQ(caller.door.wait_exit(5000), 1);
  EXPECT_LT(seconds_since(t), 2.0);
  caller.stop();
  EXPECT_GT(caller.sent.load(), 1u << 20);  // the flood really ran
  // The orderly end saved the polls.
  EXPECT_EQ(caller.dir.read("BALLOTRY.DAT").size(), 31878u);
}

// The shortest time limit a drop file can give is a minute, so both callers
// take their minute side by side. A caller who takes no output for a minute
// is gone too, and that minute would end at the same moment as the time
// limit, within a tick; so the stuck caller takes one socketful half way,
// which puts the minute without output half a minute past the time limit.
TEST(LineE2E_HostileCaller, TimeLimitEndsANonReaderAndAFlood) {
  auto t = Clock::now();
  NonReader stuck(1);
  Flooder flood(1);
  ASSERT_TRUE(flood.start()) << flood.peer.got();
  std::this_thread::sleep_until(t + std::chrono::seconds(30));
  ASSERT_EQ(stuck.door.wait_exit(0), -1000);
  stuck.take_what_waits();
  int flood_code = flood.door.wait_exit(90000);
  double flood_end = seconds_since(t);
  int stuck_code = stuck.door.wait_exit(30000);
  double stuck_end = seconds_since(t);
  flood.stop();
  EXPECT_EQ(flood_code, 3);
  EXPECT_EQ(stuck_code, 3);
  EXPECT_GT(flood_end, 55.0);
  EXPECT_LT(flood_end, 65.0);
  // The caller who never reads is not sent the farewell for long.
  EXPECT_LT(stuck_end, 70.0);
  EXPECT_NE(flood.tail.find("Sorry, you have used up your time for today"), std::string::npos);
}

TEST(LineE2E_HostileCaller, HangUpEndsADoorWhoseCallerNeverReads) {
  NonReader caller(60);
  ASSERT_EQ(caller.door.wait_exit(500), -1000);
  auto t = Clock::now();
  ::shutdown(caller.s.caller, SHUT_RDWR);
  EXPECT_EQ(caller.door.wait_exit(5000), 1);
  EXPECT_LT(seconds_since(t), 2.0);
}

// A minute long, so kept out of the test run: run it with
// --gtest_also_run_disabled_tests.
TEST(LineE2E_HostileCaller, DISABLED_CallerWhoTakesNothingForAMinuteIsGone) {
  NonReader caller(10);
  auto t = Clock::now();
  EXPECT_EQ(caller.door.wait_exit(90000), 1);
  EXPECT_GT(seconds_since(t), 59.0);
  EXPECT_LT(seconds_since(t), 66.0);
}
