// The local emulator's runs of ordinary characters: bytes fed in pieces,
// runs at a time, leave the screen, the caller's bytes and the emulator
// exactly as the same bytes stepped one at a time.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "doorkit/emulator/emulator.h"
#include "tests/support/door_run.h"
#include "tests/support/made_up_files.h"

using odk::emu::Emulator;
using odk::emu::ScreenEffects;
using testing_support::MadeUpFile;
using testing_support::visible;
using namespace std::string_literals;

namespace {

// A local screen as a session has it (the caller's window above a status
// line), an emulator, and what went to the caller.
struct Side {
  odp::Screen screen;
  ScreenEffects fx{screen};
  Emulator emu;
  std::string sent;
  std::string info;  // information codes met, as "F<code>" or "K<code>"

  Side() {
    std::vector<odp::Cell> status(160, odp::Cell{'=', 0x70});
    screen.puttext(1, 24, 80, 25, status);
    screen.window(1, 1, 80, 23);
    screen.clear_dirty();
  }

  void note(unsigned char c, Emulator::Outcome what) {
    if (what == Emulator::Outcome::code_f) info += "F"s + static_cast<char>(c);
    if (what == Emulator::Outcome::code_k) info += "K"s + static_cast<char>(c);
  }
  void by_byte(const std::string& bytes) {
    for (unsigned char c : bytes) {
      Emulator::Outcome what = emu.step(c, fx);
      if (what == Emulator::Outcome::sent) sent += static_cast<char>(c);
      note(c, what);
    }
  }
  void by_runs(const std::string& bytes) {
    std::size_t next = 0;  // the first byte not yet known to be sent
    auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    emu.feed(span, fx, [&](std::size_t i, Emulator::Outcome what) {
      sent += bytes.substr(next, i - next);
      next = i + 1;
      note(static_cast<unsigned char>(bytes[i]), what);
    });
    sent += bytes.substr(next);
  }
};

// What differs between the two sides; empty when nothing does.
std::string difference(const Side& a, const Side& b) {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const char* what = nullptr;
      if (!(a.screen.at(x, y) == b.screen.at(x, y))) what = "cell";
      else if (a.screen.dirty(x, y) != b.screen.dirty(x, y)) what = "change mark";
      if (what != nullptr)
        return std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
  if (a.screen.any_dirty() != b.screen.any_dirty()) return "any_dirty";
  if (a.screen.wherex() != b.screen.wherex() || a.screen.wherey() != b.screen.wherey())
    return "cursor";
  if (a.screen.attribute() != b.screen.attribute()) return "attribute";
  if (a.screen.bells() != b.screen.bells()) return "bells";
  if (a.sent != b.sent) return "sent " + visible(a.sent) + " against " + visible(b.sent);
  if (a.info != b.info) return "information codes " + a.info + " against " + b.info;
  if (a.emu.ansi().state() != b.emu.ansi().state()) return "ANSI state";
  if (a.emu.avatar().state() != b.emu.avatar().state()) return "AVATAR state";
  if (a.emu.avatar().inserting() != b.emu.avatar().inserting()) return "insert mode";
  return "";
}

// Inputs where a run meets what is not ordinary text: a code right after
// it, argument bytes that look like text, insert mode, the window's edge.
const std::vector<std::string> kEdges = {
    "abc\x1b[1;31mdef\x1b[0m",
    "run\x1bxafter",
    "ab\x19-\x05" "cd\x19\x1b\x02[",
    "ab\x16\x08\x05\x0a" "xy",
    "xyz\r\x16\x09" "AB\x16\x05" "C\x16\x09\r\nF\x16\x03" "GH",
    "ab\x06" "Acd\x0b" "Xef\x06",
    "\x16\x19\x03" "abc\x02tail",
    "text\x0c" "after the clear",
    "a\x00" "b\xff" "c\x07\x08\x08" "d"s,
    "\x16\x08\x17\x4b" + std::string(10, 'w') + "\r\nnext\x16\x0a\x01\x01\x01\x17\x50" "z",
    // Sequences of every form, taken whole.
    "a\x1b[?7hb\x1b[?25lc\x1b[=7hd\x1b[0 qe\x1b[1000Cf\x1b[38;5;196;1mg",
    "a\x1b(Bb\x1b" "7c\x1b[5;5Hd\x1b" "8e\x1b]0;title\x07" "f\x1bPq\x1b\\g\x1b" "Mh",
    "ab\x1b[\r2Cx\x1b[5\nX\x1b[1;3\x1b[32my\x1b[5\x18" "Cz\x06" "A",
    "row\x1b[40;5Hx\x1b[2;99Hy\x1b[1K\x1b[2K\x1b[J\x1b[1J\x1b[3G\x1b[2d\x1b[E\x1b[F",
    "abcdef\x1b[3G\x1b[2@\x1b[P\x1b[2X\x1b[L\x1b[2M\x1b[S\x1b[T\x1b[1234",
};

// Each input cut in two at every place, both pieces fed runs at a time.
TEST(Emulator_Runs, EverySplitMatchesByteAtATime) {
  for (const std::string& input : kEdges) {
    Side stepped;
    stepped.by_byte(input);
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
      Side fed;
      fed.by_runs(input.substr(0, cut));
      fed.by_runs(input.substr(cut));
      ASSERT_EQ(difference(fed, stepped), "") << visible(input) << " cut at " << cut;
    }
  }
}

