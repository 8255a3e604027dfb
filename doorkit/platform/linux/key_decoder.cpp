#include "doorkit/platform/linux/key_decoder.h"

#include <algorithm>
#include <array>

namespace odp {

namespace {

struct KeyCode {
  std::uint8_t byte;
  std::uint16_t key;
};
constexpr bool by_byte(KeyCode a, KeyCode b) { return a.byte < b.byte; }

// Scan codes of the letter keys, for Alt+letter.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Final bytes of ESC [ x and ESC O x, sorted: the cursor keys, Home and End,
// F1 to F4, and rxvt's shifted (ESC [ a) and controlled (ESC O a) arrows.
constexpr KeyCode kFinals[] = {
    {'A', 0x4800}, {'B', 0x5000}, {'C', 0x4D00}, {'D', 0x4B00}, {'F', 0x4F00},
    {'H', 0x4700}, {'P', 0x3B00}, {'Q', 0x3C00}, {'R', 0x3D00}, {'S', 0x3E00},
    {'a', 0x4800}, {'b', 0x5000}, {'c', 0x4D00}, {'d', 0x4B00},
};
static_assert(std::is_sorted(std::begin(kFinals), std::end(kFinals), by_byte));

// Numbers of ESC [ n ~ (and of rxvt's ESC [ n $, ^ and @), sorted.
constexpr KeyCode kTildes[] = {
    {1, 0x4700},  {2, 0x5200},  {3, 0x5300},  {4, 0x4F00},  {5, 0x4900},
    {6, 0x5100},  {7, 0x4700},  {8, 0x4F00},  {11, 0x3B00}, {12, 0x3C00},
    {13, 0x3D00}, {14, 0x3E00}, {15, 0x3F00}, {17, 0x4000}, {18, 0x4100},
    {19, 0x4200}, {20, 0x4300}, {21, 0x4400},
};
static_assert(std::is_sorted(std::begin(kTildes), std::end(kTildes), by_byte));

// The Linux console's ESC [ [ A to E: F1 to F5.
constexpr KeyCode kConsoleKeys[] = {
    {'A', 0x3B00}, {'B', 0x3C00}, {'C', 0x3D00}, {'D', 0x3E00}, {'E', 0x3F00},
};
static_assert(std::is_sorted(std::begin(kConsoleKeys), std::end(kConsoleKeys), by_byte));

template <std::size_t N>
std::uint16_t look_up(const KeyCode (&table)[N], int byte) {
  const KeyCode* k = std::lower_bound(std::begin(table), std::end(table), byte,
                                      [](KeyCode a, int b) { return a.byte < b; });
  return k != std::end(table) && k->byte == byte ? k->key : 0;
}

std::uint16_t alt_key(std::uint8_t b) {
  if (b >= 'a' && b <= 'z') return static_cast<std::uint16_t>(kLetterScan[b - 'a'] << 8);
  if (b >= 'A' && b <= 'Z') return static_cast<std::uint16_t>(kLetterScan[b - 'A'] << 8);
  if (b >= '1' && b <= '9') return static_cast<std::uint16_t>((0x78 + b - '1') << 8);
  if (b == '0') return 0x8100;
  return 0;
}

// A key that is its byte. Enter comes as CR from a terminal, as LF from a
// pipe; DEL is the Backspace key of most terminals.
std::uint16_t plain_key(std::uint8_t b) {
  switch (b) {
    case 10: return 13;
    case 127: return 8;
    default: return b;
  }
}

}  // namespace

std::uint16_t KeyDecoder::step(std::uint8_t b) {
  key_ = 0;
  lexer_.step(b, *this);
  return key_;
}

std::uint16_t KeyDecoder::timeout() {
  key_ = 0;
  lexer_.time_out(*this);
  return key_;
}

void KeyDecoder::text(std::uint8_t b) { key_ = plain_key(b); }

void KeyDecoder::sequence(const TerminalSequence& s) {
  using Kind = TerminalSequence::Kind;
  switch (s.kind) {
    case Kind::escape_pair:
      // Alt and a key; an Escape before a key that has no Alt form is lost.
      key_ = alt_key(s.final);
      if (key_ == 0) key_ = plain_key(s.final);
      return;
    case Kind::console_key:
      key_ = look_up(kConsoleKeys, s.final);
      return;
    case Kind::csi:
    case Kind::ss3:
      // A modified key (ESC [ 1 ; 5 A, ESC [ 15 ; 2 ~) is the key itself; a
      // private or intermediate form is a report, not a key.
      if (s.leader != 0 || s.intermediate_count != 0 || s.unusual) return;
      if (s.kind == Kind::csi &&
          (s.final == '~' || s.final == '$' || s.final == '^' || s.final == '@'))
        key_ = look_up(kTildes, s.arg_or(0, 0));
      else key_ = look_up(kFinals, s.final);
      return;
    case Kind::string:
      return;
  }
}

}  // namespace odp
