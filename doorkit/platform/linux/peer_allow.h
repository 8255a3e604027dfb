// The peers a door server takes callers from: addresses with a prefix
// length, IPv4 and IPv6, loopback alone when none are given. A peer is
// judged by the connection's own address, before the door reads or writes
// a byte on it.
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
  int count = 0;  // 0: loopback alone
};

// Reads "ADDRESS[/BITS],..." into out; false when an entry is not an IPv4
// or IPv6 address with a prefix length in range, or there are too many.
[[nodiscard]] bool parse_allow_list(const char* text, AllowList& out);

// True when the address is in the list (loopback when the list is empty).
// An IPv4 address mapped into IPv6 counts as IPv4; a local (Unix) socket's
// peer is on this machine and counts as loopback.
[[nodiscard]] bool address_allowed(const sockaddr* address, socklen_t len, const AllowList& list);

// True when the address is a loopback one (127.0.0.0/8, ::1, a mapped
// 127.x.y.z, a Unix socket's peer).
[[nodiscard]] bool address_is_loopback(const sockaddr* address, socklen_t len);

// The address as text for the log: "127.0.0.1 port 5123", "[::1] port 22",
// "a local socket".
void describe_address(const sockaddr* address, socklen_t len, char* out, std::size_t cap);

}  // namespace odp
