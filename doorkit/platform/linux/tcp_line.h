// The caller's line as a connection the door makes: boards that run socket
// doors listen on a port of their own for the door to connect to, and pass
// the caller's bytes through it. The board must be on this machine
// (loopback) or at an address in the allow list.
#pragma once

#include "doorkit/platform/linux/fd_line.h"
#include "doorkit/platform/linux/peer_allow.h"

namespace odp {

class TcpLine final : public FdLine {
 public:
  static constexpr int kHostCap = 256;
  // How long the connection may take to be made.
  static constexpr int kConnectMs = 10000;

  void configure_tcp(const char* host, int port, const AllowList& allow, bool telnet,
                     Charset charset);

  // Connects; false (with why() set) when the host is not allowed, cannot be
  // found or does not answer.
  bool init(int port) override;
  void deinit() override;

  // Why the last init() failed, for the sysop's log.
  [[nodiscard]] const char* why() const { return why_; }

 private:
  int connect_to(const char* host, int port);
  char host_[kHostCap] = {};
  int port_ = 0;
  AllowList allow_{};
  bool tcp_telnet_ = false;
  Charset tcp_charset_ = Charset::cp437;
  int fd_ = -1;
  char why_[160] = {};
};

}  // namespace odp
