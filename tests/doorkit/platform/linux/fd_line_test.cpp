#include "doorkit/platform/linux/fd_line.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "doorkit/platform/linux/monotonic_clock.h"
#include "doorkit/platform/linux/signals.h"
#include "doorkit/platform/platform.h"
#include "tests/doorkit/platform/linux/fd_helpers.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/door_run.h"
#include "tests/support/linux_platform_scope.h"

namespace {

using platform_test::drain;
using platform_test::Pair;
using platform_test::Pty;
using platform_test::put;

void send(odp::FdLine& line, const std::string& s) {
  line.transmit(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

std::string receive_all(odp::FdLine& line) {
  std::string out;
  while (line.status().rx_ready) out += static_cast<char>(line.receive());
  return out;
}

TEST(FdLine_Basics, OutputWaitsForFlushOrAFullBuffer) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  for (int i = 0; i < 100; ++i) send(line, "x");
  EXPECT_EQ(drain(p.b, 20), "");  // not one system call per byte
  line.flush();
  EXPECT_EQ(drain(p.b), std::string(100, 'x'));
  // A queue that fills goes out in one large write without a flush.
  send(line, std::string(odp::FdLine::kOutCap + 10, 'y'));
  EXPECT_EQ(drain(p.b).size(), odp::FdLine::kOutCap);
  line.flush();
  EXPECT_EQ(drain(p.b), std::string(10, 'y'));
}

TEST(FdLine_Basics, LargeOutputArrivesWholeOnANonBlockingSocket) {
  Pair p;
  // Inherited non-blocking: writes meet EAGAIN and must wait for room.
  ::fcntl(p.a, F_SETFL, ::fcntl(p.a, F_GETFL) | O_NONBLOCK);
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
  std::string got;
  std::thread reader([&] {
    while (got.size() < big.size()) {
      std::string part = drain(p.b, 2000);
      if (part.empty()) break;
      got += part;
    }
  });
  send(line, big);
  line.flush();
  reader.join();
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
  EXPECT_TRUE(line.status().carrier);
}

TEST(FdLine_Basics, InputIsBufferedAndCarrierIsTheOpenConnection) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  EXPECT_EQ(line.status().carrier, true);
  EXPECT_EQ(line.status().rx_ready, false);
  put(p.b, "abc");
  EXPECT_EQ(receive_all(line), "abc");
  EXPECT_EQ(line.wait_fd(), p.a);
  put(p.b, "zz");
  line.purge_input();
  EXPECT_FALSE(line.status().rx_ready);
  // Bytes sent just before the hang-up are still delivered, with carrier gone.
  put(p.b, "q");
  p.close_b();
  EXPECT_EQ(receive_all(line), "q");
  EXPECT_FALSE(line.status().carrier);  // nothing left to wait on
}

TEST(FdLine_Basics, ClosedDescriptorFailsInit) {
  odp::FdLine line;
  line.configure(250, 250, false, odp::Charset::cp437);
  EXPECT_FALSE(line.init(0));
}

TEST(FdLine_Basics, WritingToAGoneCallerIsCarrierLossNotDeath) {
  testing_support::LinuxPlatformScope handlers;  // takes them out again
  odp::install_signal_handlers();  // SIGPIPE ignored
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  p.close_b();
  send(line, "hello");
  line.flush();
  EXPECT_FALSE(line.status().carrier);
}

TEST(FdLine_Basics, PipePairReadsOneWritesTheOther) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  odp::FdLine line;
  line.configure(in[0], out[1], false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  put(in[1], "V");
  EXPECT_EQ(receive_all(line), "V");
  send(line, "menu");
  line.flush();
  EXPECT_EQ(drain(out[0]), "menu");
  ::close(in[1]);
  EXPECT_FALSE(line.status().carrier);
  for (int fd : {in[0], out[0], out[1]}) ::close(fd);
}

// A connection a board negotiated on before it handed it over: the door
// opens with no offer of its own, yet takes the caller's commands out and
// escapes its 255s as on any telnet line.
TEST(FdLine_Basics, TelnetWithoutOffersStillStripsAndEscapes) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, true, odp::Charset::cp437, false);
  ASSERT_TRUE(line.init(0));
  EXPECT_EQ(drain(p.b), "");
  put(p.b, std::string("\xff\xfb\x1f" "a\xff\xff" "b", 7));  // WILL NAWS, then keys
  EXPECT_EQ(receive_all(line), "a\xff" "b");
  EXPECT_EQ(drain(p.b), "\xff\xfe\x1f");  // DONT NAWS
  send(line, "x\xffy");
  line.flush();
  EXPECT_EQ(drain(p.b), "x\xff\xffy");
}

