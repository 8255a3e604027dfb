// The bytes a terminal sends, cut into what they are: text (every byte
// outside a sequence, controls included), whole escape sequences, and an
// Escape that starts nothing. One byte at a time, so a sequence split across
// reads resumes where it stopped. The lexer only cuts; each of its users
// (the caller's keys, the sysop's key decoder, the cursor-report reader, the
// page count of display files) decides what a piece means, through the
// handful of calls it makes on the user:
//
//   user.text(b)           a byte outside every sequence (never the Escape)
//   user.sequence(seq)     a whole sequence, from its Escape to its last byte
//   user.lone_escape()     an Escape that started nothing: another Escape came
//                          after it, or its time ran out (time_out)
//   user.broken_off()      a sequence begun and not ended: a control or an
//                          8-bit byte (handed on as text next), a new Escape,
//                          or the time ran out
//
// The forms taken whole, as xterm, rxvt, the Linux console, PuTTY, SyncTERM
// and Windows Terminal send them:
//
//   ESC [ leader? parameters intermediates? final    control sequence (CSI)
//   ESC [ number $                                   rxvt's shifted keys
//   ESC [ [ letter                                   the Linux console's F1-F5
//   ESC O parameters? final                          SS3 (ESC O 5 D of old xterms)
//   ESC P|]|X|^|_ ... ST or BEL                      control strings
//   ESC x                                            an Escape and any other byte
//
// rxvt's "^" and "@" endings are final bytes of a control sequence anyway.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace odp {

struct TerminalSequence {
  enum class Kind : std::uint8_t {
    csi,          // ESC [ ...
    ss3,          // ESC O ...
    console_key,  // ESC [ [ letter
    string,       // a control string; final is its introducer (P, ], X, ^ or _)
    escape_pair,  // ESC and one byte that starts nothing longer
  };
  static constexpr std::size_t kMaxArgs = 16;
  static constexpr std::size_t kMaxIntermediates = 2;
  static constexpr int kMissing = -1;
  // A parameter's largest value; more digits keep it there.
  static constexpr int kMaxValue = 65535;

  Kind kind = Kind::csi;
  std::uint8_t final = 0;   // the byte that ended it (see Kind::string)
  std::uint8_t leader = 0;  // a private marker before the parameters ('<' '=' '>' '?'), or 0
  std::uint8_t arg_count = 0;
  std::uint8_t intermediate_count = 0;
  // More parameters or intermediate bytes than are kept, or bytes in an
  // order no terminal sends: the sequence is still taken whole, but means
  // nothing a user knows.
  bool unusual = false;
  std::array<int, kMaxArgs> args{};  // kMissing where a parameter was left out
  std::array<std::uint8_t, kMaxIntermediates> intermediates{};
  std::uint32_t length = 0;  // its bytes, the Escape and the last byte included

  // Parameter i, or fallback when it was left out or not given.
  [[nodiscard]] int arg_or(std::size_t i, int fallback) const {
    return i < arg_count && args[i] != kMissing ? args[i] : fallback;
  }
  // A control sequence with no leader and no intermediate byte ending in f.
  [[nodiscard]] bool plain_csi(std::uint8_t f) const {
    return kind == Kind::csi && final == f && leader == 0 && intermediate_count == 0 && !unusual;
  }
};

class TerminalLexer {
 public:
  static constexpr std::uint8_t kEscape = 27;

  // Takes one byte.
  template <class User>
  void step(std::uint8_t b, User& user) {
    if (state_ == State::ground) {
      if (b != kEscape) return user.text(b);
      return begin_escape();
    }
    step_inside(b, user);
  }
  // No byte came in time: an Escape alone is the Escape key, a sequence
  // begun is given up.
  template <class User>
  void time_out(User& user) {
    if (state_ == State::ground) return;
    const bool alone = state_ == State::escape;
    state_ = State::ground;
    if (alone) user.lone_escape();
    else user.broken_off();
  }
  // Forgets what was begun, telling no one.
  void reset() { state_ = State::ground; }

