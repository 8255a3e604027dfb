// The real door sends a 64 KB opening screen over a real line (a
// pseudo-terminal as the caller's connection): the caller receives the file
// byte for byte, with only the information codes replaced by the caller's
// data and the one page prompt that the caller answers with "=".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_run.h"
#include "tests/support/spawned_door.h"

using testing_support::dorinfo;
using testing_support::SpawnedDoor;
using testing_support::TempDir;
using testing_support::visible;

namespace {

const std::string kPrompt = "Continue? [Y/n/=]";

// Art as a pack would hold it: colour and cursor sequences, AVATAR codes,
// block characters and text, every item complete, lines ending CR LF. No
// zero byte: the sender takes one as the end of its line.
// Information codes stand at known places; where they stand, and where a
// form feed does, the caller receives shown instead.
struct Art {
  std::string file;
  std::string shown;
};

Art make_art(std::size_t size) {
  std::mt19937 rng(1993);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  Art art;
  // An AVATAR command's argument, any but the end-of-file mark: the file
  // goes to an ANSI caller, for whom a mark ends it wherever it stands.
  auto argument = [](unsigned v) { return static_cast<char>(v == 26 ? 27 : v); };
  auto both = [&](const std::string& s) {
    art.file += s;
    // A form feed (here an AVATAR command's argument) reaches an ANSI
    // caller as the cursor home and the ANSI clear.
    for (char c : s) art.shown += c == '\x0c' ? std::string("\x1b[H\x1b[2J") : std::string(1, c);
  };
  int line = 0;
  while (art.file.size() < size) {
    ++line;
    if (line % 50 == 0) {
      art.file += "Hello \x06" "A, \x0bQ minutes left.";
      art.shown += "Hello Ann Lee, 60 minutes left.";
    }
    unsigned items = 4 + pick(12);
    for (unsigned i = 0; i < items; ++i) {
      switch (pick(7)) {
        case 0: both("\x1b[" + std::to_string(pick(2)) + ";" + std::to_string(30 + pick(8)) + ";" +
                     std::to_string(40 + pick(8)) + "m"); break;
        case 1: both("\x1b[" + std::to_string(1 + pick(23)) + ";" + std::to_string(1 + pick(80)) +
                     "H"); break;
        case 2: both(std::string("\x16\x01", 2) + argument(1 + pick(255))); break;
        case 3: both(std::string("\x19", 1) + static_cast<char>(0xB0 + pick(4)) +
                     argument(1 + pick(40))); break;
        case 4: {
          std::string blocks;
          for (unsigned k = 0; k < 1 + pick(10); ++k) blocks += static_cast<char>(0x80 + pick(128));
          both(blocks);
          break;
        }
        case 5: both(std::string(1 + pick(6), ' ') + "ballotry"); break;
        case 6: both("\x16\x19\x03" "\xdc\xdf\xdb" + std::string(1, static_cast<char>(1 + pick(9)))); break;
      }
    }
    both("\r\n");
  }
  return art;
}

// The first n lines of text, each up to and including its line feed.
std::size_t lines_end(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return at;
}

TEST(DisplayFileE2E_Line, SixtyFourKilobytesArriveByteForByte) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 38400, true));
  Art art = make_art(64 * 1024);
  ASSERT_GE(art.file.size(), 64u * 1024);
  dir.write("ballotry.ANS", art.file);

  auto start = std::chrono::steady_clock::now();
  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
  ASSERT_TRUE(door.read_until(kPrompt)) << visible(door.output());
  door.send("=");
  // The page ends at a line's end, once its rows fill the caller's screen:
  // by line 22 at the latest, earlier where lines run past 80 columns.
  const std::size_t first_byte = door.output().find(art.shown.substr(0, 64));
  ASSERT_NE(first_byte, std::string::npos);
  const std::size_t page = door.output().find(kPrompt) - first_byte;
  ASSERT_LE(page, lines_end(art.shown, 21));
  ASSERT_EQ(art.shown[page - 1], '\n');
  std::string erase;
  for (int i = 0; i < 17; ++i) erase += "\b \b";
  std::string expected = art.shown.substr(0, page) + kPrompt + erase + art.shown.substr(page);
  ASSERT_TRUE(door.read_until(expected.substr(expected.size() - 64)))
      << door.output().size() << " of " << expected.size() << ": "
      << visible(door.output().substr(door.output().size() - 200)) << "\nstderr: "
      << dir.read("stderr.txt");
  auto elapsed = std::chrono::steady_clock::now() - start;

  // Start-up may send a colour code before the file; the file's first page
  // follows it directly.
  const std::string& got = door.output();
  std::size_t begin = got.find(art.shown.substr(0, page));
  ASSERT_NE(begin, std::string::npos);
  EXPECT_LT(begin, 32u) << visible(got.substr(0, begin));
  std::string received = got.substr(begin);
  ASSERT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "first difference at byte "
                                    << std::mismatch(received.begin(), received.end(),
                                                     expected.begin()).first - received.begin();
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  std::printf("64 KB display file over the line in %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));

  door.send(" ");  // past the opening screen
  ASSERT_TRUE(door.read_until("Enter Command"));
  door.hang_up();
  EXPECT_EQ(door.wait_exit(), 1);
}