TEST(FdLine_Basics, TelnetNegotiatesStripsAndEscapes) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, true, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  std::string offers = drain(p.b);
  EXPECT_NE(offers.find("\xff\xfb\x01"), std::string::npos);  // WILL ECHO
  EXPECT_NE(offers.find("\xff\xfd\x03"), std::string::npos);  // DO SGA
  // A client's requests, a subnegotiation, an escaped 255 and CR NUL.
  put(p.b, std::string("\xff\xfd\x18\xff\xfa\x18\x00\x41\xff\xf0" "a\xff\xff" "b\r\0", 16));
  EXPECT_EQ(receive_all(line), "a\xff" "b\r");
  EXPECT_EQ(drain(p.b), "\xff\xfc\x18");  // WONT terminal type, answered at once
  send(line, "x\xffy");
  line.flush();
  EXPECT_EQ(drain(p.b), "x\xff\xffy");
}

TEST(FdLine_Basics, Utf8CharsetTranslatesBothWaysUnlessTurnedOff) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::utf8);
  ASSERT_TRUE(line.init(0));
  send(line, "\x1b[1;37m\xc9\xcd\xbb\r\n");
  line.flush();
  EXPECT_EQ(drain(p.b), "\x1b[1;37m\u2554\u2550\u2557\r\n");
  put(p.b, "Caf\u00e9?");
  EXPECT_EQ(receive_all(line), "Caf\x82?");
  // A form feed clears a terminal of today the way it clears a BBS one.
  send(line, "\x0c");
  line.flush();
  EXPECT_EQ(drain(p.b), "\x1b[H\x1b[2J");
  // An AVATAR caller gets raw code page 437 both ways.
  odp::line_charset_allowed(false);
  send(line, "\xc9\x0c");
  line.flush();
  EXPECT_EQ(drain(p.b), "\xc9\x0c");
  put(p.b, "\x82");
  EXPECT_EQ(receive_all(line), "\x82");
  odp::line_charset_allowed(true);
}

