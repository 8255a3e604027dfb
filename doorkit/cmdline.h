// What the kit's own options on the door's command line asked for, kept by
// the kit (odk::session().asked.cmd_line) until the session opens. The kit
// takes the node and the sysop's name itself; where the caller's line and the
// sysop's console are, and what the caller's terminal speaks, are for the
// platform the session opens on.
#pragma once

namespace odk {

struct CmdLine {
  static constexpr int path_cap = 256;
  enum class line_kind : char { stdio, fds, device };
  enum class console_kind : char { automatic, none, tty, device };
  enum class charset_kind : char { cp437, utf8, automatic };

  int first_arg = 0;     // the first argument that is not an option (argc when none)
  int door_options = 0;  // the door's own options, put at argv[1] onwards
  bool line_given = false;
  line_kind line = line_kind::stdio;
  int line_in = 0, line_out = 1;   // fd:N or fd:N,M
  char line_path[path_cap] = {};   // a serial device
  bool telnet = false;
  console_kind console = console_kind::automatic;
  char console_path[path_cap] = {};
  charset_kind charset = charset_kind::cp437;
  int node = 0;                 // 1 to 36; 0 when not given
  const char* sysop = nullptr;  // the argument's own text; null when not given
  // A door server's line, a board's socket door and its name.
  bool rlogin = false;                 // --rlogin: the line opens with the rlogin handshake
  const char* allow = nullptr;         // --allow's list as given; null: loopback alone
  const char* rlogin_secret = nullptr; // --rlogin-secret's file; null when none
  int minutes = 0;                     // --minutes: an rlogin caller's time; 0 when not given
  bool tcp = false;                    // --line=tcp:HOST:PORT: the door connects to the board
  char tcp_host[path_cap] = {};
  int tcp_port = 0;
  const char* board = nullptr;         // --board: the board's name; null when not given
  char log_path[path_cap] = {};  // --log=FILE: the sysop's log; empty when not given
};

}  // namespace odk
