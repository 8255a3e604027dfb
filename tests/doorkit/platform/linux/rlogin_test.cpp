// The rlogin handshake: the byte parser, the terminal types that show ANSI,
// the caller's name and the board's secret, and the whole take of a caller
// on a loopback connection, where the peer is judged before a byte is read.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "doorkit/platform/linux/rlogin.h"
#include "doorkit/platform/linux/rlogin_line.h"
#include "doorkit/platform/platform.h"
#include "tests/doorkit/platform/linux/fd_helpers.h"
#include "tests/support/door_run.h"
#include "tests/support/tcp_call.h"

namespace {

using odp::rlogin::Parser;
using odp::rlogin::Progress;
// A short name bound to the shared helper itself. Its arguments come in the order the parser
// reports them: client user, server user, terminal.
constexpr auto& handshake = testing_support::rlogin_handshake;

// Feeds bytes; the progress after the last byte fed.
Progress feed(Parser& p, const std::string& bytes) {
  // With no bytes to feed the answer is more, which the split at 0 below relies on.
  Progress last = Progress::more;
  // Feeding does not stop at done or bad, so the result also shows how the parser answers bytes
  // that come after its end. The cast keeps bytes from 0x80 up from turning negative where char is
  // signed.
  for (char c : bytes) last = p.step(static_cast<std::uint8_t>(c));
  return last;
}

}  // namespace

TEST(Rlogin_Parser, ReadsTheFourFieldsHoweverTheyAreSplit) {
  const std::string whole = handshake("s3cret", "[BBS1]Jane Doe", "ansi-bbs/38400");
  // A parser fed up to every split point, then the rest, as reads split it.
  for (std::size_t split = 0; split <= whole.size(); ++split) {
    // A fresh parser for this split, since its state carries over from the first feed to the
    // second and must not reach the next round.
    Parser p;
    Progress first = feed(p, whole.substr(0, split));
    // Short of the last byte the parser must still ask for more. At split == whole.size() there is
    // no rest to feed, and the first feed alone must finish.
    if (split < whole.size()) {
      EXPECT_EQ(first, Progress::more) << split;
      EXPECT_EQ(feed(p, whole.substr(split)), Progress::done) << split;
    } else {
      EXPECT_EQ(first, Progress::done);
    }
    EXPECT_STREQ(p.handshake().client_user.data(), "s3cret");
    EXPECT_STREQ(p.handshake().server_user.data(), "[BBS1]Jane Doe");
    EXPECT_STREQ(p.handshake().terminal.data(), "ansi-bbs/38400");
  }
  // Bytes after the handshake are the caller's, not the parser's.
  Parser p;
  // The Q is stepped through the parser after done: the answer stays done and the name stays
  // "Ann", without the extra byte.
  EXPECT_EQ(feed(p, handshake("", "Ann", "") + "Q"), Progress::done);
  EXPECT_STREQ(p.handshake().server_user.data(), "Ann");
}

TEST(Rlogin_Parser, RefusesWhatIsNoHandshake) {
  struct Case {
    std::string bytes;
    Parser::Fault fault;
  } const cases[] = {
      {"Jane\0", Parser::Fault::no_opening_nul},
      {"\r\n", Parser::Fault::no_opening_nul},
      {std::string(1, '\0') + std::string(256, 'x'), Parser::Fault::too_long},
      {handshake("", std::string(256, 'n'), ""), Parser::Fault::too_long},
      {handshake("", "Ann", std::string(64, 't')), Parser::Fault::too_long},
  };
  // The long fields are one character over what fits, 256 against 255 for the two names and 64
  // against 63 for the terminal. The second case has no closing NUL at all, so the fault must come
  // from the length and not wait for the field's end.
  for (const auto& c : cases) {
    Parser p;
    EXPECT_EQ(feed(p, c.bytes), Progress::bad) << testing_support::visible(c.bytes);
    EXPECT_EQ(p.fault(), c.fault);
    // A NUL would end a field in a good handshake; here it must not bring the parser back.
    EXPECT_EQ(p.step(0), Progress::bad);  // and stays so
  }
  // The longest fields that fit.
  Parser p;
  // The same limits from the other side: 255, 255 and 63 characters, the closing NULs not counted.
  EXPECT_EQ(feed(p, handshake(std::string(255, 'c'), std::string(255, 's'), std::string(63, 't'))),
            Progress::done);
}