TEST(FdLine_Basics, TerminalIsRawWhileOpenAndRestoredAfter) {
  Pty t;
  ASSERT_GE(t.slave, 0);
  termios before{};
  ::tcgetattr(t.slave, &before);
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  odp::FdLine line;
  line.configure(t.slave, t.slave, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  termios raw{};
  ::tcgetattr(t.slave, &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  // Keys arrive one at a time, not a line at a time; LF goes out as LF.
  put(t.master, "k");
  EXPECT_EQ(receive_all(line), "k");
  send(line, "a\n");
  line.flush();
  EXPECT_EQ(drain(t.master), "a\n");
  line.deinit();
  termios after{};
  ::tcgetattr(t.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(FdLine_Basics, TerminalHangUpIsCarrierLoss) {
  auto* t = new Pty;
  odp::FdLine line;
  line.configure(t->slave, t->slave, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  ::close(t->master);
  t->master = -1;
  EXPECT_FALSE(line.status().carrier);
  line.deinit();
  delete t;
}

}  // namespace

namespace {

struct Sent {
  bool telnet;
  odp::Charset charset;
  std::vector<std::string> sends;  // one transmit() each
  std::string expected;
};

// The caller reads all the while, as a terminal does: a queue's worth of
// UTF-8 is more than a socket holds.
std::string through_line(const Sent& c) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, c.telnet, c.charset);
  if (!line.init(0)) return "<no line>";
  if (c.telnet) (void)drain(p.b, 20);  // the opening offers
  std::string received;
  std::thread caller([&] {
    char buf[65536];
    for (ssize_t n; (n = ::read(p.b, buf, sizeof buf)) > 0;)
      received.append(buf, static_cast<std::size_t>(n));
  });
  for (const auto& s : c.sends) send(line, s);
  line.flush();  // written whole before it returns
  ::shutdown(p.a, SHUT_WR);
  caller.join();
  return received;
}

}  // namespace

TEST(FdLine_Runs, TranslationHoldsAcrossRunsAndSends) {
  using odp::Charset;
  const std::string box3 = "\xe2\x94\x80";  // U+2500, code page 437 196
  const Sent cases[] = {
      // A control byte right after a run, and a run right after one.
      {false, Charset::utf8, {"ab\xc4\x0c\xc4z"}, "ab" + box3 + "\x1b[H\x1b[2J" + box3 + "z"},
      // The clear gets the cursor home after it, wherever the sends cut it.
      {false, Charset::utf8, {"\x1b[2J"}, "\x1b[2J\x1b[H"},
      {false, Charset::utf8, {"\x1b[", "2", "J", "x"}, "\x1b[2J\x1b[Hx"},
      {false, Charset::utf8, {"\x1b\x1b[2", "Jx"}, "\x1b\x1b[2J\x1b[Hx"},
      {false, Charset::utf8, {"\x1b[22J\x1b[2K\x1b[J"}, "\x1b[22J\x1b[2K\x1b[J"},
      // A clear right after the cursor home (the kit's own clear of an ANSI
      // caller's screen) needs none after it.
      {false, Charset::utf8, {"\x1b[H\x1b[2J"}, "\x1b[H\x1b[2J"},
      {false, Charset::utf8, {"\x1b[H\x1b", "[2", "Jx"}, "\x1b[H\x1b[2Jx"},
      {false, Charset::utf8, {"\x1b[H", "x\x1b[2J"}, "\x1b[Hx\x1b[2J\x1b[H"},
      {false, Charset::utf8, {"\x1b[1;1H\x1b[2J"}, "\x1b[1;1H\x1b[2J\x1b[H"},
      // The form feed already brings the cursor home first.
      {false, Charset::utf8, {"\x0c"}, "\x1b[H\x1b[2J"},
      // A code page 437 caller's terminal homes the cursor itself.
      {false, Charset::cp437, {"\x1b[2J"}, "\x1b[2J"},
      // Telnet: a 255 inside a run is doubled, at its start and end too.
      {true, Charset::cp437, {"\xff" "ab\xff\xff" "cd\xff"},
       "\xff\xff" "ab\xff\xff\xff\xff" "cd\xff\xff"},
      // UTF-8 holds no 255: code page 437 255 goes out as U+00A0 unescaped.
      {true, Charset::utf8, {"a\xff" "b"}, "a\xc2\xa0" "b"},
  };
  for (const Sent& c : cases)
    EXPECT_EQ(testing_support::visible(through_line(c)), testing_support::visible(c.expected))
        << testing_support::visible(c.sends[0]);
}

// The control bytes that draw a glyph on the PC screen: on a UTF-8 line
// each goes out as that glyph, but those a terminal acts on and those the
// kit acts on (the information codes, the form feed, the end-of-file mark)
// pass as they are; a code page 437 line and an AVATAR caller get every byte.
TEST(FdLine_Runs, ControlBytesWithAGlyphGoOutAsTheGlyphOnUtf8) {
  struct Glyph {
    std::uint8_t byte;
    const char* utf8;  // null: passes as it is
  };
  const Glyph kGlyphs[] = {
      {0, nullptr},   {1, "\u263a"},  {2, "\u263b"},  {3, "\u2665"},  {4, "\u2666"},
      {5, "\u2663"},  {6, nullptr},   {7, nullptr},   {8, nullptr},   {9, nullptr},
      {10, nullptr},  {11, nullptr},  {12, nullptr},  {13, nullptr},  {14, "\u266b"},
      {15, "\u263c"}, {16, "\u25ba"}, {17, "\u25c4"}, {18, "\u2195"}, {19, "\u203c"},
      {20, "\u00b6"}, {21, "\u00a7"}, {22, "\u25ac"}, {23, "\u21a8"}, {24, "\u2191"},
      {25, "\u2193"}, {26, nullptr},  {27, nullptr},  {28, "\u221f"}, {29, "\u2194"},
      {30, "\u25b2"}, {31, "\u25bc"}, {127, "\u2302"},
  };
  std::string raw, utf8;
  for (const Glyph& g : kGlyphs) {
    if (g.byte == 12) continue;  // the form feed is the clear, tested above
    const std::string one(1, static_cast<char>(g.byte));
    raw += "<" + one + ">";
    utf8 += "<" + (g.utf8 == nullptr ? one : std::string(g.utf8)) + ">";
  }
  EXPECT_EQ(testing_support::visible(through_line({false, odp::Charset::utf8, {raw}})),
            testing_support::visible(utf8));
  EXPECT_EQ(through_line({false, odp::Charset::cp437, {raw}}), raw);
  odp::line_charset_allowed(false);
  EXPECT_EQ(through_line({false, odp::Charset::utf8, {raw}}), raw);
  odp::line_charset_allowed(true);
  // The heart of "ANSi LOVE" on a UTF-8 line, sent on telnet too.
  EXPECT_EQ(through_line({true, odp::Charset::utf8, {"ANSi\x03LOVE\r\n"}}),
            "ANSi\u2665LOVE\r\n");
}

TEST(FdLine_Runs, RunsEndingAtTheQueuesEdgeLoseNothing) {
  // Runs of every length around the queue's size, each followed by a
  // control byte, as plain bytes, UTF-8 (three bytes each) and telnet.
  const std::size_t cap = odp::FdLine::kOutCap;
  for (std::size_t n : {cap / 3 - 4, cap / 3 - 3, cap / 3 - 1, cap / 3, cap - 1, cap, cap + 1}) {
    std::string run(n, '\xc4');
    std::string utf8;
    for (std::size_t i = 0; i < n; ++i) utf8 += "\xe2\x94\x80";
    EXPECT_EQ(through_line({false, odp::Charset::cp437, {run, "\r\n"}}), run + "\r\n") << n;
    EXPECT_EQ(through_line({false, odp::Charset::utf8, {run + "\x0c!"}}),
              utf8 + "\x1b[H\x1b[2J!")
        << n;
    std::string iacs(n, '\xff');
    EXPECT_EQ(through_line({true, odp::Charset::cp437, {iacs + "\r"}}),
              std::string(2 * n, '\xff') + "\r")
        << n;
  }
}

TEST(FdLine_Runs, Utf8CharacterCutAcrossTwoReadsArrivesOnce) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::utf8);
  ASSERT_TRUE(line.init(0));
  put(p.b, "x\xe2\x94");  // the start of U+2500
  EXPECT_EQ(receive_all(line), "x");
  put(p.b, "\x80y");
  EXPECT_EQ(receive_all(line), "\xc4y");
}