// A terminal of today (pyte) draws what the caller received; the rows of its
// screen, or nothing when pyte is not there.
std::vector<std::string> render(const TempDir& dir, const std::string& received) {
  dir.write("received.bin", received);
  // As terminals do, a sequence with more parameters than its command takes
  // ignores the rest (pyte would stop there).
  dir.write("render.py",
            "import inspect, pyte\n"
            "class Screen(pyte.Screen):\n"
            "    pass\n"
            "def lenient(f, n):\n"
            "    return lambda self, *a, **k: f(self, *a[:n], **k)\n"
            "for name in set(pyte.Stream.csi.values()):\n"
            "    f = getattr(pyte.Screen, name)\n"
            "    if not f.__code__.co_flags & inspect.CO_VARARGS:\n"
            "        setattr(Screen, name, lenient(f, f.__code__.co_argcount - 1))\n"
            "screen = Screen(80, 24)\n"
            "pyte.ByteStream(screen).feed(open('received.bin', 'rb').read())\n"
            "print('\\n'.join(screen.display))\n");
  std::string script = "cd '" + dir.path().string() +
                       "' && /usr/bin/python3 render.py > rendered.txt 2> render_error.txt";
  if (std::system(script.c_str()) != 0) return {};
  std::vector<std::string> rows;
  std::istringstream in(dir.read("rendered.txt"));
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// Rows of dense colour art, a colour change before every cell, are long
// enough that the page pause falls due in the middle of a colour sequence.
// The caller's terminal still draws every row whole: the prompt waited for
// the end of the row, and the SAUCE record after the end-of-file mark is
// not shown.
TEST(DisplayFileE2E_Art, APauseDueInsideASequenceLeavesThePictureWhole) {
  if (std::system("/usr/bin/python3 -c 'import pyte' 2>/dev/null") != 0)
    GTEST_SKIP() << "needs python3-pyte (apt-get install python3-pyte) to render the caller's screen";
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 38400, true));
  // Fourteen lines before the art, so that the page is full inside its
  // rows, which are read in pieces that end inside a colour sequence.
  std::string art;
  for (int i = 0; i < 14; ++i) art += "before the art\r\n";
  art += "\x1b[2J\x1b[HTHE ART\r\n";
  const int kRows = 10;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < 80; ++c) art += "\x1b[1;3" + std::to_string((r + c) % 8) + "m\xdb";
    art += "\x1b[0m\r\n";
  }
  art += "END\r\n\x1aSAUCE00Title of the art" + std::string(100, ' ');
  dir.write("ballotry.ANS", art);

  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {"--charset=utf8"},
                   (dir.path() / "stderr.txt").string());
  ASSERT_TRUE(door.read_until(kPrompt)) << visible(door.output());
  door.send("y");
  ASSERT_TRUE(door.read_until("END\r\n")) << visible(door.output());
  door.pump(200);
  const std::string received = door.output();
  EXPECT_EQ(received.find("SAUCE"), std::string::npos);

  std::vector<std::string> rows = render(dir, received);
  ASSERT_EQ(rows.size(), 24u) << dir.read("render_error.txt");
  const std::string full_row = [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += "\u2588";
    return s;
  }();
  EXPECT_EQ(rows[0].substr(0, 7), "THE ART");
  for (int r = 1; r <= kRows; ++r) EXPECT_EQ(rows[r], full_row) << "row " << r + 1;
  EXPECT_EQ(rows[kRows + 1].substr(0, 3), "END");
  for (const std::string& row : rows) {
    EXPECT_EQ(row.find("Continue"), std::string::npos) << row;
    EXPECT_EQ(row.find("SAUCE"), std::string::npos) << row;
  }
  door.hang_up();
  EXPECT_EQ(door.wait_exit(), 1);
}

