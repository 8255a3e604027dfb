#include "doorkit/platform/linux/rlogin.h"

#include <cstring>

#include "doorkit/text/cp437.h"
#include "doorkit/text/nocase.h"

namespace odp::rlogin {

bool Parser::add(char* field, std::size_t cap, std::uint8_t b) {
  // One place is kept for the NUL: with cap 64 a field takes 63 characters, and a 64th is refused.
  if (len_ + 1 >= cap) return false;
  field[len_++] = static_cast<char>(b);
  field[len_] = 0;
  return true;
}

Progress Parser::step(std::uint8_t b) {
  auto next = [&](State s) {
    state_ = s;
    len_ = 0;
    return s == State::done ? Progress::done : Progress::more;
  };
  auto fail = [&](Fault f) {
    state_ = State::bad;
    fault_ = f;
    return Progress::bad;
  };
  // An empty field is accepted at this level: a NUL straight away moves on and leaves the text as
  // its initial empty string.
  auto field = [&](auto& text, State after) {
    if (b == 0) return next(after);
    return add(text.data(), text.size(), b) ? Progress::more : fail(Fault::too_long);
  };
  switch (state_) {
    case State::opening:
      return b == 0 ? next(State::client_user) : fail(Fault::no_opening_nul);
    case State::client_user:
      return field(h_.client_user, State::server_user);
    case State::server_user:
      return field(h_.server_user, State::terminal);
    case State::terminal:
      return field(h_.terminal, State::done);
    case State::done:
      return Progress::done;
    case State::bad:
      return Progress::bad;
  }
  return Progress::bad;
}

namespace {

// True when the type (up to the slash) starts with prefix, in any case; a
// whole match only when exact is set.
bool type_is(const char* terminal, const char* prefix, bool exact) {
  if (!odt::starts_nocase(terminal, prefix)) return false;
  // The prefix matched, so terminal is at least that long and this index reaches its closing NUL
  // at the furthest.
  const char after = terminal[std::strlen(prefix)];
  return !exact || after == 0 || after == '/';
}

}  // namespace

bool terminal_shows_ansi(const char* terminal) {
  struct Kind {
    const char* name;
    bool exact;
  };
  static constexpr Kind kAnsi[] = {
      {"ansi", false},   {"pcansi", false}, {"xterm", false},
      {"linux", false},  {"screen", false}, {"tmux", false},   {"rxvt", false},
      {"putty", false},  {"syncterm", true}, {"cterm", true},  {"konsole", false},
      {"gnome", false},  {"st", true},      {"st-", false},    {"alacritty", true},
  };
  for (const Kind& k : kAnsi)
    if (type_is(terminal, k.name, k.exact)) return true;
  // The VT100 and every DEC terminal after it (vt102, vt220, vt320, vt510);
  // the VT52 before it knew no ANSI.
  if (!type_is(terminal, "vt", false)) return false;
  unsigned model = 0;
  int digits = 0;
  // Four digits at most keep model small. "vt220/9600" stops at the slash with 220, "vt52" gives
  // 52 and fails the test below, and "vt" alone gives 0.
  for (const char* p = terminal + 2; *p >= '0' && *p <= '9' && digits < 4; ++p, ++digits)
    model = model * 10 + static_cast<unsigned>(*p - '0');
  return model >= 100;
}

unsigned terminal_speed(const char* terminal) {
  const char* slash = std::strchr(terminal, '/');
  if (slash == nullptr) return 0;
  unsigned speed = 0;
  for (const char* p = slash + 1; *p >= '0' && *p <= '9'; ++p) {
    speed = speed * 10 + static_cast<unsigned>(*p - '0');
    // Tested after every digit, so speed is at most 10000000 before the next multiplication and
    // cannot overflow.
    if (speed > 10000000) return 0;
  }
  return speed;
}

bool same_secret(const char* given, const char* secret) {
  // Every byte of the longer text is looked at, whatever the other holds.
  std::size_t a = std::strlen(given), b = std::strlen(secret);
  std::size_t n = a > b ? a : b;
  unsigned diff = a == b ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a ? static_cast<unsigned char>(given[i]) : 0;
    unsigned char y = i < b ? static_cast<unsigned char>(secret[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

namespace {

constexpr std::size_t kNameMost = 35;

// The code point of the UTF-8 character at p, which moves past it; false
// when p holds none (a stray or missing continuation byte, a form too long
// for its code point, a surrogate, or past U+10FFFF).
bool next_code_point(const unsigned char*& p, char32_t& cp) {
  const unsigned char lead = *p;
  int more = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    cp = lead & 0x1F, more = 1, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    cp = lead & 0x0F, more = 2, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    cp = lead & 0x07, more = 3, least = 0x10000;
  } else {
    return false;
  }
  ++p;
  for (; more > 0; --more, ++p) {
    if ((*p & 0xC0) != 0x80) return false;  // the terminating zero included
    cp = (cp << 6) | (*p & 0x3F);
  }
  return cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// True when the text is UTF-8 and holds a character beyond ASCII.
bool beyond_ascii_utf8(const char* text) {
  bool beyond = false;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
    char32_t cp = 0;
    if (!next_code_point(p, cp)) return false;
    if (cp >= 0x80) beyond = true;
  }
  return beyond;
}

// A code that no name holds: C0, DEL and C1.
bool control_code(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

const char* caller_name(const char* server_user, char* out, std::size_t cap) {
  const bool utf8 = beyond_ascii_utf8(server_user);
  std::size_t n = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(server_user); *p != 0;) {
    char32_t c = *p;
    if (utf8) (void)next_code_point(p, c);  // valid, as beyond_ascii_utf8 found
    else ++p;
    if (control_code(c)) return "a control character in the name";
    // A byte of a name that is not UTF-8 is its code page 437 character.
    const int b = utf8 ? odt::cp437_from_unicode(c) : static_cast<int>(c);
    if (b < 0) return "a character in the name that code page 437 has no glyph for";
    if (n == kNameMost || n + 1 >= cap) return "a name longer than 35 characters";
    out[n++] = static_cast<char>(b);
  }
  out[n] = 0;
  if (n == 0) return "no name";
  for (std::size_t i = 0; i < n; ++i)
    if (out[i] != ' ') return nullptr;
  return "no name";
}

}  // namespace odp::rlogin
