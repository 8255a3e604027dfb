// The bytes a door server's connection opens with: the rlogin handshake
// parser a byte at a time, the caller's name and terminal read from what it
// took, and the same bytes as the sysop's allow list.
#include <cstring>
#include <string>

#include "doorkit/platform/linux/peer_allow.h"
#include "doorkit/platform/linux/rlogin.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;
namespace rlogin = odp::rlogin;

template <std::size_t N>
void check_field(const std::array<char, N>& field) {
  if (std::memchr(field.data(), 0, N) == nullptr) fail("a field without its end");
}

void parse(const std::uint8_t* data, std::size_t size) {
  rlogin::Parser p;
  rlogin::Progress last = rlogin::Progress::more;
  std::size_t used = 0;
  for (; used < size && last == rlogin::Progress::more; ++used) last = p.step(data[used]);
  // Once whole or bad, it stays so whatever follows.
  for (std::size_t i = used; i < size; ++i)
    if (p.step(data[i]) != last) fail("the parser moved on after it ended");
  const rlogin::Handshake& h = p.handshake();
  check_field(h.client_user);
  check_field(h.server_user);
  check_field(h.terminal);
  if (last != rlogin::Progress::done) return;
  // A caller's name is 1 to 35 characters of code page 437, none a control
  // byte; bytes of C1's range only where the name came in UTF-8.
  char name[36];
  if (rlogin::caller_name(h.server_user.data(), name, sizeof name) == nullptr) {
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > 35) fail("a caller's name of a length no name has");
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(name[i]);
      if (b < 32 || b == 127) fail("a control byte in a caller's name");
      if (b >= 128 && b < 160 && std::strcmp(name, h.server_user.data()) == 0)
        fail("a C1 byte in a caller's name as it came");
    }
  }
  (void)rlogin::terminal_shows_ansi(h.terminal.data());
  (void)rlogin::terminal_speed(h.terminal.data());
  if (!rlogin::same_secret(h.client_user.data(), h.client_user.data()))
    fail("a secret differs from itself");
  // The fields sent again read back the same, in as many bytes.
  std::string again(1, '\0');
  for (const char* f : {h.client_user.data(), h.server_user.data(), h.terminal.data()})
    again += std::string(f) + '\0';
  if (again.size() != used) fail("the handshake took other bytes than its fields");
  rlogin::Parser q;
  for (char c : again) last = q.step(static_cast<std::uint8_t>(c));
  if (last != rlogin::Progress::done ||
      std::strcmp(q.handshake().server_user.data(), h.server_user.data()) != 0)
    fail("the fields do not read back");
}

void allow_list(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size > 512 ? 512 : size);
  text = text.c_str();  // up to the first NUL, as a command line gives it
  odp::AllowList list;
  if (!odp::parse_allow_list(text.c_str(), list)) return;
  if (list.count < 0 || list.count > odp::AllowList::kMost || (list.count == 0 && !list.local))
    fail("a list of odd length");
  for (int i = 0; i < list.count; ++i) {
    const odp::AllowRule& r = list.rules[static_cast<std::size_t>(i)];
    if (r.bits < 0 || r.bits > (r.v6 ? 128 : 32)) fail("a prefix out of range");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  parse(data, size);
  allow_list(data, size);
  return 0;
}
