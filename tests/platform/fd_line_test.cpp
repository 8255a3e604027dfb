/*
 * Drives odp::FdLine over real descriptors (connected pairs, pipes and a pseudo-terminal) while
 * the test holds the far end. A test names the read and write descriptors, the telnet flag and the
 * character set with configure(), and init(0) must succeed before the line carries data. Output
 * queues in transmit() until flush() or a full buffer sends it, and drain() reads it at the far
 * end. Input is put() there and collected through status().rx_ready and receive(). The switch
 * behind line_charset_allowed() is shared by the process, so a test that changes it has to set it
 * back.
 */
#include "doorkit/platform/linux/fd_line.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <thread>

#include "doorkit/platform/linux/signals.h"
#include "tests/platform/fd_helpers.h"

namespace {

using platform_test::drain;
using platform_test::Pair;
using platform_test::Pty;
using platform_test::put;

void send(odp::FdLine& line, const std::string& s) {
  line.transmit(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

// Stops at the first moment status() reports nothing ready, so the far end must have written its
// bytes before this is called.
std::string receive_all(odp::FdLine& line) {
  std::string out;
  while (line.status().rx_ready) out += static_cast<char>(line.receive());
  return out;
}

TEST(FdLine, OutputWaitsForFlushOrAFullBuffer) {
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
  // Of the kOutCap + 10 bytes sent, exactly kOutCap leave by themselves; the last 10 stay queued
  // until the flush below.
  EXPECT_EQ(drain(p.b).size(), odp::FdLine::kOutCap);
  line.flush();
  EXPECT_EQ(drain(p.b), std::string(10, 'y'));
}

TEST(FdLine, LargeOutputArrivesWholeOnANonBlockingSocket) {
  Pair p;
  // Inherited non-blocking: writes meet EAGAIN and must wait for room.
  ::fcntl(p.a, F_SETFL, ::fcntl(p.a, F_GETFL) | O_NONBLOCK);
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
  std::string got;
  // The far end is read on a second thread because the writer waits for room: with both ends on
  // one thread, nothing would empty the connection while send() waits.
  std::thread reader([&] {
    while (got.size() < big.size()) {
      std::string part = drain(p.b, 2000);
      // An empty drain ends the loop, so lost output shows up as a size mismatch instead of a join
      // that never returns.
      if (part.empty()) break;
      got += part;
    }
  });
  send(line, big);
  line.flush();
  // got is written by the reader without a lock, so it may be read here only after the join.
  reader.join();
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
  EXPECT_TRUE(line.status().carrier);
}

TEST(FdLine, InputIsBufferedAndCarrierIsTheOpenConnection) {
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
  // The two bytes are dropped unread; the carrier test below then starts from an empty input.
  line.purge_input();
  EXPECT_FALSE(line.status().rx_ready);
  // Bytes sent just before the hang-up are still delivered, with carrier gone.
  put(p.b, "q");
  p.close_b();
  EXPECT_EQ(receive_all(line), "q");
  EXPECT_FALSE(line.status().carrier);  // nothing left to wait on
}

TEST(FdLine, ClosedDescriptorFailsInit) {
  odp::FdLine line;
  // Relies on the test process having no descriptor 250 open.
  line.configure(250, 250, false, odp::Charset::cp437);
  EXPECT_FALSE(line.init(0));
}

TEST(FdLine, WritingToAGoneCallerIsCarrierLossNotDeath) {
  // An unhandled SIGPIPE would end the whole process, so the write runs in a child. Its codes tell
  // the failures apart: 2 when init fails, 3 when the carrier is still reported after the write.
  int code = platform_test::in_child([] {
    odp::install_signal_handlers();  // SIGPIPE ignored
    Pair p;
    odp::FdLine line;
    line.configure(p.a, p.a, false, odp::Charset::cp437);
    if (!line.init(0)) return 2;
    p.close_b();
    send(line, "hello");
    line.flush();
    return line.status().carrier ? 3 : 0;
  });
  EXPECT_EQ(code, 0);
}

TEST(FdLine, PipePairReadsOneWritesTheOther) {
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
  // The output pipe is still open here, so it is the end of input on in[0] that counts as carrier
  // loss.
  EXPECT_FALSE(line.status().carrier);
  for (int fd : {in[0], out[0], out[1]}) ::close(fd);
}

TEST(FdLine, TelnetNegotiatesStripsAndEscapes) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, true, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  // init() has sent the offers without a flush. Draining them here leaves only the reply for the
  // later check.
  std::string offers = drain(p.b);
  EXPECT_NE(offers.find("\xff\xfb\x01"), std::string::npos);  // WILL ECHO
  EXPECT_NE(offers.find("\xff\xfd\x03"), std::string::npos);  // DO SGA
  // A client's requests, a subnegotiation, an escaped 255 and CR NUL.
  put(p.b, std::string("\xff\xfd\x18\xff\xfa\x18\x00\x41\xff\xf0" "a\xff\xff" "b\r\0", 16));
  // Of the 16 bytes put, 3 are the request and 7 the subnegotiation; the other 6 become 4 data
  // bytes, as FF FF gives one FF and CR NUL gives CR.
  EXPECT_EQ(receive_all(line), "a\xff" "b\r");
  EXPECT_EQ(drain(p.b), "\xff\xfc\x18");  // WONT terminal type, answered at once
  send(line, "x\xffy");
  line.flush();
  EXPECT_EQ(drain(p.b), "x\xff\xffy");
}

TEST(FdLine, Utf8CharsetTranslatesBothWaysUnlessTurnedOff) {
  Pair p;
  odp::FdLine line;
  line.configure(p.a, p.a, false, odp::Charset::utf8);
  ASSERT_TRUE(line.init(0));
  send(line, "\x1b[1;37m\xc9\xcd\xbb\r\n");
  line.flush();
  // The three frame bytes become Unicode characters, while the colour sequence and the line end
  // pass through unchanged.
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
  // Left off, this would stop the translation for later lines in the same process.
  odp::line_charset_allowed(true);
}

TEST(FdLine, TerminalIsRawWhileOpenAndRestoredAfter) {
  Pty t;
  ASSERT_GE(t.slave, 0);
  termios before{};
  ::tcgetattr(t.slave, &before);
  // Echo has to be on beforehand, or finding it off later would prove nothing.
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

TEST(FdLine, TerminalHangUpIsCarrierLoss) {
  auto* t = new Pty;
  odp::FdLine line;
  line.configure(t->slave, t->slave, false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  ::close(t->master);
  // After the close the number may be reused for another descriptor, so it is cleared before t is
  // deleted.
  t->master = -1;
  EXPECT_FALSE(line.status().carrier);
  line.deinit();
  delete t;
}

}  // namespace
