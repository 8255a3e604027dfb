/*
 * Decides whether a connection's peer may be taken, by comparing its socket address with rules
 * read from text. Both sides are brought to one form, an AllowRule holding address bytes in
 * network order, so that one prefix comparison serves IPv4 and IPv6. The text is parsed into a
 * list first; the list is then passed in with each address to be judged. Nothing is kept between
 * calls.
 */
#include "doorkit/platform/linux/peer_allow.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace odp {

namespace {

// The address in the form rules hold it, an IPv4 one mapped into IPv6 taken
// as IPv4; false for families without an address (a Unix socket).
bool rule_form(const sockaddr* address, socklen_t len, AllowRule& out) {
  if (address->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    out.v6 = false;
    std::memcpy(out.addr.data(), &in->sin_addr, 4);
    return true;
  }
  if (address->sa_family == AF_INET6 && len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    const std::uint8_t* b = in6->sin6_addr.s6_addr;
    static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(b, kMapped, sizeof kMapped) == 0) {
      out.v6 = false;
      std::memcpy(out.addr.data(), b + 12, 4);
    } else {
      out.v6 = true;
      std::memcpy(out.addr.data(), b, 16);
    }
    return true;
  }
  return false;
}

// An IPv4 peer in the form of a rule written as IPv6: mapped, ::ffff:a.b.c.d.
AllowRule mapped(const AllowRule& v4) {
  AllowRule out;
  out.v6 = true;
  out.addr[10] = out.addr[11] = 0xFF;
  std::memcpy(out.addr.data() + 12, v4.addr.data(), 4);
  return out;
}

bool matches(const AllowRule& rule, const AllowRule& given) {
  const AllowRule peer = rule.v6 && !given.v6 ? mapped(given) : given;
  if (rule.v6 != peer.v6) return false;
  int whole = rule.bits / 8, rest = rule.bits % 8;
  if (std::memcmp(rule.addr.data(), peer.addr.data(), static_cast<std::size_t>(whole)) != 0)
    return false;
  // Must come before the bytes are indexed: a /128 rule has whole 16, one past the end of the
  // array.
  if (rest == 0) return true;
  auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
  return (rule.addr[static_cast<std::size_t>(whole)] & mask) ==
         (peer.addr[static_cast<std::size_t>(whole)] & mask);
}

bool loopback(const AllowRule& peer) {
  if (!peer.v6) return peer.addr[0] == 127;
  static constexpr std::uint8_t kOne[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::memcmp(peer.addr.data(), kOne, 16) == 0;
}

bool parse_entry(const char* text, std::size_t n, AllowRule& out) {
  char entry[64];
  // Leaves room for the terminating zero that strchr and inet_pton need, since the entry in the
  // list may end at a comma.
  if (n == 0 || n >= sizeof entry) return false;
  std::memcpy(entry, text, n);
  entry[n] = 0;
  char* slash = std::strchr(entry, '/');
  if (slash != nullptr) *slash = 0;
  std::uint8_t bytes[16];
  if (::inet_pton(AF_INET, entry, bytes) == 1) out.v6 = false;
  else if (::inet_pton(AF_INET6, entry, bytes) == 1) out.v6 = true;
  else return false;
  const int most = out.v6 ? 128 : 32;
  out.bits = most;
  if (slash != nullptr) {
    const char* b = slash + 1;
    // strtol would accept a sign, leading blanks or no digits at all, so the first character must
    // be a digit. Three characters at most keep the number far from overflow.
    if (*b < '0' || *b > '9' || std::strlen(b) > 3) return false;
    char* end = nullptr;
    long bits = std::strtol(b, &end, 10);
    if (*end != 0 || bits > most) return false;
    out.bits = static_cast<int>(bits);
  }
  out.addr.fill(0);
  std::memcpy(out.addr.data(), bytes, out.v6 ? 16 : 4);
  // Bits past the prefix do not count.
  for (int i = out.bits; i < most; ++i)
    out.addr[static_cast<std::size_t>(i / 8)] &= static_cast<std::uint8_t>(~(0x80 >> (i % 8)));
  return true;
}

}  // namespace

// Fills a list of its own and copies it to out only at the end, so a failed parse leaves out as it
// was. An empty text or a trailing comma gives an empty entry, which fails.
bool parse_allow_list(const char* text, AllowList& out) {
  static constexpr char kLocal[] = "local";
  AllowList list;
  const char* p = text;
  for (;;) {
    const char* comma = std::strchr(p, ',');
    std::size_t n = comma != nullptr ? static_cast<std::size_t>(comma - p) : std::strlen(p);
    if (n == sizeof kLocal - 1 && std::memcmp(p, kLocal, n) == 0) {
      list.local = true;
    } else {
      // Checked before the slot is used; "local" takes no slot and does not count towards the
      // limit.
      if (list.count == AllowList::kMost) return false;
      if (!parse_entry(p, n, list.rules[static_cast<std::size_t>(list.count)])) return false;
      ++list.count;
    }
    if (comma == nullptr) break;
    p = comma + 1;
  }
  out = list;
  return true;
}

bool address_is_loopback(const sockaddr* address, socklen_t len) {
  AllowRule peer;
  return rule_form(address, len, peer) && loopback(peer);
}

bool address_allowed(const sockaddr* address, socklen_t len, const AllowList& list) {
  // The process at the other end of a local socket may only pass on what
  // came from anywhere.
  if (address->sa_family == AF_UNIX) return list.local;
  if (list.loopback_alone()) return address_is_loopback(address, len);
  AllowRule peer;
  if (!rule_form(address, len, peer)) return false;
  for (int i = 0; i < list.count; ++i)
    if (matches(list.rules[static_cast<std::size_t>(i)], peer)) return true;
  return false;
}

// Shows the address as the socket gave it, so a mapped peer appears in its IPv6 form, though it is
// judged as IPv4.
void describe_address(const sockaddr* address, socklen_t len, char* out, std::size_t cap) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    std::snprintf(out, cap, "%s port %u", text, static_cast<unsigned>(ntohs(in->sin_port)));
  } else if (address->sa_family == AF_INET6 && len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    std::snprintf(out, cap, "[%s] port %u", text, static_cast<unsigned>(ntohs(in6->sin6_port)));
  } else if (address->sa_family == AF_UNIX) {
    std::snprintf(out, cap, "a local socket");
  } else {
    std::snprintf(out, cap, "an address of family %d", static_cast<int>(address->sa_family));
  }
}

}  // namespace odp
