// How the door meets the world on Linux, as the command line chose it:
// where the caller's line is and what it speaks, and where the sysop's
// console is.
#pragma once

#include "doorkit/platform/linux/charset.h"
#include "doorkit/platform/linux/peer_allow.h"

namespace odp {

enum class LineKind {
  stdio,   // standard input and output
  fds,     // inherited descriptors (one for both ways, or a pipe pair)
  device,  // a serial port
  tcp,     // a connection the door makes to a board's port
};

enum class ConsoleKind {
  automatic,  // the door's terminal in a local session, none in a remote one
  none,
  tty,     // the terminal the door runs in
  device,  // another terminal
};

struct LinuxOptions {
  static constexpr int kPathCap = 256;
  LineKind line = LineKind::stdio;
  bool line_given = false;  // the command line named the line
  int line_in = 0;
  int line_out = 1;
  char line_path[kPathCap] = {};
  bool telnet = false;
  // The door opens the telnet negotiation; not on a connection a board
  // hands over after negotiating itself (DOOR32.SYS), unless --telnet asks.
  bool telnet_offers = true;
  ConsoleKind console = ConsoleKind::automatic;
  char console_path[kPathCap] = {};
  Charset charset = Charset::cp437;
  // --charset=auto: the line is set up for UTF-8, and asking the terminal
  // at start-up decides whether it translates.
  bool charset_auto = false;
  // A door server's line: the rlogin handshake names the caller, from a
  // peer in allow; secret_path's first line is the board's secret.
  bool rlogin = false;
  AllowList allow{};
  char rlogin_secret_path[kPathCap] = {};
  int rlogin_timeout_ms = 10000;
  // LineKind::tcp: where the board listens.
  char tcp_host[kPathCap] = {};
  int tcp_port = 0;
  // --log=FILE: the sysop's log; empty when not given.
  char log_path[kPathCap] = {};
};

extern LinuxOptions linux_options;

// The descriptors the caller's line is read from and written to: 0 and 1 on
// standard input and output, those of fd:N or fd:N,M. False for a line the
// door opens itself (a serial port, a connection to a board).
[[nodiscard]] inline bool line_descriptors(const LinuxOptions& o, int& in, int& out) {
  switch (o.line) {
    case LineKind::stdio:
      in = 0, out = 1;
      return true;
    case LineKind::fds:
      in = o.line_in, out = o.line_out;
      return true;
    case LineKind::device:
    case LineKind::tcp:
      break;
  }
  return false;
}

// Makes the line the options name the platform's line, unless the platform
// already has a line of someone else's (a test's).
void apply_line_options();

}  // namespace odp