TEST(FdLine_Runs, AvatarCallerGetsTheClearUntouched) {
  odp::line_charset_allowed(false);
  std::string got = through_line({false, odp::Charset::utf8, {"\x1b[2J\x0c"}});
  odp::line_charset_allowed(true);
  EXPECT_EQ(testing_support::visible(got), testing_support::visible("\x1b[2J\x0c"));
}

namespace {
int g_served = 0;
int g_reader_fd = -1;
std::string* g_taken = nullptr;
}  // namespace

TEST(FdLine_Stalled, OutputWaitingForTheCallerLetsTheKitServeMeanwhile) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  g_served = 0;
  g_reader_fd = p.b;
  std::string taken;
  g_taken = &taken;
  odp::platform.output_blocked = [](odp::Ticks& next) {
    // The kit's pass; the third one finds the caller reading again.
    next = 0;
    if (++g_served >= 3) *g_taken += drain(g_reader_fd, 5);
    return true;
  };
  const std::string big(2 << 20, 'b');
  send(line, big);
  line.flush();
  odp::platform.output_blocked = nullptr;
  taken += drain(p.b, 50);
  EXPECT_GE(g_served, 3);
  EXPECT_EQ(taken.size(), big.size());
  EXPECT_TRUE(line.status().carrier);
}

TEST(FdLine_Stalled, ASignalWhileOutputWaitsWakesTheWaitOnceNotOverAndOver) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  testing_support::LinuxPlatformScope handlers;  // takes them out again
  odp::install_signal_handlers();
  odp::MonotonicClock clock;
  odp::platform.clock = &clock;
  g_served = 0;
  odp::platform.output_blocked = [](odp::Ticks& next) {
    // The first pass sees a resize of the sysop's terminal; the kit wants
    // to be called again only seconds later.
    if (++g_served == 1) ::raise(SIGWINCH);
    next = odp::platform.clock->now() + 100;
    return true;
  };
  std::string taken;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    taken = drain(p.b, 50);
  });
  const std::string big(2 << 20, 'w');
  send(line, big);
  line.flush();
  reader.join();
  odp::platform.output_blocked = nullptr;
  odp::platform.clock = nullptr;
  taken += drain(p.b, 50);
  EXPECT_EQ(taken.size(), big.size());
  // A wake left in the signal pipe would make every later wait return at
  // once: thousands of passes in the 400 ms the caller took nothing.
  EXPECT_LT(g_served, 20);
}

