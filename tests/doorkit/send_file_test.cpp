// Sending display files: which file is chosen, page pauses and the answers
// to them, and what reaches the caller and the local screen.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"
#include "tests/support/pyte_screen.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;
using testing_support::visible;
using namespace std::string_literals;

namespace {

const std::string kPrompt = "Continue? [Y/n/=]";

std::string erase_prompt() {
  std::string s;
  for (int i = 0; i < 17; ++i) s += "\b \b";
  return s;
}

enum class Mode { plain, ansi, avatar };

struct Scene {
  Mode mode = Mode::ansi;
  int rate = 2400;
  std::map<std::string, std::string> files;
  std::function<void()> before;  // runs after the session opened
};

// Opens a session in a directory holding the files, then sends name. The
// run's exit code is 100 plus the sender's result.
DoorRun send(odp::fake::World& w, const Scene& s, const char* name = "ballotry") {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", s.rate, s.mode != Mode::plain));
  for (const auto& [file, bytes] : s.files) dir.write(file, bytes);
  return run_session(dir.path(), w, [&] {
    od_init();
    if (s.mode == Mode::avatar) od_control.od_avatar = 1;
    if (s.before) s.before();
    odp::fake::current_world()->line.tx.clear();
    odp::fake::current_world()->line.transmit_calls = 0;
    int result = od_send_file(name);
    odp::flush_all();
    odp::platform.end_process(100 + result);
  });
}

// Lines "line 1\r\n" to "line n\r\n", from first to last.
std::string lines(int first, int last) {
  std::string s;
  for (int i = first; i <= last; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

std::string trimmed_row(const DoorRun& r, int y) {
  std::string s = r.row(y);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
    ++n;
  return n;
}

TEST(SendFile_Choice, RichestKindTheCallerTakesThatExists) {
  struct Case {
    const char* what;
    Mode mode;
    std::vector<std::string> present;  // each file holds its kind; a trailing "/" makes a folder
    const char* name;
    int result;
    const char* shown;
  };
  const Case kCases[] = {
      {"ansi takes the text file when alone", Mode::ansi, {"ballotry.ASC"}, "ballotry", 1, "ASC"},
      {"ansi prefers ANSI", Mode::ansi, {"ballotry.AVT", "ballotry.ANS", "ballotry.ASC"},
       "ballotry", 1, "ANS"},
      {"avatar prefers AVATAR", Mode::avatar, {"ballotry.AVT", "ballotry.ANS", "ballotry.ASC"},
       "ballotry", 1, "AVT"},
      {"avatar then ANSI", Mode::avatar, {"ballotry.ANS", "ballotry.ASC"}, "ballotry", 1, "ANS"},
      {"avatar then text", Mode::avatar, {"ballotry.ASC"}, "ballotry", 1, "ASC"},
      {"plain never tries ANSI", Mode::plain, {"ballotry.AVT", "ballotry.ANS"}, "ballotry", 0, ""},
      {"names match in any case", Mode::avatar, {"BALLOTRY.avt"}, "ballotry", 1, "AVT"},
      {"a name with a dot is taken as it is", Mode::plain, {"BALLOTRY.ANS", "ballotry.ASC"},
       "ballotry.ans", 1, "ANS"},
      {"a name with a dot that is missing", Mode::avatar, {"ballotry.AVT"}, "ballotry.ans", 0, ""},
      {"a directory in the name", Mode::ansi, {"art/", "art/Ballotry.Ans"}, "art/ballotry", 1,
       "ANS"},
      {"a folder is no display file", Mode::ansi, {"ballotry.ANS/", "ballotry.ASC"}, "ballotry", 1,
       "ASC"},
  };
  for (const Case& c : kCases) {
    odp::fake::World w;
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, c.mode != Mode::plain));
    for (const std::string& file : c.present) {
      if (file.back() == '/') {
        std::filesystem::create_directory(dir.path() / file);
        continue;
      }
      std::string kind = file.substr(file.size() - 3);
      for (char& ch : kind) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      dir.write(file, kind);
    }
    DoorRun r = run_session(dir.path(), w, [&] {
      od_init();
      if (c.mode == Mode::avatar) od_control.od_avatar = 1;
      odp::fake::current_world()->line.tx.clear();
      int result = od_send_file(c.name);
      odp::platform.end_process(100 + result);
    });
    EXPECT_EQ(r.exit_code, 100 + c.result) << c.what;
    EXPECT_EQ(r.caller, c.shown) << c.what;
    EXPECT_EQ(trimmed_row(r, 1), c.shown) << c.what;
  }
}

TEST(SendFile_Pause, FirstPromptStandsBeforeLine22AndStopEndsAtOnce) {
  odp::fake::World w;
  w.caller("s");
  DoorRun r = send(w, {.files = {{"ballotry.ASC", lines(1, 23)}}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(visible(r.caller), visible(lines(1, 21) + kPrompt));
  EXPECT_EQ(trimmed_row(r, 21), "line 21");
  EXPECT_EQ(trimmed_row(r, 22), kPrompt);
}

TEST(SendFile_Pause, LaterPromptsComeEveryTwentyTwoLines) {
  odp::fake::World w;
  w.caller("\r").caller("y").caller("Y");
  DoorRun r = send(w, {.files = {{"ballotry.ASC", lines(1, 70)}}});
  std::string pause = kPrompt + erase_prompt();
  EXPECT_EQ(visible(r.caller), visible(lines(1, 21) + pause + lines(22, 43) + pause +
                                       lines(44, 65) + pause + lines(66, 70)));
  EXPECT_EQ(r.exit_code, 101);
}

TEST(SendFile_Pause, ShortScreensPromptBeforeEveryLine) {
  for (od_uint length : {0, 1, 2}) {
    odp::fake::World w;
    w.caller("yyy");
    Scene s{.files = {{"ballotry.ASC", lines(1, 3)}},
            .before = [length] { od_control.user_screen_length = length; }};
    DoorRun r = send(w, s);
    std::string pause = kPrompt + erase_prompt();
    EXPECT_EQ(visible(r.caller), visible(pause + lines(1, 1) + pause + lines(2, 2) + pause +
                                         lines(3, 3)))
        << "screen length " << length;
  }
}

TEST(SendFile_Pause, OtherKeysAreIgnoredUnseen) {
  odp::fake::World w;
  w.caller("xq\x01 N");
  DoorRun r = send(w, {.files = {{"ballotry.ASC", lines(1, 30)}}});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(visible(r.caller), visible(lines(1, 21) + kPrompt));
}

TEST(SendFile_Pause, EqualsShowsTheRestWithoutAnotherPrompt) {
  struct Case {
    const char* what;
    char extended_info;
    char user_attribute;
  };
  constexpr Case kCases[] = {
      {"always pausing without the caller's record", 0, 0},
      {"pausing asked for by the caller's record", 1, 4},
  };
  for (const Case& c : kCases) {
    odp::fake::World w;
    w.caller("=");
    Scene s{.files = {{"ballotry.ASC", lines(1, 100)}}, .before = [c] {
              od_control.od_extended_info = c.extended_info;
              od_control.user_attribute = c.user_attribute;
            }};
    DoorRun r = send(w, s);
    EXPECT_EQ(visible(r.caller), visible(lines(1, 21) + kPrompt + erase_prompt() + lines(22, 100)))
        << c.what;
  }
}

TEST(SendFile_Pause, CallerRecordWithoutThePauseBitRunsThrough) {
  odp::fake::World w;
  Scene s{.files = {{"ballotry.ASC", lines(1, 200)}}, .before = [] {
            od_control.od_extended_info = 1;
            od_control.user_attribute = 2 | 8;
          }};
  DoorRun r = send(w, s);
  EXPECT_EQ(r.caller, lines(1, 200));
  EXPECT_EQ(count(r.caller, kPrompt), 0u);
}

TEST(SendFile_Lines, ALongLineCountsTheRowsItFillsAndAPauseDueInsideItWaitsForItsEnd) {
  // With eight rows to a page, a short line and the next come to no pause;
  // a line of 600 columns fills eight rows of the caller's screen, read in
  // pieces of at most 255 bytes, so the pause falls due in its last piece
  // and comes at its end.
  struct Case {
    std::string first;
    bool pauses;
  };
  const Case kCases[] = {{"a\r\n", false}, {std::string(600, 'x') + "\r\n", true}};
  for (const Case& c : kCases) {
    odp::fake::World w;
    w.caller("y");
    Scene s{.files = {{"ballotry.ASC", c.first + "next\r\n"}},
            .before = [] { od_control.user_screen_length = 8; }};
    DoorRun r = send(w, s);
    EXPECT_EQ(r.caller, c.first + (c.pauses ? kPrompt + erase_prompt() : "") + "next\r\n")
        << c.first.size();
  }
}

// Pages as a caller of today sees them (pyte, 80 by 24): at every prompt
// the first line of the page is still on the screen and the prompt starts
// its own row; once answered, the screen is as it was before the prompt,
// cursor included. Lines of 90 columns fill two rows each; lines that end
// in a line feed alone each start where the last one ended.
TEST(SendFile_Pause, APageIsAScreenfulOfTheCallersRows) {
  if (!testing_support::pyte_available())
    GTEST_SKIP() << "python3-pyte is not installed (apt-get install python3-pyte)";
  auto numbered = [](int n, std::size_t width, const char* end) {
    std::string line = "L" + std::to_string(100 + n) + " ";
    for (std::size_t i = line.size(); i < width; ++i) line += static_cast<char>('a' + i % 26);
    return line + end;
  };
  struct Case {
    const char* what;
    std::string file;
  };
  std::string wide, bare, full;
  for (int n = 1; n <= 60; ++n) wide += numbered(n, 90, "\r\n");
  for (int n = 1; n <= 90; ++n) bare += numbered(n, 10 + n % 37, "\n");
  // A row filled to its last column leaves the cursor waiting to wrap.
  for (int n = 1; n <= 60; ++n) full += numbered(n, 80, "\n");
  const Case kCases[] = {{"lines of 90 columns", wide},
                         {"lines ended by a line feed alone", bare},
                         {"rows filled to their end, then a line feed alone", full}};
  const std::string erase = erase_prompt();
  for (const Case& c : kCases) {
    odp::fake::World w;
    w.caller(std::string(20, 'y'));
    const std::string got = send(w, {.files = {{"ballotry.ASC", c.file}}}).caller;
    // Each pause: the bytes before it, up to the prompt, and up to the end of
    // its erasing (and of the move back to the column).
    std::vector<std::string> streams;
    std::vector<std::string> first_lines;
    std::size_t page_start = 0;
    for (std::size_t at = got.find(kPrompt); at != std::string::npos;
         at = got.find(kPrompt, at + 1)) {
      // The return before the prompt is the pause's: neither file holds one.
      const std::size_t before = at > 0 && got[at - 1] == '\r' ? at - 1 : at;
      std::size_t after = at + kPrompt.size();
      ASSERT_EQ(got.compare(after, erase.size(), erase), 0) << c.what;
      after += erase.size();
      if (got.compare(after, 2, "\x1b[") == 0) after = got.find('C', after) + 1;
      if (got.compare(after - 4, 5, "[79C ") == 0) ++after;  // and the blank that waits to wrap
      streams.push_back(got.substr(0, before));
      streams.push_back(got.substr(0, at + kPrompt.size()));
      streams.push_back(got.substr(0, after));
      first_lines.push_back(got.substr(got.find('L', page_start), 4));
      page_start = after;
    }
    ASSERT_GE(first_lines.size(), 2u) << c.what;
    const auto screens = testing_support::pyte_screens(streams, 80, 24);
    ASSERT_EQ(screens.size(), streams.size()) << c.what;
    for (std::size_t p = 0; p < first_lines.size(); ++p) {
      const testing_support::PyteScreen& before = screens[3 * p];
      const testing_support::PyteScreen& prompt = screens[3 * p + 1];
      const testing_support::PyteScreen& after = screens[3 * p + 2];
      std::string shown;
      for (const std::string& row : prompt.rows) shown += row + std::string(80 - row.size(), ' ');
      EXPECT_NE(shown.find(first_lines[p]), std::string::npos)
          << c.what << ": page " << p + 1 << " lost its first line " << first_lines[p];
      EXPECT_EQ(prompt.rows[static_cast<std::size_t>(prompt.row)].find(kPrompt), 0u)
          << c.what << ": prompt " << p + 1;
      EXPECT_EQ(after.rows, before.rows) << c.what << ": after prompt " << p + 1;
      EXPECT_EQ(after.col, before.col) << c.what << ": after prompt " << p + 1;
      EXPECT_EQ(after.row, before.row) << c.what << ": after prompt " << p + 1;
    }
  }
}

// Art files as packs hold them: a page pause that falls due inside a
// sequence or command waits for the next line end outside one, and the
// file ends at DOS's end-of-file mark, so the SAUCE record after it (and
// its comment block) reaches neither screen.
TEST(SendFile_Art, PausesWaitForALineEndAndTheFileEndsAtItsMark) {
  const std::string sauce = "SAUCE00" + std::string("Title of the art") + std::string(105, ' ');
  const std::string comment = "COMNT" + std::string("drawn for the booth") + std::string(45, ' ');
  // Four rows, read in two pieces cut at ";1".
  const std::string long_row = std::string(250, '\xdb') + "\x1b[0;1;32myyy\r\n";
  const std::string pause = kPrompt + erase_prompt();
  struct Case {
    const char* what;
    Mode mode;
    std::string art;
    std::string caller;  // what the caller receives; the caller answers every prompt
  };
  const Case kCases[] = {
      {"a pause due inside a colour sequence waits for the line's end", Mode::ansi,
       lines(1, 18) + long_row + "after\r\n", lines(1, 18) + long_row + pause + "after\r\n"},
      {"a pause due inside an AVATAR command waits for the command's end", Mode::avatar,
       lines(1, 20) + "\x16\x08\x0a" + "\x05X\r\n" + "after\r\n",
       lines(1, 20) + "\x16\x08\x0a" + "\x05X\r\n" + pause + "after\r\n"},
      {"a pause due before an information code's byte waits too", Mode::ansi,
       lines(1, 18) + std::string(254, '-') + "\x06" "A\r\n" + "after\r\n",
       lines(1, 18) + std::string(254, '-') + "Ann Lee\r\n" + pause + "after\r\n"},
      {"a line ending in a line feed, then a carriage return: the return goes first",
       Mode::ansi, lines(1, 20) + "row\n\rafter\n\r",
       lines(1, 20) + "row\n\r" + pause + "after\n\r"},
      {"SAUCE without a comment block", Mode::ansi, "\x1b[1;31mart\x1b[0m\r\n\x1a" + sauce,
       "\x1b[1;31mart\x1b[0m\r\n"},
      {"SAUCE with a comment block", Mode::ansi, "art\r\n\x1a" + comment + sauce, "art\r\n"},
      {"the mark alone, in the middle of a line", Mode::ansi, "abc\x1a" "def\r\nghi\r\n", "abc"},
      {"the mark as the file's only byte", Mode::ansi, "\x1a", ""},
      {"the mark as an AVATAR colour is the colour's", Mode::avatar,
       "\x16\x01\x1a" "blue\x19\x1a\x03\x1a" "SAUCE00",
       "\x16\x01\x1a" "blue\x19\x1a\x03"},
      {"a control-V glyph just before the mark: an ANSI caller's file ends there", Mode::ansi,
       "\xdc\xdc\x16\x1a" + sauce, "\xdc\xdc\x16"},
      {"a control-Y just before the mark: a plain caller's file ends there", Mode::plain,
       "row\x19\x1a" + comment + sauce, "row\x19"},
      {"a mark after a zero byte is skipped with the rest of its line", Mode::ansi,
       "ab\0\x1a\r\ncd\r\n"s, "abcd\r\n"},
  };
  for (const Case& c : kCases) {
    odp::fake::World w;
    w.caller("yyy");
    const char* file = c.mode == Mode::avatar  ? "ballotry.AVT"
                       : c.mode == Mode::plain ? "ballotry.ASC"
                                               : "ballotry.ANS";
    DoorRun r = send(w, {.mode = c.mode, .files = {{file, c.art}}});
    EXPECT_EQ(r.exit_code, 101) << c.what;
    EXPECT_EQ(visible(r.caller), visible(c.caller)) << c.what;
    std::string screen;
    for (int y = 1; y <= 23; ++y) screen += r.row(y) + "\n";
    EXPECT_EQ(screen.find("SAUCE"), std::string::npos) << c.what << "\n" << screen;
    EXPECT_EQ(screen.find("COMNT"), std::string::npos) << c.what << "\n" << screen;
    EXPECT_EQ(screen.find("Continue"), std::string::npos) << c.what << "\n" << screen;
  }
}

// A file of several blocks: lines cut by a block's end, a zero byte and an
// information code near one, and the end-of-file mark far in.
TEST(SendFile_Lines, AFileOfManyBlocksGoesOutWhole) {
  std::string art, shown;
  for (int i = 0; shown.size() < 300 * 1024; ++i) {
    std::string row = "\x1b[1;3" + std::to_string(i % 8) + "mrow " + std::to_string(i) +
                      std::string(static_cast<std::size_t>(i % 300), '\xb1') + "\r\n";
    art += row;
    shown += row;
    if (i % 997 == 0) {
      art += "cut\0short\r\n"s;
      shown += "cut";
    }
    if (i % 1201 == 0) {
      art += "\x06W\r\n";
      shown += "Ann\r\n";
    }
  }
  art += "\x1a" "SAUCE00";
  odp::fake::World w;
  Scene s{.files = {{"ballotry.ANS", art}}, .before = [] {
            od_control.od_extended_info = 1;
            od_control.user_attribute = 2;
          }};
  DoorRun r = send(w, s);
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.caller.size(), shown.size());
  EXPECT_TRUE(r.caller == shown);
}

// A caller who takes no pauses gets whole runs of lines at once; the bytes
// are those a caller gets whose pause never falls due: a zero byte still
// skips the rest of its line, or of its piece of a long line, and a line
// without an end still comes.
TEST(SendFile_Lines, LinesGoTheSameWhetherAPauseCanFallDueOrNot) {
  const std::string row(300, '\xdb');
  const std::string kFiles[] = {
      "ab\0cd\r\nef\r\n"s,
      std::string(400, 'x') + "\0" + std::string(200, 'y') + "\r\nnext\r\n",
      std::string(100, 'x') + "\0" + std::string(500, 'y') + "\r\nnext\r\n",
      lines(1, 5) + std::string(700, 'z') + "\0tail" + "\r\n" + lines(6, 9) + "no end",
      std::string(50000, 'w') + "\r\n" + row + "\0" + row + "\r\nlast",
      "\0\0\r\n\0x\r\n" + lines(1, 3) + "\0",
  };
  for (const std::string& file : kFiles) {
    std::string got[2];
    for (int pausing = 0; pausing < 2; ++pausing) {
      odp::fake::World w;
      Scene s{.files = {{"ballotry.ASC", file}}, .before = [pausing] {
                od_control.od_extended_info = 1;
                od_control.user_attribute = pausing != 0 ? 2 | 4 : 2;
                od_control.user_screen_length = 60000;
              }};
      got[pausing] = send(w, s).caller;
    }
    EXPECT_EQ(count(got[1], kPrompt), 0u) << file.size();
    EXPECT_EQ(visible(got[0]), visible(got[1])) << file.size();
  }
}

TEST(SendFile_Lines, AZeroByteEndsItsLine) {
  odp::fake::World w;
  DoorRun r = send(w, {.files = {{"ballotry.ASC", "ab\0cd\r\nef\r\n"s}}});
  EXPECT_EQ(visible(r.caller), visible("abef\r\n"));
  EXPECT_EQ(trimmed_row(r, 1), "abef");
}

TEST(SendFile_Bytes, FileGoesOutByteForByteInFewWrites) {
  std::string art;
  for (int i = 0; i < 150; ++i)
    art += "\x1b[1;3" + std::to_string(i % 8) + "m\xdb\xdb\xb2\xb1\xb0 row " + std::to_string(i) +
           "\x16\x01\x1f\x19\xc4\x10\n\r";
  odp::fake::World w;
  Scene s{.files = {{"ballotry.ANS", art}}, .before = [] {
            od_control.od_extended_info = 1;
            od_control.user_attribute = 2;
          }};
  DoorRun r = send(w, s);
  EXPECT_EQ(r.caller, art);
  EXPECT_LE(r.transmit_calls, 151);  // one write per line of the file at most
}

// A form feed in a display file clears the caller's screen: an ANSI
// caller's terminal of today takes only the cursor home and the ANSI
// clear, a plain or AVATAR caller's takes the form feed. The sysop's
// screen clears either way.
TEST(SendFile_Bytes, AFormFeedClearsTheCallersScreenTheWayItsTerminalTakes) {
  struct Case {
    Mode mode;
    const char* file;
    std::string caller;
  };
  // A file of many blocks, so that form feeds come both in runs held back
  // and in runs emulated at once (beside an information code).
  const std::string art = std::string(200000, 'x') + "\r\n";
  const Case kCases[] = {
      {Mode::ansi, "ballotry.ANS", "old\x1b[H\x1b[2Jnew"},
      {Mode::plain, "ballotry.ASC", "old\x0cnew"},
      {Mode::avatar, "ballotry.AVT", "old\x0cnew"},
  };
  for (const Case& c : kCases) {
    odp::fake::World w;
    DoorRun r = send(w, {.mode = c.mode, .files = {{c.file, "old\x0cnew"}}});
    EXPECT_EQ(visible(r.caller), visible(c.caller));
    EXPECT_EQ(trimmed_row(r, 1), "new");
    odp::fake::World w2;
    Scene s{.mode = c.mode,
            .files = {{c.file, art + "\x0c" + art + "\x06W\x0c\r\n" + art + "\x0c" + "end"}},
            .before = [] {
              od_control.od_extended_info = 1;
              od_control.user_attribute = 2;
            }};
    const std::string clear = c.mode == Mode::ansi ? "\x1b[H\x1b[2J" : "\x0c";
    DoorRun big = send(w2, s);
    EXPECT_TRUE(big.caller == art + clear + art + "Ann" + clear + "\r\n" + art + clear + "end")
        << static_cast<int>(c.mode);
    EXPECT_EQ(trimmed_row(big, 1), "end");
  }
}

TEST(SendFile_Bytes, ACommandSplitByALineFeedGoesOnInTheNextLine) {
  odp::fake::World w;
  // The row of the cursor move is 10, a line feed: the line ends inside it.
  DoorRun r = send(w, {.files = {{"ballotry.ASC", "\x16\x08\x0a\x28X"}}});
  EXPECT_EQ(r.screen.at(40, 10).ch, 'X');
  EXPECT_EQ(r.caller, "\x16\x08\x0a\x28X");
}

TEST(SendFile_Emulate, SequencesSplitAcrossCallsResume) {
  odp::fake::World w;
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true));
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    odp::fake::current_world()->line.tx.clear();
    for (unsigned char c : std::string("\x1b[1;3")) odk::od_emulate(c);
    odk::od_emulate('3');
    odk::od_emulate('m');
    odk::od_emulate(0x16);  // cursor to row 4, column 9, across three calls
    odk::od_emulate(0x08);
    odk::od_emulate(4);
    odk::od_emulate(9);
    odk::od_emulate('X');
    odk::od_emulate(0x06);  // the caller's name, code and byte apart
    odk::od_emulate('A');
  });
  EXPECT_EQ(r.screen.at(9, 4).ch, 'X');
  EXPECT_EQ(r.screen.at(9, 4).attr, 0x0E);
  EXPECT_EQ(trimmed_row(r, 4), "        XAnn Lee");
  EXPECT_EQ(visible(r.caller), visible("\x1b[1;33m\x16\x08\x04\x09XAnn Lee"));
}