TEST(Rlogin_Terminal, AnsiFromTheTypeAndTheSpeedAfterTheSlash) {
  struct Case {
    const char* terminal;
    bool ansi;
    unsigned speed;
  } const cases[] = {
      {"ansi/38400", true, 38400},   {"ANSI-BBS/115200", true, 115200},
      {"pcansi/9600", true, 9600},   {"vt100/9600", true, 9600},
      {"vt220", true, 0},            {"xterm-256color/38400", true, 38400},
      {"linux/38400", true, 38400},  {"screen.xterm-256color", true, 0},
      {"syncterm/0", true, 0},       {"dumb/9600", false, 9600},
      {"", false, 0},                {"tty33/110", false, 110},
      {"stv52/9600", false, 9600},   {"vt52/9600", false, 9600},
      {"vt510", true, 0},            {"vt5", false, 0},
      {"ansi/x", true, 0},
  };
  // The speed is 0 when there is no slash or no number after it, as in "ansi/x", and it is read
  // whether or not the type shows ANSI: "dumb/9600" gives false and 9600. Letter case does not
  // matter, and a vt name needs more than its first letters: vt510 passes, vt5 and vt52 do not.
  for (const auto& c : cases) {
    EXPECT_EQ(odp::rlogin::terminal_shows_ansi(c.terminal), c.ansi) << c.terminal;
    EXPECT_EQ(odp::rlogin::terminal_speed(c.terminal), c.speed) << c.terminal;
  }
}

TEST(Rlogin_Caller, NameAndSecret) {
  struct Case {
    const char* what;
    std::string sent;
    std::string name;  // empty: refused
  };
  // The added character is two bytes in UTF-8 and one, 0x82, in code page 437. So e35 is 70 bytes
  // long and still fits, which shows that the limit counts characters and not the bytes sent.
  std::string e35, e36;
  for (int i = 0; i < 35; ++i) e35 += "\xc3\xa9";
  e36 = e35 + "\xc3\xa9";
  // Bytes 0x80 to 0x9f are refused when sent raw but may come out of a conversion: "M\x81ller" is
  // turned away, while UTF-8 for the same letter yields 0x81. A string that is not valid UTF-8
  // throughout is kept byte for byte, as with 0xc3 followed by a space.
  const Case cases[] = {
      {"a board's tag and a name", "[BBS1]Jane Doe", "[BBS1]Jane Doe"},
      {"35 characters", std::string(35, 'n'), std::string(35, 'n')},
      {"36 characters", std::string(36, 'n'), ""},
      {"no name", "", ""},
      {"a blank name", "   ", ""},
      {"an escape sequence", "Ann\x1b[2J", ""},
      {"DEL", "Ann\x7f", ""},
      {"UTF-8, in code page 437", "Jos\xc3\xa9", "Jos\x82"},
      {"UTF-8 of two and three bytes", "J\xc3\xbcrgen Gro\xc3\x9f \xe2\x96\x91",
       "J\x81rgen Gro\xe1 \xb0"},
      {"35 characters of UTF-8", e35, std::string(35, '\x82')},
      {"36 characters of UTF-8", e36, ""},
      {"UTF-8 that code page 437 has no glyph for", "Ann \xe2\x98\xba", ""},
      {"UTF-8 of another script", "\xe5\x90\x8d\xe5\x89\x8d", ""},
      {"C1's CSI in UTF-8", "Ann\xc2\x9b" "2J", ""},
      {"C1's CSI as a byte", "Ann\x9b" "2J", ""},
      {"a code page 437 letter of C1's range", "M\x81ller", ""},
      {"code page 437 above C1's range", "Ren\xe9 \xb0\xb1", "Ren\xe9 \xb0\xb1"},
      {"broken UTF-8 is taken as code page 437", "Jos\xc3 x", "Jos\xc3 x"},
      {"an overlong form is no UTF-8", "A\xc0\xa0", "A\xc0\xa0"},
  };
  for (const Case& c : cases) {
    // Room for 35 characters and the closing NUL. The text put in beforehand makes a call that
    // reports success without writing a name fail the comparison.
    char name[36] = "unchanged";
    // Null means the name was taken; otherwise the result is the reason it was refused.
    const char* fault = odp::rlogin::caller_name(c.sent.c_str(), name, sizeof name);
    if (c.name.empty()) {
      EXPECT_NE(fault, nullptr) << c.what;
    } else {
      EXPECT_EQ(fault, nullptr) << c.what;
      // Both sides go through visible, so a mismatch in high bytes can be read in the failure
      // message.
      EXPECT_EQ(testing_support::visible(name), testing_support::visible(c.name)) << c.what;
    }
  }

  // The wrong ones differ by a missing last character, an extra one, letter case and being empty,
  // so neither a prefix match nor a case-blind match would pass.
  EXPECT_TRUE(odp::rlogin::same_secret("s3cret", "s3cret"));
  EXPECT_FALSE(odp::rlogin::same_secret("s3cre", "s3cret"));
  EXPECT_FALSE(odp::rlogin::same_secret("s3crets", "s3cret"));
  EXPECT_FALSE(odp::rlogin::same_secret("S3cret", "s3cret"));
  EXPECT_FALSE(odp::rlogin::same_secret("", "s3cret"));
}

