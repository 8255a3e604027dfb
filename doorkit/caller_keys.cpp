#include "doorkit/caller_keys.h"

#include <cassert>

namespace odk {

namespace {

constexpr std::uint8_t kEscape = odp::TerminalLexer::kEscape;

}  // namespace

// What the lexer hands on for one step, as keys: text is typed; of the
// sequences only an Escape and a key that starts nothing are (two keys);
// an Escape alone is the Escape key, unless the keys were thrown away.
struct CallerKeys::Reader {
  Keys keys{};
  bool& escape_forgotten;

  void put(std::uint8_t b) {
    assert(keys.count < kMostKeys);
    keys.key[static_cast<std::size_t>(keys.count++)] = b;
  }
  void text(std::uint8_t b) { put(b); }
  void sequence(const odp::TerminalSequence& s) {
    if (s.kind == odp::TerminalSequence::Kind::escape_pair) {
      if (!escape_forgotten) put(kEscape);
      put(s.final);
    }
    escape_forgotten = false;
  }
  void lone_escape() {
    if (!escape_forgotten) put(kEscape);
    escape_forgotten = false;
  }
  void broken_off() { escape_forgotten = false; }
};

CallerKeys::Keys CallerKeys::step_inside(std::uint8_t b) {
  Reader r{{}, escape_forgotten_};
  lexer_.step(b, r);
  return r.keys;
}

CallerKeys::Keys CallerKeys::time_out() {
  Reader r{{}, escape_forgotten_};
  lexer_.time_out(r);
  return r.keys;
}

}  // namespace odk
