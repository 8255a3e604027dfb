// The telnet protocol on the caller's line: a byte-at-a-time filter that
// takes commands and subnegotiations out of the caller's input, and the
// door's side of option negotiation (character mode with remote echo).
#pragma once

#include <cstddef>
#include <cstdint>

namespace odp::telnet {

enum : std::uint8_t {
  SE = 240, NOP = 241, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255,
};
enum : std::uint8_t { OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3 };

// What one input byte turned out to be.
struct Step {
  enum class Kind { none, data, negotiate };
  Kind kind = Kind::none;
  std::uint8_t byte = 0;    // data: the caller's byte
  std::uint8_t verb = 0;    // negotiate: WILL, WONT, DO or DONT
  std::uint8_t option = 0;  // negotiate: the option
};

class Filter {
 public:
  [[nodiscard]] Step step(std::uint8_t b);

 private:
  enum class State { data, cr, iac, option, sub, sub_iac };
  [[nodiscard]] Step command(std::uint8_t b);
  State state_ = State::data;
  std::uint8_t verb_ = 0;
};

// The door's options and its answers to the client's requests. The door
// offers to echo and to suppress go-ahead (character mode), asks the client
// to suppress go-ahead, and offers binary transmission both ways so that
// bytes of 128 and above pass untouched. Any other option is refused.
class Negotiator {
 public:
  // The opening offers, written into out (room for 24 bytes); returns the
  // count.
  std::size_t opening(std::uint8_t* out);
  // The answer to a request, written into out (room for 3 bytes); returns
  // the count, 0 when none is due. Acknowledgements of what is already in
  // force are not answered, so negotiation never loops.
  std::size_t answer(std::uint8_t verb, std::uint8_t option, std::uint8_t* out);

 private:
  // Per option: the door does it (WILL) / the client does it (DO).
  struct Side { bool echo = false, sga = false, binary = false; };
  static bool* flag(Side& side, std::uint8_t option);
  Side ours_;
  Side theirs_;
};

// Writes bytes for the caller with every IAC doubled into out (room for
// twice the input); returns the count.
std::size_t escape(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

}  // namespace odp::telnet