  // Something begun waits for its next byte.
  [[nodiscard]] bool pending() const { return state_ != State::ground; }
  // The byte, stepped now, would be handed on as text and change nothing
  // else: a user's short way for the bytes that are most of what comes.
  [[nodiscard]] bool text_now(std::uint8_t b) const {
    return state_ == State::ground && b != kEscape;
  }
  // Steps a byte that begins a sequence when nothing is pending, which hands
  // nothing on; false (and nothing done) for any other byte.
  bool begins_now(std::uint8_t b) {
    if (state_ != State::ground || b != kEscape) return false;
    begin_escape();
    return true;
  }
  // What waits is an Escape alone, which may yet start a sequence.
  [[nodiscard]] bool escape_alone() const { return state_ == State::escape; }

 private:
  enum class State : std::uint8_t {
    ground,
    escape,        // an Escape, and nothing after it yet
    parameters,    // a control sequence or SS3, in its parameters
    intermediate,  // ... past its first intermediate byte
    console_key,   // ESC [ [
    string,        // a control string's body
    string_escape  // an Escape inside a control string: the end, or a new start
  };

  void begin_escape() {
    state_ = State::escape;
    seq_.length = 1;
  }
  // Starts collecting a sequence of kind k after its introducer.
  void begin(TerminalSequence::Kind k, State s) {
    seq_.kind = k;
    seq_.final = 0;
    seq_.leader = 0;
    seq_.arg_count = 0;
    seq_.intermediate_count = 0;
    seq_.unusual = false;
    state_ = s;
    have_params_ = false;
    param_open_ = false;
    in_subparameter_ = false;
    value_ = TerminalSequence::kMissing;
  }
  // Ends the sequence with its last byte b and hands it on.
  template <class User>
  void end(std::uint8_t b, User& user) {
    if (seq_.kind == TerminalSequence::Kind::csi || seq_.kind == TerminalSequence::Kind::ss3)
      close_parameter();
    seq_.final = b;
    state_ = State::ground;
    user.sequence(seq_);
  }
  // A byte that no sequence holds: what was begun is given up, and the byte
  // is text.
  template <class User>
  void break_off(std::uint8_t b, User& user) {
    state_ = State::ground;
    user.broken_off();
    user.text(b);
  }

  // Inlined into step, so that a byte inside a sequence costs one call
  // (the user's own step) rather than two.
  template <class User>
  [[gnu::always_inline]] void step_inside(std::uint8_t b, User& user);
  template <class User>
  void after_escape(std::uint8_t b, User& user);
  template <class User>
  void in_parameters(std::uint8_t b, User& user);

  void add_digit(std::uint8_t b) {
    have_params_ = param_open_ = true;
    if (in_subparameter_) return;
    const int v = (value_ == TerminalSequence::kMissing ? 0 : value_ * 10) + (b - '0');
    value_ = v > TerminalSequence::kMaxValue ? TerminalSequence::kMaxValue : v;
  }
  // Stores the parameter being read, if one is. (Written without a branch
  // on whether one is: a sequence with parameters and one without come in
  // no order a processor can guess.)
  void close_parameter() {
    if (seq_.arg_count < TerminalSequence::kMaxArgs) {
      seq_.args[seq_.arg_count] = value_;
      seq_.arg_count = static_cast<std::uint8_t>(seq_.arg_count + (param_open_ ? 1 : 0));
    } else if (param_open_) {
      seq_.unusual = true;
    }
    value_ = TerminalSequence::kMissing;
    param_open_ = in_subparameter_ = false;
  }
  void add_intermediate(std::uint8_t b) {
    if (seq_.intermediate_count < TerminalSequence::kMaxIntermediates)
      seq_.intermediates[seq_.intermediate_count++] = b;
    else seq_.unusual = true;
  }

  // The bytes that, after an Escape, begin a control string: DCS, OSC, SOS,
  // PM and APC.
  static constexpr bool starts_string(std::uint8_t b) {
    constexpr std::uint32_t kIntroducers = 1u << ('P' - 'P') | 1u << (']' - 'P') |
                                           1u << ('X' - 'P') | 1u << ('^' - 'P') |
                                           1u << ('_' - 'P');
    const unsigned i = static_cast<unsigned>(b) - 'P';
    return i < 32 && ((kIntroducers >> i) & 1u) != 0;
  }

  // A length past this (a control string that never ends) stays there.
  static constexpr std::uint32_t kLongest = 0xFFFFFFFF;