TEST(FdLine_Stalled, CallerWhoTakesNothingWhileTheKitCannotServeIsGoneSoon) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  odp::platform.output_blocked = [](odp::Ticks&) { return false; };  // the session is ending
  double start = platform_test::seconds_now();
  send(line, std::string(2 << 20, 'n'));
  line.flush();
  double waited = platform_test::seconds_now() - start;
  odp::platform.output_blocked = nullptr;
  EXPECT_FALSE(line.status().carrier);
  EXPECT_GE(waited, odp::FdLine::kEndingSeconds - 0.5);
  EXPECT_LT(waited, odp::FdLine::kEndingSeconds + 2);
}

// Art-like bytes (high glyphs, control glyphs, escapes, the clear and its
// pieces, form feeds, plain text) cut into sends of every size: the line
// sends what translating one byte at a time sends.
TEST(FdLine_Runs, Utf8LineSendsWhatTranslatingByteByByteSends) {
  std::uint32_t r = 26;
  auto pick = [&](std::uint32_t n) {
    r = r * 1664525u + 1013904223u;
    return (r >> 8) % n;
  };
  const std::string pieces[] = {"\x1b[2J", "\x1b[", "2J", "\x1b", "\x0c", "text ", "\x1b[0;1;33m",
                                "\xdb\xdb\xb1", "\x03\x1a\x7f", "\r\n", "\x1b[22J", "\xff",
                                "\x1b[H", "H\x1b[2"};
  std::string raw;
  while (raw.size() < 30000) {
    if (pick(3) == 0) raw += static_cast<char>(pick(256));
    else raw += pieces[pick(std::size(pieces))];
  }
  const std::string expected = testing_support::caller_bytes(raw, false, true);
  for (std::uint32_t most : {1u, 3u, 7u, 64u, 1000u, 40000u}) {
    Sent c{false, odp::Charset::utf8, {}, expected};
    for (std::size_t at = 0; at < raw.size();) {
      std::size_t n = std::min<std::size_t>(raw.size() - at, 1 + pick(most));
      c.sends.push_back(raw.substr(at, n));
      at += n;
    }
    const std::string got = through_line(c);
    ASSERT_EQ(got.size(), expected.size()) << "sends of at most " << most;
    EXPECT_TRUE(got == expected) << "sends of at most " << most;
  }
}

namespace {

// Dense art: runs of shades and blocks, colour changes, text, and a 255 now
// and then.
std::string dense_art(std::size_t n, std::uint32_t seed) {
  std::uint32_t r = seed;
  auto pick = [&](std::uint32_t k) {
    r = r * 1664525u + 1013904223u;
    return (r >> 8) % k;
  };
  std::string art;
  while (art.size() < n) {
    switch (pick(5)) {
      case 0: art.append(1 + pick(8), static_cast<char>(0xB0 + pick(4))); break;
      case 1: art.append(1 + pick(6), static_cast<char>(0xDB + pick(5))); break;
      case 2: art += "\x1b[1;3" + std::to_string(pick(8)) + "m"; break;
      case 3: art += " ballotry "; break;
      default: art += pick(40) == 0 ? "\xff" : "\r\n";
    }
  }
  art.resize(n);
  return art;
}

}  // namespace

// A clear that two sends cut at any place, among long runs of art that the
// line translates in large steps, and form feeds and 255s beside them.
TEST(FdLine_Runs, Utf8ClearCutAtAnyPlaceBetweenLongRunsGetsItsHome) {
  const std::string raw = dense_art(9000, 1) + "\x1b[2J" + dense_art(20000, 2) + "\x0c" +
                          dense_art(3000, 3) + "\x1b\x1b[2J\x1b[2J" + dense_art(700, 4) + "\x1b[2J";
  const std::string expected = testing_support::caller_bytes(raw, false, true);
  std::vector<std::size_t> cuts;
  for (std::size_t at = raw.find('\x1b' + std::string("[2J")); at != std::string::npos;
       at = raw.find("\x1b[2J", at + 1))
    for (std::size_t c = at; c <= at + 4; ++c) cuts.push_back(c);
  const std::size_t ff = raw.find('\x0c');
  for (std::size_t c : {std::size_t{0}, std::size_t{1}, ff, ff + 1, raw.size() - 1})
    cuts.push_back(c);
  for (bool telnet : {false, true})
    for (std::size_t c : cuts) {
      const std::string got =
          through_line({telnet, odp::Charset::utf8, {raw.substr(0, c), raw.substr(c)}, expected});
      ASSERT_EQ(got.size(), expected.size()) << "cut at " << c << (telnet ? ", telnet" : "");
      EXPECT_TRUE(got == expected) << "cut at " << c << (telnet ? ", telnet" : "");
    }
}