// The glyph bytes below 32 and 127 in a display file: a UTF-8 caller gets
// each as its glyph, but the terminal's own controls as they are; a code
// page 437 caller gets every byte as it is.
TEST(DisplayFileE2E_Art, GlyphBytesReachAUtf8CallerAsTheirGlyphs) {
  // Each byte between "<" and ">"; the information codes, the form feed and
  // the end-of-file mark are the kit's and stand elsewhere.
  const std::pair<int, const char*> kBytes[] = {
      {1, "\u263a"},  {2, "\u263b"},  {3, "\u2665"},  {4, "\u2666"},  {5, "\u2663"},
      {7, nullptr},   {8, nullptr},   {9, nullptr},   {10, nullptr},  {13, nullptr},
      {14, "\u266b"}, {15, "\u263c"}, {16, "\u25ba"}, {17, "\u25c4"}, {18, "\u2195"},
      {19, "\u203c"}, {20, "\u00b6"}, {21, "\u00a7"}, {22, "\u25ac"}, {23, "\u21a8"},
      {24, "\u2191"}, {25, "\u2193"}, {27, nullptr},  {28, "\u221f"}, {29, "\u2194"},
      {30, "\u25b2"}, {31, "\u25bc"}, {127, "\u2302"},
  };
  std::string file = "GLYPHS:", utf8 = "GLYPHS:";
  for (const auto& [byte, glyph] : kBytes) {
    const std::string one(1, static_cast<char>(byte));
    file += '<';
    file += one;
    file += '>';
    utf8 += '<';
    utf8 += glyph == nullptr ? one : std::string(glyph);
    utf8 += '>';
  }
  file += ":END\r\n";
  utf8 += ":END\r\n";
  for (bool on_utf8 : {true, false}) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 38400, true));
    dir.write("ballotry.ANS", file);
    std::vector<std::string> args;
    if (on_utf8) args.push_back("--charset=utf8");
    SpawnedDoor door(BALLOTRY_BIN, dir.path(), args, (dir.path() / "stderr.txt").string());
    ASSERT_TRUE(door.read_until(":END\r\n")) << visible(door.output());
    const std::string& got = door.output();
    std::size_t at = got.find("GLYPHS:");
    ASSERT_NE(at, std::string::npos);
    const std::string& expected = on_utf8 ? utf8 : file;
    EXPECT_EQ(visible(got.substr(at, expected.size())), visible(expected)) << on_utf8;
    door.hang_up();
    EXPECT_EQ(door.wait_exit(), 1);
  }
}

TEST(DisplayFileE2E_Line, HangUpCodeInTheOpeningScreenEndsTheCallWithCodeTwo) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 38400, true));
  dir.write("ballotry.ANS", "Goodbye, \x06W.\r\n\x0bXnever shown");
  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
  EXPECT_EQ(door.wait_exit(), 2);
  EXPECT_NE(door.output().find("Goodbye, Ann.\r\n"), std::string::npos) << visible(door.output());
  EXPECT_EQ(door.output().find("never"), std::string::npos);
}

}  // namespace