TEST(SendFile_Bytes, NothingOpenCarriesIntoTheNextFile) {
  odp::fake::World w;
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true));
  dir.write("a.ans", "abc\x1b[3;5H\x1b[s\x1b[H\x16\x09\x1b[1;3");
  dir.write("b.ans", "3mZ\x1b[u");
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    od_send_file("a.ans");
    od_send_file("b.ans");
  });
  EXPECT_EQ(trimmed_row(r, 1), "3mZ");
  EXPECT_EQ(r.screen.at(1, 1).attr, 0x07);
  EXPECT_EQ(r.screen.wherex(), 5);  // the saved cursor does carry over
  EXPECT_EQ(r.screen.wherey(), 3);
}

TEST(SendFile_Bytes, LocalSessionSendsNothingAndShowsTheSame) {
  odp::fake::World w;
  std::string art = "\x1b[1;31mred\x16\x08\x05\x05" "five";
  DoorRun remote = send(w, {.files = {{"ballotry.ANS", art}}});
  odp::fake::World w2;
  DoorRun local = send(w2, {.rate = 0, .files = {{"ballotry.ANS", art}}});
  EXPECT_EQ(remote.caller, art);
  EXPECT_EQ(local.caller, "");
  EXPECT_EQ(local.transmit_calls, 0);
  for (int y = 1; y <= 23; ++y) EXPECT_EQ(local.row(y), remote.row(y)) << "row " << y;
  EXPECT_EQ(local.screen.at(1, 1).attr, 0x0C);
}