  State state_ = State::ground;
  bool have_params_ = false;  // a parameter byte came
  bool param_open_ = false;   // a parameter is being read, empty as yet or not
  bool in_subparameter_ = false;  // after a ':', whose digits are not kept
  int value_ = TerminalSequence::kMissing;
  TerminalSequence seq_{};
};

template <class User>
inline void TerminalLexer::step_inside(std::uint8_t b, User& user) {
  if (seq_.length != kLongest) ++seq_.length;
  // The states most bytes come in, tested first and one by one, rather than
  // a table of jumps.
  if (b != kEscape) {
    if (state_ == State::escape) return after_escape(b, user);
    if (state_ == State::parameters) return in_parameters(b, user);
  }
  // An Escape anywhere but in a control string starts anew; there it may be
  // the string's end.
  if (b == kEscape) {
    switch (state_) {
      case State::string:
        state_ = State::string_escape;
        return;
      case State::string_escape:
        user.broken_off();
        [[fallthrough]];
      case State::escape:
        user.lone_escape();
        return begin_escape();
      default:
        user.broken_off();
        return begin_escape();
    }
  }
  switch (state_) {
    case State::ground:
      return;  // not reached: step takes the ground state's bytes
    case State::escape:
      return after_escape(b, user);
    case State::parameters:
    case State::intermediate:
      return in_parameters(b, user);
    case State::console_key:
      if (b >= 0x40 && b <= 0x7E) return end(b, user);
      return break_off(b, user);
    case State::string:
      // BEL ends a control string as xterm takes it; a control byte, which
      // no string of a terminal holds, means it was none.
      if (b == 7) return end(seq_.final, user);
      if (b < 0x20) return break_off(b, user);
      return;
    case State::string_escape:
      if (b == '\\') return end(seq_.final, user);
      // The string was cut short by a new sequence, which began at the Escape.
      user.broken_off();
      seq_.length = 2;
      state_ = State::escape;
      return after_escape(b, user);
  }
}

template <class User>
void TerminalLexer::after_escape(std::uint8_t b, User& user) {
  using Kind = TerminalSequence::Kind;
  // Tests in the order of how often each comes, not a table of jumps.
  if (b == '[') return begin(Kind::csi, State::parameters);
  if (b == 'O') return begin(Kind::ss3, State::parameters);
  if (starts_string(b)) {
    begin(Kind::string, State::string);
    seq_.final = b;
    return;
  }
  begin(Kind::escape_pair, State::ground);
  end(b, user);
}

template <class User>
void TerminalLexer::in_parameters(std::uint8_t b, User& user) {
  const auto fresh = [&] {
    return !have_params_ && seq_.leader == 0 && seq_.intermediate_count == 0;
  };
  // Parameter bytes first, the digits first among them: most of what comes.
  if (b >= 0x30 && b <= 0x3F && state_ == State::parameters) {
    if (b <= '9') return add_digit(b);
    if (b == ';') {
      // What comes before a separator is a parameter, empty or not.
      have_params_ = param_open_ = true;
      close_parameter();
      param_open_ = true;
      return;
    }
    if (b == ':') {
      have_params_ = param_open_ = in_subparameter_ = true;
      return;
    }
    if (fresh()) {
      seq_.leader = b;
      return;
    }
    seq_.unusual = true;  // a private marker among the parameters
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    // ESC [ [ is the Linux console's function key, which ends a letter later.
    if (b == '[' && fresh() && seq_.kind == TerminalSequence::Kind::csi) {
      state_ = State::console_key;
      seq_.kind = TerminalSequence::Kind::console_key;
      return;
    }
    return end(b, user);
  }
  if (b >= 0x20 && b <= 0x2F) {
    // rxvt ends its shifted keys with "$" after their number.
    if (b == '$' && seq_.kind == TerminalSequence::Kind::csi && seq_.leader == 0 &&
        seq_.intermediate_count == 0 && state_ == State::parameters)
      return end(b, user);
    if (state_ == State::parameters) close_parameter();
    state_ = State::intermediate;
    return add_intermediate(b);
  }
  // A parameter byte after an intermediate byte: no terminal sends that.
  if (b >= 0x30 && b <= 0x3F) {
    seq_.unusual = true;
    return;
  }
  break_off(b, user);
}

}  // namespace odp