namespace {

// A loopback connection: the door's side and a caller's side, the caller's
// bound to from (127.0.0.1 or another loopback address).
struct Call {
  // A value of -1 means no descriptor is held, and the destructor skips it. Tests check door
  // before use, because a constructor cannot return a failure.
  int door = -1, client = -1;
  explicit Call(const char* from = "127.0.0.1") {
    auto pair = testing_support::tcp_call(from);
    door = pair.door;
    client = pair.client;
  }
  // Both ends belong to this object, and it has no guard against copying, so pass it by reference:
  // a copy would close the same descriptors twice.
  ~Call() {
    if (door >= 0) ::close(door);
    if (client >= 0) ::close(client);
  }
  void send(const std::string& bytes) const {
    // In a helper, ASSERT_EQ leaves only the helper: the failure is recorded, but the test that
    // called send goes on.
    ASSERT_EQ(::write(client, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Bytes the door has not read yet.
  [[nodiscard]] int unread_by_door() const {
    // FIONREAD reports how many bytes wait in the socket without taking them, so asking does not
    // disturb what is measured.
    int n = 0;
    ::ioctl(door, FIONREAD, &n);
    return n;
  }
  // What the door wrote, once the door's side is closed: all of it.
  std::string written_by_door() {
    ::close(door);
    // The destructor must not close this number again, as the system may have given it to another
    // descriptor by then. It also means that unread_by_door has to be asked before this method.
    door = -1;
    return platform_test::drain(client, 500);
  }
};

// The sysop's log while the scope lasts.
struct LogCatch {
  // write_log is a plain function pointer, so the lambda put there cannot capture an object and
  // reaches the text through this static. All catches share the one string, and a new one empties
  // it.
  static std::string& text() {
    static std::string t;
    return t;
  }
  // Member initialisers run before the constructor's body, so this holds the earlier sink by the
  // time the body replaces it.
  void (*saved)(const char*) = odp::platform.write_log;
  LogCatch() {
    text().clear();
    odp::platform.write_log = [](const char* line) { text() += std::string(line) + "\n"; };
  }
  ~LogCatch() { odp::platform.write_log = saved; }
};

// Both directions use the door's one socket, which the ask only borrows: the call must outlive it.
// The peer list and the secret file stay at their defaults until a test sets them. Two seconds
// bound the wait if a handshake does not complete.
odp::RloginAsk ask_on(const Call& call) {
  odp::RloginAsk ask;
  ask.in_fd = ask.out_fd = call.door;
  ask.timeout_ms = 2000;
  return ask;
}

}  // namespace

TEST(Rlogin_Take, AnswersOneNulToAHandshakeThatComesAByteAtATime) {
  Call call;
  ASSERT_GE(call.door, 0);
  const std::string bytes = handshake("board", "[BBS1]Jane Doe", "xterm/19200");
  // The caller needs its own thread because the take blocks until the handshake is whole. The
  // pause between bytes makes it likely that the take sees the handshake in many small reads.
  std::thread caller([&] {
    for (char c : bytes) {
      call.send(std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    call.send("V");  // a key typed at once
  });
  odp::LineCaller got;
  // The result is kept and asserted only after the join. A failed ASSERT_TRUE before it would
  // return with the thread still joinable, and destroying such a thread ends the whole process.
  bool taken = odp::rlogin_take(ask_on(call), got);
  caller.join();
  ASSERT_TRUE(taken);
  EXPECT_STREQ(got.name, "[BBS1]Jane Doe");
  EXPECT_TRUE(got.ansi);
  EXPECT_EQ(got.rate, 19200u);
  // The key is left for the line.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Exactly the V is left. A count of 0 would mean that the take read past the NUL that ends the
  // terminal field and swallowed the caller's key.
  EXPECT_EQ(call.unread_by_door(), 1);
  EXPECT_EQ(call.written_by_door(), std::string(1, '\0'));
}

TEST(Rlogin_Take, RefusesWithoutWritingAByte) {
  testing_support::TempDir dir;
  // The secret is only "s3cret": the carriage return, the newline and the second line are not part
  // of it, as the accepted call at the end shows.
  dir.write("secret", "s3cret\r\nsecond line\n");
  const std::string secret_path = (dir.path() / "secret").string();
  ::chmod(secret_path.c_str(), 0600);
  odp::AllowList only_one;
  ASSERT_TRUE(odp::parse_allow_list("127.0.0.1/32", only_one));

  struct Case {
    const char* what;
    const char* from;
    bool only_127_0_0_1;
    bool with_secret;
    std::string bytes;
    const char* logged;
    bool reads_nothing;  // judged before a byte is read
  } const cases[] = {
      {"a peer outside the list", "127.0.0.2", true, false, handshake("", "Ann", "ansi"),
       "rlogin from 127.0.0.2 port", true},
      {"a wrong secret", "127.0.0.1", false, true, handshake("guess", "Ann", "ansi"),
       "the board's secret does not match", false},
      {"no secret", "127.0.0.1", false, true, handshake("", "Ann", "ansi"),
       "the board's secret does not match", false},
      {"a name too long", "127.0.0.1", false, false,
       handshake("", std::string(36, 'n'), "ansi"), "a name longer than 35 characters", false},
      {"no handshake", "127.0.0.1", false, false, "GET / HTTP/1.0\r\n\r\n",
       "not an rlogin handshake", false},
  };
  for (const auto& c : cases) {
    Call call(c.from);
    ASSERT_GE(call.door, 0) << c.what;
    call.send(c.bytes);
    // The handshake should have arrived in full before the take starts, so that a short unread
    // count means the take read some of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    odp::RloginAsk ask = ask_on(call);
    if (c.only_127_0_0_1) ask.allow = &only_one;
    if (c.with_secret) ask.secret_path = secret_path.c_str();
    // Set up before the take, so that its lines are caught, and anew for this case, so that the
    // text holds nothing of the case before.
    LogCatch log;
    odp::LineCaller got;
    EXPECT_FALSE(odp::rlogin_take(ask, got)) << c.what;
    EXPECT_NE(LogCatch::text().find(c.logged), std::string::npos) << c.what << ": " << LogCatch::text();
    // The log may say that the secret was wrong but must not quote the right one.
    EXPECT_EQ(LogCatch::text().find("s3cret"), std::string::npos) << c.what;
    if (c.reads_nothing) {
      // All the bytes sent are still waiting, so the refusal came from the address alone.
      EXPECT_EQ(call.unread_by_door(), static_cast<int>(c.bytes.size())) << c.what;
    }
    // This closes the door's side, so it comes after the unread count, which needs that descriptor
    // open.
    EXPECT_EQ(call.written_by_door(), "") << c.what;
  }

  // The right secret, the file's first line, is taken.
  Call call;
  // A terminal without ANSI is no ground for refusal: "dumb" is taken, with ansi false.
  call.send(handshake("s3cret", "Ann", "dumb"));
  odp::RloginAsk ask = ask_on(call);
  ask.secret_path = secret_path.c_str();
  odp::LineCaller got;
  EXPECT_TRUE(odp::rlogin_take(ask, got));
  EXPECT_FALSE(got.ansi);
  EXPECT_EQ(call.written_by_door(), std::string(1, '\0'));
}

// The secret file is the door's alone and holds a secret a board can send
// whole; anything else is refused before the handshake is read, with the
// reason in the log and never a byte of the secret.
TEST(Rlogin_Take, TheSecretFileMustBeTheDoorsAloneAndItsSecretWhole) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "secret").string();
  // 255 characters is the most the handshake's client user field carries, so a longer secret could
  // not be matched. The case that is taken adds "\r\n" to this, which shows that the line end does
  // not count toward the limit.
  const std::string longest(255, 's');
  struct Case {
    const char* what;
    std::string bytes;
    mode_t mode;
    enum { file, link, fifo } kind;
    const char* logged;  // null: taken
    std::string client_user;
  } const cases[] = {
      {"readable by others", "s3cret\n", 0644, Case::file, "other users may read or change it", ""},
      {"writable by others", "s3cret\n", 0602, Case::file, "other users may read or change it", ""},
      {"a link to a good file", "s3cret\n", 0600, Case::link, "it is a symbolic link", ""},
      {"a FIFO", "", 0600, Case::fifo, "not a regular file", ""},
      {"a secret of 256 characters", longest + "s\n", 0600, Case::file, "longer than the 255",
       ""},
      {"a secret of 300 characters, no line end", std::string(300, 's'), 0600, Case::file,
       "longer than the 255", ""},
      {"a NUL in the secret", std::string("s3\0cret\n", 8), 0600, Case::file, "holds a NUL byte",
       ""},
      {"an empty first line", "\ns3cret\n", 0600, Case::file, "holds no secret", ""},
      {"a secret of 255 characters", longest + "\r\n", 0600, Case::file, nullptr, longest},
      {"group-readable, no line end", "s3cret", 0640, Case::file, nullptr, "s3cret"},
  };
  for (const auto& c : cases) {
    // The kinds of file share one path, and mkfifo and symlink both fail if the name exists.
    // Removing a link leaves what it points to, so the target is removed by itself.
    std::filesystem::remove(path);
    std::filesystem::remove(dir.path() / "target");
    if (c.kind == Case::fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), c.mode), 0) << c.what;
    } else {
      // For the link case the content and the mode go to the target, which would be accepted under
      // its own name; the refusal can then come only from the link.
      std::string at = c.kind == Case::link ? (dir.path() / "target").string() : path;
      dir.write(std::filesystem::path(at).filename().string(), c.bytes);
      // chmod sets the exact bits whatever the umask is, which a mode such as 0602 needs.
      ASSERT_EQ(::chmod(at.c_str(), c.mode), 0) << c.what;
      if (c.kind == Case::link) {
        ASSERT_EQ(::symlink(at.c_str(), path.c_str()), 0) << c.what;
      }
    }
    Call call;
    ASSERT_GE(call.door, 0) << c.what;
    const std::string bytes = handshake(c.client_user, "Ann", "ansi");
    call.send(bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    odp::RloginAsk ask = ask_on(call);
    ask.secret_path = path.c_str();
    LogCatch log;
    odp::LineCaller got;
    // The table's null logged stands for acceptance, so the expected result follows from it.
    EXPECT_EQ(odp::rlogin_take(ask, got), c.logged == nullptr) << c.what << ": " << LogCatch::text();
    if (c.logged != nullptr) {
      EXPECT_NE(LogCatch::text().find(c.logged), std::string::npos) << c.what << ": "
                                                                     << LogCatch::text();
      // The line names the file, so the sysop can tell which one to mend.
      EXPECT_NE(LogCatch::text().find(path), std::string::npos) << c.what;
      // Searching for the first two characters also catches a log line that quotes only part of
      // "s3cret".
      EXPECT_EQ(LogCatch::text().find("s3"), std::string::npos) << c.what;
      // The whole handshake is still unread: the secret file is judged before the caller's bytes
      // are looked at.
      EXPECT_EQ(call.unread_by_door(), static_cast<int>(bytes.size())) << c.what;
      EXPECT_EQ(call.written_by_door(), "") << c.what;
    } else {
      EXPECT_EQ(call.written_by_door(), std::string(1, '\0')) << c.what;
    }
  }
}

// socat without nofork hands the door a local socket pair (a pipe, a
// terminal with its pty option) for a caller from anywhere: no address to
// judge, so only --allow's "local" lets such a line in.
TEST(Rlogin_Take, APeerItCannotSeeOnlyWhenAllowNamesLocal) {
  // Three lists that differ in what they say of a peer without an address: an address only, local
  // only, and both. A null in the table leaves the default in force.
  odp::AllowList loopback, local, address_and_local;
  ASSERT_TRUE(odp::parse_allow_list("127.0.0.1", loopback));
  ASSERT_TRUE(odp::parse_allow_list("local", local));
  ASSERT_TRUE(odp::parse_allow_list("127.0.0.1,local", address_and_local));
  struct Case {
    const char* what;
    bool pipe;  // else a socket pair
    const odp::AllowList* allow;
    bool taken;
    const char* logged;
  } const cases[] = {
      {"a socket pair, --allow by default", false, nullptr, false,
       "rlogin from a local socket: the peer behind it cannot be seen"},
      {"a socket pair, --allow=127.0.0.1", false, &loopback, false, "does not name local"},
      {"a pipe, --allow by default", true, nullptr, false, "rlogin from a pipe or terminal"},
      {"a socket pair, --allow=local", false, &local, true, ""},
      {"a pipe, --allow=127.0.0.1,local", true, &address_and_local, true, ""},
  };
  const std::string bytes = handshake("", "Ann", "ansi");
  for (const auto& c : cases) {
    // In both pairs index 0 is the reading end and index 1 the writing end: the door reads
    // to_door[0] and writes from_door[1], the caller has the other two. Pipes run one way, so two
    // are needed.
    int to_door[2], from_door[2];
    if (c.pipe) {
      ASSERT_EQ(::pipe(to_door), 0);
      ASSERT_EQ(::pipe(from_door), 0);
    } else {
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, to_door), 0);
      // A socket pair runs both ways, so the second pair is made of duplicates of the first pair's
      // ends. That gives four descriptors in the same roles as with pipes, and the closes below
      // serve both kinds.
      from_door[0] = ::dup(to_door[1]);
      from_door[1] = ::dup(to_door[0]);
    }
    // No thread is needed: these few bytes fit in the kernel's buffer, so the write returns before
    // anyone reads.
    ASSERT_EQ(::write(to_door[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    odp::RloginAsk ask;
    ask.in_fd = to_door[0];
    ask.out_fd = from_door[1];
    ask.allow = c.allow;
    ask.timeout_ms = 2000;
    LogCatch log;
    odp::LineCaller got;
    EXPECT_EQ(odp::rlogin_take(ask, got), c.taken) << c.what;
    ::close(to_door[0]);
    ::close(from_door[1]);
    if (c.taken) {
      EXPECT_STREQ(got.name, "Ann") << c.what;
      // A caller let in by local leaves no line in the log.
      EXPECT_EQ(LogCatch::text(), "") << c.what;
    } else {
      EXPECT_NE(LogCatch::text().find(c.logged), std::string::npos) << c.what << ": "
                                                                     << LogCatch::text();
    }
    // Both of the door's descriptors are closed by now. With a socket pair they are duplicates of
    // one end, and the caller's side sees the end of the stream only when the last of them is
    // gone.
    EXPECT_EQ(platform_test::drain(from_door[0], 100), c.taken ? std::string(1, '\0') : "")
        << c.what;
    ::close(to_door[1]);
    ::close(from_door[0]);
  }
}

TEST(Rlogin_Take, AHandshakeThatNeverEndsIsClosedAfterTheTimeOut) {
  Call call;
  ASSERT_GE(call.door, 0);
  // The length is given because the text holds NULs, at which a plain literal would stop: 1 + 5 +
  // 1 + 3 = 10 bytes. The server user's closing NUL is missing, so the parser still waits for
  // more.
  call.send(std::string("\0board\0Ann", 10));
  odp::RloginAsk ask = ask_on(call);
  ask.timeout_ms = 300;
  LogCatch log;
  odp::LineCaller got;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(odp::rlogin_take(ask, got));
  auto took = std::chrono::steady_clock::now() - start;
  // The lower bound allows 10 ms of slack under the 300 asked for. The upper one equals the 2000
  // that ask_on sets, so a take that ignored the shorter time would fail.
  EXPECT_GE(took, std::chrono::milliseconds(290));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  // The log counts in whole seconds, and 300 ms shows as 1 rather than 0.
  EXPECT_NE(LogCatch::text().find("no whole handshake within 1 seconds"), std::string::npos)
      << LogCatch::text();
  // Giving up on a caller writes nothing either, as with the other refusals.
  EXPECT_EQ(call.written_by_door(), "");
}