TEST(SendFile_Missing, MissingFileSendsNothingAndReturnsZero) {
  odp::fake::World w;
  DoorRun r = send(w, {});
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.caller, "");
  EXPECT_EQ(trimmed_row(r, 1), "");
}

// Found by fuzzing: an AVATAR repeat of a line feed scrolls the window 255
// times for three bytes, and each scroll moved the window cell by cell, so
// an 8 KB file of them held the door for many seconds.
TEST(SendFile_Bytes, RepeatedLineFeedsScrollTheWindowQuickly) {
  std::string art;
  for (int i = 0; i < 2700; ++i) art += "\x19\n\xff";
  art += "end";
  odp::fake::World w;
  w.caller("=");
  auto start = std::chrono::steady_clock::now();
  DoorRun r = send(w, {.mode = Mode::avatar, .files = {{"heavy.avt", art}}}, "heavy.avt");
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.row(23).substr(0, 4), "end ");
  EXPECT_EQ(r.row(22).find_first_not_of(' '), std::string::npos);
  EXPECT_LT(seconds, 30.0);
}

// The demo node's opening screens: each greets the caller and shows the
// minutes left on one page, and the AVATAR screen uses no ANSI at all.
TEST(SendFile_Demo, OpeningScreensFitOnePageAndGreetTheCaller) {
  struct Case {
    Mode mode;
    const char* file;
  };
  constexpr Case kCases[] = {
      {Mode::avatar, "ballotry.AVT"}, {Mode::ansi, "ballotry.ANS"}, {Mode::plain, "ballotry.ASC"}};
  for (const Case& c : kCases) {
    std::ifstream in(std::string(SOURCE_DIR) + "/examples/" + c.file, std::ios::binary);
    std::string art((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(art.empty()) << c.file;
    if (c.mode == Mode::avatar) {
      EXPECT_EQ(art.find('\x1b'), std::string::npos);
    }
    odp::fake::World w;
    DoorRun r = send(w, {.mode = c.mode, .files = {{c.file, art}}});
    EXPECT_EQ(r.exit_code, 101) << c.file;
    EXPECT_EQ(r.caller.find(kPrompt), std::string::npos) << c.file;
    std::string screen;
    for (int y = 1; y <= 23; ++y) screen += r.row(y) + "\n";
    EXPECT_NE(screen.find("Welcome to the booths, Ann Lee!"), std::string::npos) << screen;
    EXPECT_NE(screen.find("You have 60 minutes left"), std::string::npos) << screen;
  }
}

}  // namespace
