// The rlogin handshake that opens a connection from a board or a door
// server: a NUL, then the client's user name, the server's user name and
// the terminal with its speed ("ansi-bbs/38400"), each ending in a NUL. The
// door answers one NUL once it takes the caller. The parser takes a byte at
// a time, so a handshake split anywhere resumes where it stopped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace odp::rlogin {

struct Handshake {
  // Boards send their shared secret as the client user name, and the
  // caller's name (with a tag of the board's, "[BBS1]Jane Doe") as the
  // server user name.
  std::array<char, 256> client_user{};
  std::array<char, 256> server_user{};
  std::array<char, 64> terminal{};
};

enum class Progress { more, done, bad };

class Parser {
 public:
  enum class Fault { none, no_opening_nul, too_long };

  // Takes the next byte of the connection. After done or bad, further bytes
  // are not looked at.
  [[nodiscard]] Progress step(std::uint8_t b);
  [[nodiscard]] const Handshake& handshake() const { return h_; }
  [[nodiscard]] Fault fault() const { return fault_; }

 private:
  enum class State { opening, client_user, server_user, terminal, done, bad };
  // Adds b to the field being read; false when it has no room left.
  bool add(char* field, std::size_t cap, std::uint8_t b);
  State state_ = State::opening;
  Fault fault_ = Fault::none;
  std::size_t len_ = 0;
  Handshake h_;
};

// The terminal type of "type/speed" shows ANSI: ansi, ansi-bbs, pcansi,
// vt100 and its kin, xterm and its kin, linux, screen, tmux, rxvt, putty,
// syncterm (any case).
[[nodiscard]] bool terminal_shows_ansi(const char* terminal);

// The speed after the slash of "type/speed"; 0 when none is told.
[[nodiscard]] unsigned terminal_speed(const char* terminal);

// True when the texts are the same; the time taken does not depend on where
// they differ, so a secret cannot be guessed a byte at a time.
[[nodiscard]] bool same_secret(const char* given, const char* secret);

// The caller's name from a server user name, into out (room for cap bytes,
// at least 36), in code page 437: a name in UTF-8 (boards send "José"
// so) comes as the code page 437 characters it holds. Returns null, or
// why it is no caller's name: not 1 to 35 characters, or blank; a control
// character (C1's 128 to 159 included, which some terminals act on, in a
// name that is not UTF-8), or a character code page 437 has no glyph for.
[[nodiscard]] const char* caller_name(const char* server_user, char* out, std::size_t cap);

}  // namespace odp::rlogin