// A run that wraps at column 80 of the window's last row scrolls the window
// and leaves the status line below it alone.
TEST(Emulator_Runs, RunThatWrapsOnTheLastRowScrolls) {
  Side fed;
  fed.by_runs("\x1b[23;76H" "0123456789");
  char buf[81];
  fed.screen.row_text(22, 1, 80, buf);
  EXPECT_EQ(std::string(buf).substr(75), "01234");
  fed.screen.row_text(23, 1, 80, buf);
  EXPECT_EQ(std::string(buf).substr(0, 6), "56789 ");
  fed.screen.row_text(24, 1, 80, buf);
  EXPECT_EQ(std::string(buf), std::string(80, '='));
  EXPECT_EQ(fed.screen.wherex(), 6);
  EXPECT_EQ(fed.screen.wherey(), 23);
}

// Random bytes rich in controls and in both sides' codes, fed in pieces of
// random length (none, one byte, whole lines), with the change marks
// cleared now and then as a presenter clears them.
TEST(Emulator_Runs, RandomBytesInRandomPiecesMatchByteAtATime) {
  constexpr unsigned char kCodes[] = {27, '[', ';', '1', '3', '7', 'H', 'C', 'J', 'K', 'm',
                                      's', 'u', 6, 11, 12, 22, 25, 1, 2, 5, 8, 9, 10, 13, 14,
                                      7, 0, 255};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    std::string bytes;
    for (int i = 0; i < 20000; ++i) {
      unsigned r = rng();
      if (r % 4 == 0) bytes += static_cast<char>(kCodes[(r >> 8) % sizeof kCodes]);
      else if (r % 4 == 1) bytes += static_cast<char>(r >> 24);
      else bytes += static_cast<char>('a' + (r >> 8) % 26);
    }
    Side stepped, fed;
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t n = rng() % 4 == 0 ? rng() % 3 : rng() % 300;
      std::string piece = bytes.substr(at, n);
      stepped.by_byte(piece);
      fed.by_runs(piece);
      at += piece.size();
      if (rng() % 8 == 0) {
        stepped.screen.clear_dirty();
        fed.screen.clear_dirty();
      }
      ASSERT_EQ(difference(fed, stepped), "") << "seed " << seed << " byte " << at;
    }
  }
}

// Made-up files of each kind.
struct FileKind {
  const char* name;
  std::string (MadeUpFile::*make)(std::size_t);
};
constexpr FileKind kFileKinds[] = {
    {"art", &MadeUpFile::art}, {"text", &MadeUpFile::text}, {"mixed", &MadeUpFile::mixed}};

// Whole made-up files fed in pieces of every length from none to more than
// a line, compared with the same bytes stepped one at a time after every
// piece, with the change marks cleared now and then as a presenter clears
// them.
TEST(Emulator_Runs, MadeUpFilesInPiecesMatchByteAtATime) {
  for (const FileKind& kind : kFileKinds) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      MadeUpFile made(seed);
      const std::string file = (made.*kind.make)(20000);
      std::mt19937 rng(seed);
      Side stepped, fed;
      for (std::size_t at = 0; at < file.size();) {
        const std::size_t n = rng() % 4 == 0 ? rng() % 16 : rng() % 300;
        const std::string piece = file.substr(at, n);
        stepped.by_byte(piece);
        fed.by_runs(piece);
        at += piece.size();
        ASSERT_EQ(difference(fed, stepped), "") << kind.name << " seed " << seed << " byte " << at;
        if (rng() % 6 == 0) {
          stepped.screen.clear_dirty();
          fed.screen.clear_dirty();
        }
      }
    }
  }
}

// The start of each kind of file cut in two at every place, so that every
// sequence is cut at each of its bytes, and in three at places far apart.
TEST(Emulator_Runs, MadeUpFilesCutAnywhereMatchByteAtATime) {
  for (const FileKind& kind : kFileKinds) {
    MadeUpFile made(7);
    const std::string file = (made.*kind.make)(800);
    Side stepped;
    stepped.by_byte(file);
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
      Side fed;
      fed.by_runs(file.substr(0, cut));
      const std::size_t second = (cut * 7919) % (file.size() + 1);
      if (second > cut) {
        fed.by_runs(file.substr(cut, second - cut));
        fed.by_runs(file.substr(second));
      } else {
        fed.by_runs(file.substr(cut));
      }
      ASSERT_EQ(difference(fed, stepped), "") << kind.name << " cut at " << cut;
    }
  }
}

}  // namespace
