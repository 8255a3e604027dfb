// The terminal lexer, byte by byte; a zero byte stands for a pause after the
// bytes before it (the lexer's time-out). Every byte must be accounted for:
// as text, inside a whole sequence whose first and last bytes and form are
// those the lexer reports, as an Escape alone, or in a sequence broken off.
#include <cstdint>
#include <cstring>

#include "doorkit/platform/terminal_lexer.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;
using odp::TerminalSequence;

struct Checker {
  const std::uint8_t* data = nullptr;
  std::size_t at = 0;    // the byte being stepped, or the pause
  std::size_t next = 0;  // the first byte no piece has taken yet
  // A sequence was broken off from next on: the next piece starts after it.
  bool broken = false;
  bool timed_out = false;  // the piece is told at a pause

  void starts_at(std::size_t start) {
    if (broken ? start <= next : start != next) fail("a piece starts where it should not");
    broken = false;
  }

  void text(std::uint8_t b) {
    if (timed_out || b != data[at] || b == 27) fail("text that is not the byte stepped");
    starts_at(at);
    next = at + 1;
  }
  // Told at the next Escape, or at a pause: either way the Escape alone is
  // the byte before.
  void lone_escape() {
    if (at == 0 || data[at - 1] != 27) fail("an Escape alone that is no Escape");
    starts_at(at - 1);
    next = at;
  }
  void broken_off() {
    // A sequence broken off right after another began at the Escape that
    // broke the first one off.
    if (broken)
      for (++next; next < at && data[next] != 27;) ++next;
    if (next >= at || data[next] != 27)
      fail("a sequence broken off that did not begin with an Escape");
    broken = true;
  }
  void sequence(const TerminalSequence& s) {
    if (timed_out) fail("a sequence ended by a pause");
    if (s.length < 2 || s.length > at + 1) fail("a sequence of an impossible length");
    const std::size_t start = at + 1 - s.length;
    if (data[start] != 27) fail("a sequence that does not begin with an Escape");
    starts_at(start);
    next = at + 1;
    const std::uint8_t intro = data[start + 1];
    using Kind = TerminalSequence::Kind;
    switch (s.kind) {
      case Kind::csi:
        if (intro != '[') fail("a control sequence without its [");
        if (!((s.final >= 0x40 && s.final <= 0x7E) || s.final == '$')) fail("a bad final byte");
        break;
      case Kind::console_key:
        if (intro != '[' || data[start + 2] != '[' || s.length != 4) fail("a bad console key");
        break;
      case Kind::ss3:
        if (intro != 'O' || s.final < 0x40 || s.final > 0x7E) fail("a bad SS3");
        break;
      case Kind::string:
        if (s.final != intro || std::strchr("P]X^_", intro) == nullptr)
          fail("a control string without its introducer");
        if (data[at] != 7 && data[at] != '\\') fail("a control string ended by another byte");
        break;
      case Kind::escape_pair:
        if (s.length != 2 || std::strchr("[OP]X^_\x1b", intro) != nullptr)
          fail("an Escape pair that starts something longer");
        break;
    }
    if (s.kind != Kind::string && s.final != data[at]) fail("a final byte that is not the last");
    if (s.arg_count > TerminalSequence::kMaxArgs ||
        s.intermediate_count > TerminalSequence::kMaxIntermediates)
      fail("more kept than there is room for");
    for (std::size_t i = 0; i < s.arg_count; ++i)
      if (s.args[i] != TerminalSequence::kMissing &&
          (s.args[i] < 0 || s.args[i] > TerminalSequence::kMaxValue))
        fail("a parameter out of range");
    for (std::size_t i = 0; i < s.intermediate_count; ++i)
      if (s.intermediates[i] < 0x20 || s.intermediates[i] > 0x2F) fail("a bad intermediate");
    if (s.leader != 0 && (s.leader < 0x3C || s.leader > 0x3F)) fail("a bad leader");
  }

  // A pause at at (a zero byte, or the end): what waits is told, and every
  // byte before it is then taken.
  void pause(odp::TerminalLexer& lexer) {
    timed_out = true;
    lexer.time_out(*this);
    timed_out = false;
    if (lexer.pending()) fail("something still waits after a pause");
    if (broken) {
      broken = false;
      next = at;
    }
    if (next != at) fail("bytes before a pause that no piece took");
    next = at + 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  odp::TerminalLexer lexer;
  Checker check;
  check.data = data;
  for (std::size_t i = 0; i < size; ++i) {
    check.at = i;
    if (data[i] == 0) check.pause(lexer);
    else lexer.step(data[i], check);
  }
  check.at = size;
  check.pause(lexer);
  return 0;
}
