// The peers a door server takes: the list as the sysop writes it, and
// addresses judged against it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <string>

#include "doorkit/platform/linux/peer_allow.h"

namespace {

// An address as the connection gives it.
struct Address {
  // Zeroed, so a port a test does not set reads 0; the IPv6 address in the log test prints "port
  // 0" for that reason.
  sockaddr_storage s{};
  socklen_t len = 0;
  explicit Address(const char* text) {
    auto* in = reinterpret_cast<sockaddr_in*>(&s);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&s);
    // inet_pton gives 1 only for a whole valid address, so the text itself picks the family: "::1"
    // fails here and goes on to the IPv6 try.
    if (::inet_pton(AF_INET, text, &in->sin_addr) == 1) {
      in->sin_family = AF_INET;
      len = sizeof *in;
    } else if (::inet_pton(AF_INET6, text, &in6->sin6_addr) == 1) {
      in6->sin6_family = AF_INET6;
      len = sizeof *in6;
    } else {
      // Text that is neither kind of address, such as "local socket" in the tables below, becomes
      // a Unix socket's address without a path. A mistyped address would land here too, with no
      // error.
      s.ss_family = AF_UNIX;
      len = sizeof(sockaddr_un);
    }
  }
  [[nodiscard]] const sockaddr* sa() const { return reinterpret_cast<const sockaddr*>(&s); }
};

// A null list leaves the AllowList as constructed, which is how the tests reach the default. A
// list that does not parse gives false as well, so a case's list must be well formed for its false
// to speak of the match.
bool allowed(const char* list, const char* address) {
  odp::AllowList l;
  if (list != nullptr && !odp::parse_allow_list(list, l)) return false;
  Address a(address);
  return odp::address_allowed(a.sa(), a.len, l);
}

}  // namespace

TEST(PeerAllow_List, ReadsAddressesWithPrefixesAndRefusesTheRest) {
  odp::AllowList l;
  EXPECT_TRUE(odp::parse_allow_list("192.0.2.7", l));
  EXPECT_EQ(l.count, 1);
  // The same list object is parsed into again: the count is 4, not 5, because a parse replaces
  // what the one before it left.
  EXPECT_TRUE(odp::parse_allow_list("10.0.0.0/8,2001:db8::/32,::1,0.0.0.0/0", l));
  EXPECT_EQ(l.count, 4);
  EXPECT_FALSE(l.local);
  EXPECT_TRUE(odp::parse_allow_list("local,10.0.0.0/8", l));
  // The word local sets its flag and is not counted as an address, so two entries give a count of
  // 1.
  EXPECT_EQ(l.count, 1);
  EXPECT_TRUE(l.local);
  // Among these are prefixes one past the widest (33 of 32 bits, 129 of 128), empty entries before
  // or after a comma, and 0008, refused for its form though its value would fit.
  for (const char* bad : {"", "LOCAL", "locals", "local/8", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/-1", "10.0.0.0/8x",
                          "10.0.0", "host.example", "10.0.0.1,", ",10.0.0.1", "[::1]",
                          "10.0.0.0/0008"}) {
    odp::AllowList kept;
    // A mark that a single bad entry could not leave by chance, so a count that was reset or
    // raised before the parse failed shows up.
    kept.count = 7;
    EXPECT_FALSE(odp::parse_allow_list(bad, kept)) << bad;
    EXPECT_EQ(kept.count, 7) << bad;  // a bad list changes nothing
  }
}

// An IPv4 peer and its ::ffff: form count as one address, in the list and in the peer. A prefix on
// the mapped form spans 128 bits, so /120 leaves 120 - 96 = 24 bits of IPv4. With /23, third
// octets 2 and 3 share their first seven bits and 4 does not.
TEST(PeerAllow_Match, PeersInsideAndOutside) {
  struct Case {
    const char* list;  // null: the default
    const char* peer;
    bool allowed;
  } const cases[] = {
      {nullptr, "127.0.0.1", true},
      {nullptr, "127.3.4.5", true},
      {nullptr, "::1", true},
      {nullptr, "::ffff:127.0.0.1", true},
      {nullptr, "local socket", false},
      {nullptr, "192.0.2.1", false},
      {nullptr, "::2", false},
      {"127.0.0.1/32", "127.0.0.2", false},
      {"127.0.0.1/32", "127.0.0.1", true},
      {"127.0.0.1/32", "::ffff:127.0.0.1", true},
      {"192.0.2.0/24", "192.0.2.200", true},
      {"192.0.2.0/24", "192.0.3.1", false},
      {"192.0.2.0/23", "192.0.3.1", true},
      {"192.0.2.0/23", "192.0.4.1", false},
      {"192.0.2.77/24", "192.0.2.1", true},  // bits past the prefix do not count
      {"2001:db8::/32", "2001:db8:1::5", true},
      {"2001:db8::/32", "2001:db9::5", false},
      {"2001:db8::/32", "192.0.2.1", false},
      {"192.0.2.0/24", "::ffff:192.0.2.9", true},
      {"192.0.2.0/24", "local socket", false},
      {"127.0.0.1", "local socket", false},
      {"local", "local socket", true},
      {"local", "127.0.0.1", false},
      {"local,127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1,local", "local socket", true},
      {"::ffff:192.0.2.2", "192.0.2.2", true},
      {"::ffff:192.0.2.2", "::ffff:192.0.2.2", true},
      {"::ffff:192.0.2.2", "192.0.2.3", false},
      {"::ffff:192.0.2.0/120", "192.0.2.77", true},
      {"::ffff:192.0.2.0/120", "192.0.3.77", false},
      {"0.0.0.0/0", "198.51.100.1", true},
      {"0.0.0.0/0", "2001:db8::1", false},
      {"::/0", "2001:db8::1", true},
      {"::/0", "198.51.100.1", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(allowed(c.list, c.peer), c.allowed) << (c.list ? c.list : "(loopback)") << " " << c.peer;
}

TEST(PeerAllow_Describe, AddressesForTheLog) {
  char text[80];
  Address v4("192.0.2.1");
  // The port lies in the address in network byte order, so 513 goes through htons to be printed as
  // 513 again.
  reinterpret_cast<sockaddr_in*>(&v4.s)->sin_port = htons(513);
  odp::describe_address(v4.sa(), v4.len, text, sizeof text);
  EXPECT_STREQ(text, "192.0.2.1 port 513");
  Address v6("2001:db8::1");
  // The IPv6 form has brackets, which keep the address's colons apart from the port that follows.
  odp::describe_address(v6.sa(), v6.len, text, sizeof text);
  EXPECT_STREQ(text, "[2001:db8::1] port 0");
  Address un("local socket");
  odp::describe_address(un.sa(), un.len, text, sizeof text);
  EXPECT_STREQ(text, "a local socket");
}
