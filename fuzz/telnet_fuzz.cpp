// The caller's input on a telnet line with UTF-8 translation, the way the
// descriptor line takes it: the telnet filter, the door's answers to the
// client's negotiation, then the UTF-8 decoder. Also the other way: data
// escaped for the line and read back by a fresh filter is the same data.
#include <vector>

#include "doorkit/platform/linux/charset.h"
#include "doorkit/platform/linux/telnet.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;
namespace telnet = odp::telnet;

void filter_input(const std::uint8_t* data, std::size_t size) {
  telnet::Filter filter;
  telnet::Negotiator negotiator;
  odp::Utf8Decoder utf8;
  std::uint8_t opening[24];
  if (negotiator.opening(opening) > sizeof opening) fail("opening offers overflow");
  for (std::size_t i = 0; i < size; ++i) {
    telnet::Step s = filter.step(data[i]);
    if (s.kind == telnet::Step::Kind::negotiate) {
      std::uint8_t reply[3];
      std::size_t n = negotiator.answer(s.verb, s.option, reply);
      if (n != 0 && n != 3) fail("an answer of odd length");
      // The same request again is already in force: an option the door
      // takes is never answered twice, so negotiation cannot loop. (What the
      // door refuses, a client echoing included, is refused each time.)
      bool known = s.option == telnet::OPT_ECHO || s.option == telnet::OPT_SGA ||
                   s.option == telnet::OPT_BINARY;
      bool client_echo = s.option == telnet::OPT_ECHO &&
                         (s.verb == telnet::WILL || s.verb == telnet::WONT);
      if (n == 3 && known && !client_echo && negotiator.answer(s.verb, s.option, reply) != 0)
        fail("negotiation answers the same request twice");
      continue;
    }
    if (s.kind == telnet::Step::Kind::data) (void)utf8.step(s.byte);
  }
}

// Escaping then filtering gives the data back, CR NUL and CR LF read as one
// CR as a client's line end.
void round_trip(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> escaped(2 * size + 1);
  std::size_t n = telnet::escape(data, size, escaped.data());
  if (n > 2 * size) fail("escaping overflows");
  telnet::Filter filter;
  std::vector<std::uint8_t> back;
  for (std::size_t i = 0; i < n; ++i) {
    telnet::Step s = filter.step(escaped[i]);
    if (s.kind == telnet::Step::Kind::negotiate) fail("escaped data read as negotiation");
    if (s.kind == telnet::Step::Kind::data) back.push_back(s.byte);
  }
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < size; ++i) {
    expected.push_back(data[i]);
    if (data[i] == '\r' && i + 1 < size && (data[i + 1] == 0 || data[i + 1] == '\n')) ++i;
  }
  if (back != expected) fail("escaped data does not read back as it was");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  filter_input(data, size);
  round_trip(data, size);
  return 0;
}
