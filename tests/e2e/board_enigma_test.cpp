// The door as ENiGMA½ runs it: the board writes DOOR.SYS or DORINFOx.DEF
// into a drop-file directory ({dropFileDir}) and starts the door in its data
// directory on a pseudo-terminal that carries standard input, output and
// error alike (io: stdio), or lets the door connect to a port it listens on
// ({srvPort}, io: socket). The test is the board and its caller.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "tests/doorkit/dropfiles/board_files.h"
#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"
#include "tests/support/tcp_call.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::Listener;
using testing_support::TempDir;
using testing_support::visible;

namespace {

// DOOR.SYS as the board writes it for node 3: COM1 at 57600, the caller's
// real name, GR, 52 lines with CR LF.
std::string enigma_door_sys() {
  return board_files::join(
      {"COM1:", "57600", "8", "3", "57600", "Y", "Y", "Y", "Y", "Jane Doe", "Anywhere",
       "123-456-7890", "123-456-7890", "NOPE", "30", "12", "12/25/26", "15360", "256", "GR", "24",
       "N", "1,2,3,4,5,6,7", "1", "01/01/99", "7", "Z", "0", "0", "0", "999999", "10/22/88",
       "X:\\MAIN\\", "X:\\GEN\\", "sysop", "jane", "00:05", "Y", "Y", "Y", "7", "0", "07/07/90",
       "05:00", "05:00", "9999", "0", "0", "0", "None", "0", "0"},
      "\r\n");
}

// DORINFOx.DEF as the board writes it: its own name, the sysop's, COM1 at
// 57600, the caller's first and last name.
std::string enigma_dorinfo() {
  return board_files::join({"Night Owl BBS", "Sam", "Sysop", "COM1", "57600 BAUD,N,8,1", "0",
                            "Jane", "Doe", "Anywhere", "1", "30", "120"},
                           "\r\n");
}

// The board's side of a door on a pseudo-terminal: the door's standard
// input, output and error are all its slave.
struct PtyDoor {
  line_e2e::Pty pty;
  Peer caller;
  std::unique_ptr<Door> door;
  PtyDoor(const TempDir& data, const std::vector<std::string>& args) {
    int slave = ::open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    door = std::make_unique<Door>(data.path(), args,
                                  std::vector<std::pair<int, int>>{{0, slave}, {1, slave}, {2, slave}});
    ::close(slave);
    caller.reset(::dup(pty.master));
  }
};

// Enters the booth from its opening screen and leaves it; the door's exit
// code once the farewell arrived.
int visit(Peer& caller, Door& door, const std::string& farewell) {
  if (!caller.read_until("Enter Command")) return -2000;
  caller.send("Q");
  if (!caller.read_until(farewell)) return -3000;
  return door.wait_exit();
}

}  // namespace

TEST(BoardE2E_Enigma, StdioDoorOnAPseudoTerminalWithUtf8) {
  TempDir data, drop;
  drop.write("DOOR.SYS", enigma_door_sys());
  data.write("ballotry.ASC", "Box \xc4\xc4 here\r\n");
  // args: ['--charset=utf8', '--board=Night Owl BBS', '{dropFileDir}']
  PtyDoor run(data, {"--charset=utf8", "--board=Night Owl BBS", drop.path().string()});
  ASSERT_TRUE(run.door);
  ASSERT_TRUE(run.caller.read_until("Box \xe2\x94\x80\xe2\x94\x80 here"))
      << visible(run.caller.got());
  run.caller.send(" ");
  // The menu clears the screen with the ANSI clear that xterm callers
  // understand, never a form feed, so their screens do not pile up.
  std::size_t mark = run.caller.got().size();
  ASSERT_TRUE(run.caller.read_until("Enter Command", mark)) << visible(run.caller.got());
  EXPECT_NE(run.caller.got().find("\x1b[2J", mark), std::string::npos) << visible(run.caller.got());
  EXPECT_EQ(run.caller.got().find('\f'), std::string::npos);
  EXPECT_EQ(visit(run.caller, *run.door, "Returning you to Night Owl BBS..."), 10)
      << visible(run.caller.got());
  // Nothing for the sysop's log reached the caller.
  EXPECT_EQ(run.caller.got().find("ballotry:"), std::string::npos) << visible(run.caller.got());
}

TEST(BoardE2E_Enigma, DorinfoOfANodePastNine) {
  TempDir data, drop;
  drop.write("DORINFOa.DEF", enigma_dorinfo());
  // args: ['--node={node}', '{dropFileDir}'] for node 11
  PtyDoor run(data, {"--node=11", drop.path().string()});
  ASSERT_TRUE(run.door);
  EXPECT_EQ(visit(run.caller, *run.door, "Returning you to Night Owl Bbs..."), 10)
      << visible(run.caller.got());
  // And without --node, the lone DORINFOx.DEF is the caller's.
  PtyDoor again(data, {drop.path().string()});
  ASSERT_TRUE(again.door);
  EXPECT_EQ(visit(again.caller, *again.door, "Returning you to Night Owl Bbs..."), 10)
      << visible(again.caller.got());
}

TEST(BoardE2E_Enigma, SocketDoorConnectsToTheBoardsPort) {
  TempDir data, drop;
  drop.write("DOOR.SYS", enigma_door_sys());
  Listener board;
  ASSERT_TRUE(board.ok());
  // args: ['--line=tcp:127.0.0.1:{srvPort}', '--board=Night Owl BBS', '{dropFileDir}']
  PtyDoor run(data, {"--line=tcp:127.0.0.1:" + std::to_string(board.port()),
                     "--board=Night Owl BBS", drop.path().string()});
  ASSERT_TRUE(run.door);
  int connection = board.accept_within(5000);
  ASSERT_GE(connection, 0) << "the door did not connect";
  Peer caller(connection);
  EXPECT_EQ(visit(caller, *run.door, "Returning you to Night Owl BBS..."), 10)
      << visible(caller.got());
  // The session went over the connection; the terminal saw none of it.
  run.caller.settle(100);
  EXPECT_EQ(run.caller.got().find("Enter Command"), std::string::npos);
}

TEST(BoardE2E_Enigma, ASocketDoorConnectsOnlyToLoopbackOrAnAllowedHost) {
  TempDir data, drop;
  drop.write("DOOR.SYS", enigma_door_sys());
  Door door(data.path(), {"--line=tcp:192.0.2.1:8999", drop.path().string()}, {});
  EXPECT_EQ(door.wait_exit(), odk::kStartupFailed);
  EXPECT_EQ(data.read("stderr.txt"),
            "ballotry: cannot connect to the board at 192.0.2.1 port 8999: not on loopback nor "
            "in --allow\n");
  EXPECT_EQ(data.read("stdout.txt"), "Critical Error [DoorKit]: Fossil driver not installed.\n\n");
  // A port where no board listens is named with the system's reason.
  int port = 0;
  {
    Listener gone;
    port = gone.port();
  }
  Door refused(data.path(), {"--line=tcp:127.0.0.1:" + std::to_string(port), drop.path().string()},
               {});
  EXPECT_EQ(refused.wait_exit(), odk::kStartupFailed);
  EXPECT_NE(data.read("stderr.txt").find("port " + std::to_string(port) + ": Connection refused"),
            std::string::npos)
      << data.read("stderr.txt");
}