namespace {

// A caller who takes output slowly, in small reads, until it has `want`
// bytes or a few seconds pass.
std::string read_slowly(int fd, std::size_t want) {
  std::string got;
  const double give_up = platform_test::seconds_now() + 10;
  while (got.size() < want && platform_test::seconds_now() < give_up) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[1500];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return got;
}

}  // namespace

// Long runs that need no translation go to the line from the door's own
// bytes, in one write with what is queued before them; a line with little
// room takes them a piece at a time, and the sends before, between and after
// them, queued or translated, keep their places.
TEST(FdLine_Straight, LongRunsALineTakesInPiecesArriveWholeAndInOrder) {
  struct Case {
    const char* name;
    bool pipe;  // a pipe (blocking, shared with the board) or a socket
    bool telnet;
    odp::Charset charset;  // on UTF-8, long stretches of text go straight
  } const cases[] = {
      {"socket", false, false, odp::Charset::cp437},
      {"pipe", true, false, odp::Charset::cp437},
      {"telnet socket", false, true, odp::Charset::cp437},
      {"UTF-8 socket", false, false, odp::Charset::utf8},
      {"UTF-8 telnet pipe", true, true, odp::Charset::utf8},
  };
  std::string text;
  while (text.size() < 20000) text += "The caller votes on a question of the board.\r\n";
  const std::vector<std::string> sends = {
      "menu\r\n", dense_art(10000, 6), dense_art(100000, 7), "x",
      std::string(2 * odp::FdLine::kStraightRun + 5, 'y'),
      "\xff" + dense_art(odp::FdLine::kStraightRun, 8) + "\xff",
      text + "\x1b[2J" + text + "\x0c" + text, text + "\x1b[", "2J" + text + "\xc4" + text,
      "bye\r\n"};
  std::string raw;
  for (const auto& s : sends) raw += s;
  for (const Case& c : cases) {
    int fds[2];
    if (c.pipe) {
      ASSERT_EQ(::pipe(fds), 0);
      ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    } else {
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
      int small = 4096;
      ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    const int reader_fd = fds[0], line_fd = fds[1];
    {
      odp::FdLine line;
      line.configure(line_fd, line_fd, c.telnet, c.charset);
      ASSERT_TRUE(line.init(0)) << c.name;
      if (c.telnet) (void)drain(reader_fd, 20);  // the opening offers
      const std::string expected = testing_support::caller_bytes(raw, c.telnet, c.charset == odp::Charset::utf8);
      std::string got;
      std::thread reader([&] { got = read_slowly(reader_fd, expected.size()); });
      for (const auto& s : sends) send(line, s);
      line.flush();
      reader.join();
      EXPECT_TRUE(line.status().carrier) << c.name;
      ASSERT_EQ(got.size(), expected.size()) << c.name;
      EXPECT_TRUE(got == expected) << c.name;
    }
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST(FdLine_Straight, ALongRunToAGoneCallerIsCarrierLoss) {
  testing_support::LinuxPlatformScope handlers;  // takes them out again
  odp::install_signal_handlers();  // SIGPIPE ignored
  for (bool pipe : {false, true}) {
    int fds[2];
    ASSERT_EQ(pipe ? ::pipe(fds) : ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ::close(fds[0]);
    odp::FdLine line;
    line.configure(fds[1], fds[1], false, odp::Charset::cp437);
    ASSERT_TRUE(line.init(0));
    send(line, std::string(4 * odp::FdLine::kStraightRun, 'z'));
    EXPECT_FALSE(line.status().carrier) << (pipe ? "pipe" : "socket");
    send(line, "after");  // nothing more is tried
    line.flush();
    EXPECT_FALSE(line.status().carrier);
    line.deinit();
    ::close(fds[1]);
  }
}
