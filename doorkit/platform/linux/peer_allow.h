// The peers a door server takes callers from: addresses with a prefix
// length, IPv4 and IPv6, loopback alone when none are given. A peer is
// judged by the connection's own address, before the door reads or writes
// a byte on it; a line whose peer has no address (a local socket pair, a
// pipe) is taken only when the sysop names it.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace odp {

struct AllowRule {
  bool v6 = false;
  std::array<std::uint8_t, 16> addr{};  // the first 4 bytes for IPv4
  int bits = 0;
};

struct AllowList {
  static constexpr int kMost = 32;
  std::array<AllowRule, kMost> rules{};
  int count = 0;
  // "local" was named: a peer the door cannot see (the other end of a local
  // socket pair or a pipe, as socat's SYSTEM: and EXEC: hand a door) is
  // taken. Such a peer may stand for anyone socat let in.
  bool local = false;
  // Nothing named: loopback alone.
  [[nodiscard]] bool loopback_alone() const { return count == 0 && !local; }
};

// Reads "ADDRESS[/BITS],..." into out, each entry an IPv4 or IPv6 address
// with an optional prefix length, or the word "local"; false when an entry
// is neither, or there are too many.
[[nodiscard]] bool parse_allow_list(const char* text, AllowList& out);

// True when the network address is in the list (loopback when the list
// names nothing). An IPv4 address matches a rule in mapped form
// (::ffff:192.0.2.2) and a mapped peer an IPv4 rule. A local (Unix)
// socket's peer is unseen: taken only when the list names "local".
[[nodiscard]] bool address_allowed(const sockaddr* address, socklen_t len, const AllowList& list);

// True when the address is a loopback one (127.0.0.0/8, ::1, a mapped
// 127.x.y.z).
[[nodiscard]] bool address_is_loopback(const sockaddr* address, socklen_t len);

// The address as text for the log: "127.0.0.1 port 5123", "[::1] port 22",
// "a local socket".
void describe_address(const sockaddr* address, socklen_t len, char* out, std::size_t cap);

}  // namespace odp
