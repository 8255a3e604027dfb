// A caller who comes over rlogin, from a board or a door server: the
// connection's peer is judged first, then the handshake is read within a
// time limit, the board's secret checked, and only then does the door
// answer. Every refusal is one line in the sysop's log and not a byte on the
// connection.
#pragma once

#include "doorkit/platform/linux/peer_allow.h"
#include "doorkit/platform/linux/rlogin.h"
#include "doorkit/platform/platform.h"

namespace odp {

struct RloginAsk {
  int in_fd = 0;
  int out_fd = 1;
  const AllowList* allow = nullptr;  // null: loopback alone
  const char* secret_path = nullptr;  // null or empty: no secret asked
  int timeout_ms = 10000;             // for the whole handshake
};

// Takes the caller on the connection: true once the handshake is read and
// answered, with the caller in out; false when refused (logged).
[[nodiscard]] bool rlogin_take(const RloginAsk& ask, LineCaller& out);

// The platform's caller_from_line on the line the options name: none
// without --rlogin.
[[nodiscard]] LineCallerFound caller_from_rlogin(LineCaller& caller);

}  // namespace odp
