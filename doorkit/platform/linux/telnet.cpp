#include "doorkit/platform/linux/telnet.h"

namespace odp::telnet {

namespace {
Step data(std::uint8_t b) { return Step{Step::Kind::data, b, 0, 0}; }
}  // namespace

Step Filter::step(std::uint8_t b) {
  switch (state_) {
    case State::data:
      if (b == IAC) {
        state_ = State::iac;
        return {};
      }
      if (b == '\r') state_ = State::cr;
      return data(b);
    case State::cr:
      // CR NUL and CR LF are the line end as a client sends it: one CR.
      state_ = State::data;
      if (b == 0 || b == '\n') return {};
      return step(b);
    case State::iac:
      return command(b);
    case State::option:
      state_ = State::data;
      return Step{Step::Kind::negotiate, 0, verb_, b};
    case State::sub:
      if (b == IAC) state_ = State::sub_iac;
      return {};
    case State::sub_iac:
      if (b == SE) {
        state_ = State::data;
      } else if (b == IAC) {
        state_ = State::sub;  // an escaped 255 inside the subnegotiation
      } else {
        // A subnegotiation that never ended: take the byte as a command.
        return command(b);
      }
      return {};
  }
  return {};
}

Step Filter::command(std::uint8_t b) {
  switch (b) {
    case IAC:
      state_ = State::data;
      return data(IAC);
    case WILL:
    case WONT:
    case DO:
    case DONT:
      verb_ = b;
      state_ = State::option;
      return {};
    case SB:
      state_ = State::sub;
      return {};
    default:
      // NOP, GA, AYT, break and the rest carry nothing for the door.
      state_ = State::data;
      return {};
  }
}

bool* Negotiator::flag(Side& side, std::uint8_t option) {
  switch (option) {
    case OPT_ECHO: return &side.echo;
    case OPT_SGA: return &side.sga;
    case OPT_BINARY: return &side.binary;
    default: return nullptr;
  }
}

std::size_t Negotiator::opening(std::uint8_t* out) {
  static constexpr std::uint8_t kOffers[] = {
      IAC, WILL, OPT_ECHO, IAC, WILL, OPT_SGA, IAC, DO, OPT_SGA,
      IAC, WILL, OPT_BINARY, IAC, DO, OPT_BINARY};
  ours_.echo = ours_.sga = ours_.binary = true;
  theirs_.sga = theirs_.binary = true;
  for (std::size_t i = 0; i < sizeof kOffers; ++i) out[i] = kOffers[i];
  return sizeof kOffers;
}

std::size_t Negotiator::answer(std::uint8_t verb, std::uint8_t option, std::uint8_t* out) {
  // The client's DO/DONT are about the door's side, WILL/WONT about its own.
  bool about_us = verb == DO || verb == DONT;
  bool enable = verb == DO || verb == WILL;
  bool* state = flag(about_us ? ours_ : theirs_, option);
  // The echo is the door's to give; a client offering to echo is refused.
  if (!about_us && option == OPT_ECHO) state = nullptr;
  std::uint8_t reply = 0;
  if (state == nullptr) {
    if (enable) reply = about_us ? WONT : DONT;
  } else if (*state != enable) {
    *state = enable;
    reply = about_us ? (enable ? WILL : WONT) : (enable ? DO : DONT);
  }
  if (reply == 0) return 0;
  out[0] = IAC, out[1] = reply, out[2] = option;
  return 3;
}

std::size_t escape(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[k++] = in[i];
    if (in[i] == IAC) out[k++] = IAC;
  }
  return k;
}

}  // namespace odp::telnet
