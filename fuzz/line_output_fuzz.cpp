// The door's output on the descriptor line: byte 0 picks telnet (bit 0) and
// UTF-8 (bit 1) and, in its upper bits, how the rest is cut into sends; the
// rest is what the door sends. What the caller receives must read back as
// the door's bytes, translated one byte at a time: each 255 doubled on
// telnet, on UTF-8 every byte as its character, a form feed as the ANSI
// clear, and every ANSI clear followed by the cursor home unless it came just before.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "doorkit/platform/linux/fd_line.h"
#include "doorkit/platform/linux/telnet.h"
#include "tests/support/caller_bytes.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz expectation broken: %s\n", what);
  std::abort();
}

std::string read_all(int fd) {
  std::string got;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool telnet = (data[0] & 1) != 0;
  const bool utf8 = (data[0] & 2) != 0;
  std::size_t cut = 1 + (data[0] >> 2) * 97;  // sends of 1 to 6112 bytes
  ++data;
  --size;

  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  // Room for everything at once: the input is at most 8 KB, its output
  // at most ten times that.
  int room = 1 << 20;
  ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  {
    odp::FdLine line;
    line.configure(fds[0], fds[0], telnet, utf8 ? odp::Charset::utf8 : odp::Charset::cp437);
    if (!line.init(0)) fail("the line does not open on a socket");
    std::string opening = read_all(fds[1]);
    for (std::size_t at = 0; at < size; at += cut) {
      std::size_t n = size - at < cut ? size - at : cut;
      line.transmit(std::span(data + at, n));
      // Now and then the queue goes out between sends.
      if ((at / cut) % 3 == 2) line.flush();
    }
    line.flush();
    if (!line.status().carrier) fail("the caller counts as gone");
    std::string got = read_all(fds[1]);
    const std::string_view sent(reinterpret_cast<const char*>(data), size);
    if (got != testing_support::caller_bytes(sent, telnet, utf8))
      fail("the caller does not receive the door's bytes as translated one by one");
    (void)opening;
  }
  ::close(fds[0]);
  ::close(fds[1]);
  return 0;
}
