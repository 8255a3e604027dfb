// The local ANSI/AVATAR emulator over the in-memory screen: one input in, the
// screen, cursor and colour expected out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "doorkit/emulator/emulator.h"
#include "tests/support/door_run.h"
#include "tests/support/pyte_screen.h"

using odk::emu::Emulator;
using odk::emu::ScreenEffects;
using testing_support::TempDir;
using testing_support::visible;
using namespace std::string_literals;

namespace {

// Feeds ANSI and AVATAR byte streams to the emulator and checks the text, cursor, colours and
// caller's bytes that come out. Term joins an in-memory screen to one emulator; its write() steps
// each byte through and sorts it by outcome into sent, info or nothing. The table of cases is run
// twice: against its own expected values, and, for the rows marked terminal, against what pyte
// draws from the same bytes. Later tests cover which bytes go out, reset, and random or oversized
// input. Rows and columns count from 1 throughout, and the two status rows below the window serve
// as a tripwire for output that escapes it.
constexpr int kWindowRows = 23;
// The two texts must differ from blank and fit in 80 columns, since status_intact() compares them
// with whole rows after trailing blanks are dropped.
const std::string kStatus24 = "status line one";
const std::string kStatus25 = "status line two";

// The local screen as a door session has it: the caller's window on rows 1
// to 23 and a status line below it that display files must never touch.
struct Term {
  // Must stay declared before fx, whose initializer names it: members are built in declaration
  // order.
  odp::Screen screen;
  ScreenEffects fx{screen};
  Emulator emu;
  std::string sent;  // bytes that go to the caller
  std::string info;  // information codes met, as "F<code>" or "K<code>"

  // The status rows are put in place first and the window is narrowed last, so everything written
  // through the emulator afterwards meets a window ending at row 23.
  Term() {
    put_row(24, kStatus24);
    put_row(25, kStatus25);
    screen.window(1, 1, 80, kWindowRows);
  }

  // Places the text cell by cell from column 1, past the emulator, so neither its state nor the
  // sent bytes change. The attribute 0x70 is the one status_intact() looks for; change both
  // together. Text must be at most 80 characters long.
  void put_row(int y, const std::string& text) {
    for (int x = 1; x <= static_cast<int>(text.size()); ++x) {
      // The cast is required: a char in a braced initializer for an unsigned byte would be a
      // narrowing conversion.
      odp::Cell c{static_cast<std::uint8_t>(text[x - 1]), 0x70};
      screen.puttext(x, y, x, y, std::span<const odp::Cell>(&c, 1));
    }
  }

  // Emulator state lasts between calls, so a sequence may begin in one write and end in the next.
  // The outcome belongs to the byte just stepped: for 0x06 then A, the first step gives held and
  // the second code_f, so info gains "FA" and sent gains nothing. Returns the Term so that calls
  // can be chained.
  Term& write(const std::string& bytes) {
    // Reading as unsigned char keeps bytes from 0x80 up, such as the count 0xC8, from turning
    // negative where char is signed.
    for (unsigned char c : bytes) {
      switch (emu.step(c, fx)) {
        case Emulator::Outcome::sent: sent += static_cast<char>(c); break;
        case Emulator::Outcome::held: break;
        case Emulator::Outcome::code_f: info += "F" + std::string(1, static_cast<char>(c)); break;
        case Emulator::Outcome::code_k: info += "K" + std::string(1, static_cast<char>(c)); break;
      }
    }
    return *this;
  }

  // Screen row y without its trailing blanks.
  [[nodiscard]] std::string row(int y) const {
    // One byte more than the row, for the terminator that row_text leaves after the 80 characters.
    char buf[odp::Screen::kCols + 1];
    screen.row_text(y, 1, odp::Screen::kCols, buf);
    // Built with an explicit length, so a cell holding character 0 would not cut the row short.
    std::string s(buf, odp::Screen::kCols);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
    // is erased and the result is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // Compares both status rows in full as text, and samples the colour at column 1 of row 24.
  // Output that scrolled or wrote below row 23 shows up here as changed text.
  [[nodiscard]] bool status_intact() const {
    return row(24) == kStatus24 && row(25) == kStatus25 && screen.at(1, 24).attr == 0x70;
  }
};

// The colour expected in one stored cell, as opposed to the colour the next character would take.
// ClearArea shows the use: from column 5, row 5, the arguments 2 and 10 clear 3 rows of 11
// columns, so cell 15,7 has the new colour 0x1F while 16,5 and 5,8 keep 0x07.
struct CellCheck {
  int x, y;
  std::uint8_t attr;
};

// The table fills this with designated initializers, which must follow the order of declaration; a
// field moved here means reordering the entries. Fields left out take the defaults that mean "not
// checked".
struct Case {
  const char* name;
  // Goes through the same emulator as input, so its cursor, colour, saved position and any open
  // sequence carry over.
  std::string setup;                // written first, not checked
  std::string input;
  // A listed "" demands a blank row, while rows after the last one listed are not looked at. To
  // prove that text did not spill onto the next row, list that row too, as ClearWholeRow does.
  std::vector<std::string> rows{};  // rows from row 1, trailing blanks dropped; unchecked if empty
  // Zero can mean "not checked" because real positions start at 1.
  int col = 0, row = 0;             // cursor afterwards; 0 = not checked
  // Zero is a real value here (HiddenIsBlackOnBlack expects it), hence -1. The byte holds blink in
  // bit 7, background in bits 4 to 6, bright in bit 3 and foreground below. ANSI numbers red 1 and
  // blue 4, the attribute the other way round, so ESC[0;31;44m, red on blue, gives 0x14;
  // ESC[1;5;37;40m gives 0x80 + 0x08 + 0x07 = 0x8F.
  int attr = -1;                    // attribute afterwards; -1 = not checked
  std::vector<CellCheck> cells{};
  // A terminal of today shows the same rows and cursor (checked against one
  // by Emulator_Terminal); the rest differ by design, or touch what the
  // terminal there gets wrong.
  bool terminal = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then show the case's name in place of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// n must not be negative: the cast would turn it into a huge length and the string constructor
// would throw.
std::string rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Ten rows of dots, then the cursor at column 5, row 5.
const std::string kDots = "\x19.\xff\x19.\xff\x19.\xff\x19.\x23\x16\x08\x05\x05";
// There is no line break after the 6, so the cursor is left at column 2, row 6. ScrollRegionUp
// relies on this: its Z lands as "6Z", which shows that scrolling a region leaves the cursor
// alone.
const std::string kNumbered = "1\r\n2\r\n3\r\n4\r\n5\r\n6";

// Must follow kDots and kNumbered, which it copies during start-up in order of definition. Two
// habits in the literals matter. A hex escape swallows every hex digit after it, so ESC 7 is
// written "\x1b" "7"; joined, it would be one oversized escape. Input with a zero byte needs the s
// suffix, or the string would end at that byte. Limits are tested just past their edge: with
// sixteen parameters kept, the 33 in seventeenth place is dropped and the colour stays bright
// white, 0x0F, not yellow.
const Case kCases[] = {
    // ANSI sequences.
    {.name = "EraseDisplayClearsTheWindowAndHomesTheCursor", .setup = "abc\r\ndef",
     .input = "\x1b[2J", .rows = {"", ""}, .col = 1, .row = 1},
    {.name = "EraseDisplayFromTheCursor", .setup = "abc\r\ndef\r\nghi", .input = "\x1b[2;2H\x1b[J",
     .rows = {"abc", "d", ""}, .col = 2, .row = 2, .terminal = true},
    {.name = "EraseDisplayUpToTheCursor", .setup = "abc\r\ndef\r\nghi",
     .input = "\x1b[2;2H\x1b[1J", .rows = {"", "  f", "ghi"}, .col = 2, .row = 2, .terminal = true},
    {.name = "BrightYellow", .input = "\x1b[1;33m", .attr = 0x0E},
    {.name = "UnderlineMeansBlue", .input = "\x1b[4m", .attr = 0x01},
    {.name = "ReverseSwapsTheHalves", .setup = "\x16\x01\x1e", .input = "\x1b[7m", .attr = 0xE1},
    {.name = "NoParameterResetsColour", .setup = "\x16\x01\x9c", .input = "\x1b[m", .attr = 0x07},
    {.name = "ForegroundAndBackground", .input = "\x1b[0;31;44m", .attr = 0x14},
    {.name = "BlinkBrightWhiteOnBlack", .input = "\x1b[1;5;37;40m", .attr = 0x8F},
    {.name = "DimClearsBright", .setup = "\x1b[1;36m", .input = "\x1b[2m", .attr = 0x03},
    {.name = "HiddenIsBlackOnBlack", .input = "\x1b[8m", .attr = 0x00},
    {.name = "EmptyColourParameterCountsAsZero", .setup = "\x1b[31m", .input = "\x1b[;1m",
     .attr = 0x0F},
    {.name = "TrailingSeparatorCountsAsZero", .setup = "\x1b[31m", .input = "\x1b[1;m",
     .attr = 0x07},
    {.name = "ColourParameterOutOfRangeIsIgnored", .input = "\x1b[289m", .attr = 0x07},
    {.name = "SixteenParametersAreKeptAndMoreDropped",
     .input = "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;33m", .attr = 0x0F},
    {.name = "ManyEmptyParametersAreTakenWhole", .input = "\x1b[;;;;;;;;;;;;;;;;;;;;1mx",
     .rows = {"x"}, .attr = 0x07, .terminal = true},
    {.name = "ColoursOfTodaysTerminals", .input = "\x1b[1;41m\x1b[22;25;39m\x1b[93;49m",
     .attr = 0x0E},
    {.name = "PaletteColoursAreSkippedWithTheirArguments",
     .input = "\x1b[38;5;196;1m\x1b[48;2;1;2;3;31m", .attr = 0x0C},
    {.name = "HomeWithoutParameters", .setup = "\x16\x08\x05\x05", .input = "\x1b[H", .col = 1,
     .row = 1},
    {.name = "PositionRowAndColumn", .input = "\x1b[5;10H", .col = 10, .row = 5},
    {.name = "PositionWithEmptyRow", .input = "\x1b[;10H", .col = 10, .row = 1},
    {.name = "PositionRowOnly", .setup = "abc", .input = "\x1b[7f", .col = 1, .row = 7},
    {.name = "PositionBelowTheWindowIsHeldAtItsEdge", .setup = "\x1b[3;4H", .input = "\x1b[40;5H",
     .col = 5, .row = 23, .terminal = true},
    {.name = "PositionRightOfTheWindowIsHeldAtItsEdge", .input = "\x1b[2;99H", .col = 80,
     .row = 2, .terminal = true},
    {.name = "OverLongParameterIsTakenWhole", .input = "\x1b[1000C\x1b[5Dx",
     .rows = {rep(' ', 74) + "x"}, .col = 76, .row = 1, .terminal = true},
    {.name = "EscapeWithAnyOtherByteIsTakenWhole", .input = "\x1bxy", .rows = {"y"}, .col = 2,
     .row = 1, .terminal = true},
    {.name = "CharacterSetEscapesAreTakenWhole", .input = "a\x1b(Bb\x1b)0c\x1b=d\x1b>e",
     .rows = {"abcde"}, .col = 6, .row = 1, .terminal = true},
    {.name = "PrivateModesAreTakenWhole", .input = "a\x1b[?7hb\x1b[?25lc\x1b[?33hd",
     .rows = {"abcd"}, .col = 5, .row = 1, .terminal = true},
    // pyte takes "=" for a final byte.
    {.name = "OtherParameterFormsAreTakenWhole", .input = "a\x1b[=7hb\x1b[>1;2cc\x1b[0 qd\x1b[1:2me",
     .rows = {"abcde"}, .col = 6, .row = 1, .attr = 0x07},
    // pyte shows a device control string's text.
    {.name = "ControlStringsAreTakenWhole", .input = "a\x1b]0;title\x07" "b\x1b]2;t\x1b\\c\x1bPq#1\x1b\\d",
     .rows = {"abcd"}, .col = 5, .row = 1},
    {.name = "UnknownFinalByteDoesNothing", .input = "\x1b[5zA", .rows = {"A"}, .col = 2, .row = 1,
     .terminal = true},
    {.name = "CursorMovesKeepWithinTheWindow", .input = "\x1b[3;3H\x1b[10A\x1b[99D", .col = 1,
     .row = 1, .terminal = true},
    {.name = "CursorDownStopsAtTheWindowsLastRow", .input = "\x1b[20;7H\x1b[9B", .col = 7,
     .row = 23, .terminal = true},
    {.name = "EscapeSevenAndEightSaveAndRestoreTheCursor",
     .input = "\x1b[5;5H\x1b" "7\x1b[10;10Hab\x1b" "8x", .rows = {"", "", "", "", "    x"},
     .col = 6, .row = 5, .terminal = true},
    {.name = "ToColumnAndToRow", .input = "abc\x1b[10Gx\x1b[5;7H\x1b[2dy\x1b[G",
     .rows = {"abc      x", "      y"}, .col = 1, .row = 2, .terminal = true},
    {.name = "NextAndPreviousLine", .input = "abc\x1b[2Ex\x1b[5;5H\x1b[2Fy",
     .rows = {"abc", "", "y"}, .col = 2, .row = 3, .terminal = true},
    {.name = "InsertCharacters", .setup = "abcdef", .input = "\x1b[3G\x1b[2@",
     .rows = {"ab  cdef"}, .col = 3, .row = 1, .terminal = true},
    {.name = "InsertCharactersPastTheRowsEnd", .setup = rep('x', 78) + "yz", .input = "\x1b[1;79H\x1b[5@",
     .rows = {rep('x', 78)}, .col = 79, .row = 1, .terminal = true},
    {.name = "DeleteCharacters", .setup = "abcdef", .input = "\x1b[2G\x1b[2P", .rows = {"adef"},
     .col = 2, .row = 1, .terminal = true},
    {.name = "DeleteCharactersPastTheRowsEnd", .setup = rep('x', 80), .input = "\x1b[1;78H\x1b[9P",
     .rows = {rep('x', 77)}, .col = 78, .row = 1, .terminal = true},
    {.name = "EraseCharacters", .setup = "abcdef", .input = "\x1b[2G\x1b[3X", .rows = {"a   ef"},
     .col = 2, .row = 1, .terminal = true},
    {.name = "InsertLines", .setup = kNumbered, .input = "\x1b[2;3H\x1b[2L",
     .rows = {"1", "", "", "2", "3", "4", "5", "6"}, .col = 1, .row = 2, .terminal = true},
    {.name = "DeleteLines", .setup = kNumbered, .input = "\x1b[2;3H\x1b[2M",
     .rows = {"1", "4", "5", "6", ""}, .col = 1, .row = 2, .terminal = true},
    {.name = "InsertLinesStayInTheWindow", .setup = kNumbered, .input = "\x1b[23;1Hlast\x1b[22;1H\x1b[9L",
     .col = 1, .row = 22},
    {.name = "ScrollUpAndDown", .setup = kNumbered, .input = "\x1b[2S\x1b[T",
     .rows = {"", "3", "4", "5", "6", ""}, .col = 2, .row = 6},
    {.name = "ReverseIndexAtTheTopScrollsDown", .setup = kNumbered, .input = "\x1b[2;1H\x1bM\x1bMx",
     .rows = {"x", "1", "2"}, .col = 2, .row = 1, .terminal = true},
    {.name = "IndexMovesDown", .input = "ab\x1b" "Dc", .rows = {"ab", "  c"}, .col = 4, .row = 2,
     .terminal = true},
    // pyte moves down without the return.
    {.name = "NextLine", .input = "ab\x1b" "Ec", .rows = {"ab", "c"}, .col = 2, .row = 2},
    {.name = "ResetClearsTheWindow", .setup = "\x1b[31mabc", .input = "\x1b" "c", .rows = {""},
     .col = 1, .row = 1, .attr = 0x07},
    {.name = "CursorDownAndRight", .input = "\x1b[2B\x1b[5C\x1b[B\x1b[C", .col = 7, .row = 4},
    {.name = "ClearToEndOfRow", .setup = "abcdef", .input = "\x1b[4D\x1b[K", .rows = {"ab"},
     .col = 3, .row = 1, .terminal = true},
    {.name = "ClearRowUpToTheCursor", .setup = "abcdef", .input = "\x1b[3D\x1b[1K",
     .rows = {"    ef"}, .col = 4, .row = 1, .terminal = true},
    {.name = "ClearWholeRow", .setup = "abc\r\ndef", .input = "\x1b[2D\x1b[2K", .rows = {"abc", ""},
     .col = 2, .row = 2, .terminal = true},
    {.name = "SaveAndRestoreCursor", .input = "\x1b[5;5H\x1b[s\x1b[10;10H\x1b[u", .col = 5,
     .row = 5},
    {.name = "TabsMoveToTheNextStopWithoutWriting", .setup = "abcdefghijklmnopqrstuvwxyz\r",
     .input = "x\ty\t\tz", .rows = {"xbcdefghyjklmnopqrstuvwxzz"}, .col = 26, .row = 1,
     .terminal = true},
    {.name = "TabsStopAtTheLastColumn", .input = rep('-', 75) + "\t\t",
     .rows = {rep('-', 75)}, .col = 80, .row = 1, .terminal = true},
    {.name = "ControlsInsideASequenceActAndItGoesOn", .input = "abc\x1b[\r2Cx\x1b[5\nX",
     .rows = {"abx", ""}, .col = 4, .row = 2, .terminal = true},
    // As xterm has it; pyte ends the first at the escape and shows the second.
    {.name = "EscapeInsideASequenceStartsAnother", .input = "\x1b[1;3\x1b[32mx", .rows = {"x"},
     .attr = 0x02},
    {.name = "CancelDropsTheSequence", .input = "\x1b[5\x18" "Cx\x1b[2\x1a" "D", .rows = {"CxD"},
     .col = 4, .row = 1, .terminal = true},

    // AVATAR codes.
    {.name = "RepeatCharacter", .input = "\x19-\xc8",
     .rows = {rep('-', 80), rep('-', 80), rep('-', 40)}, .col = 41, .row = 3},
    {.name = "RepeatCharacterZeroTimes", .input = "\x19-\x00Z"s, .rows = {"Z"}},
    {.name = "RepeatArgumentsTakeEscapeCodes", .input = "\x19\x1b\x03[", .rows = {"\x1b\x1b\x1b["}},
    {.name = "RepeatPattern", .input = "\x16\x19\x03" "abc\x02", .rows = {"abcabc"}, .col = 7,
     .row = 1},
    {.name = "PatternLengthDropsBitSeven", .input = "\x16\x19\x83" "abc\x01", .rows = {"abc"}},
    {.name = "EmptyPatternWritesNothing", .input = "\x16\x19\x00\x05Z"s, .rows = {"Z"}},
    {.name = "ScrollRegionUp", .setup = kNumbered, .input = "\x16\x0a\x02\x01\x01\x05\x50Z",
     .rows = {"3", "4", "5", "", "", "6Z"}},
    {.name = "ScrollRegionDown", .setup = kNumbered, .input = "\x16\x0b\x02\x01\x01\x05\x50",
     .rows = {"", "", "1", "2", "3", "6"}, .col = 2, .row = 6},
    {.name = "ScrollByNoLinesBlanksTheRegion", .setup = kNumbered,
     .input = "\x16\x0a\x00\x01\x01\x02\x50"s, .rows = {"", "", "3"}},
    {.name = "ScrollByMoreThanTheRegionBlanksIt", .setup = kNumbered,
     .input = "\x16\x0b\x09\x01\x01\x03\x50", .rows = {"", "", "", "4"}},
    {.name = "ScrollOfAReversedRegionDoesNothing", .setup = kNumbered,
     .input = "\x16\x0a\x01\x05\x01\x02\x50", .rows = {"1", "2", "3", "4", "5", "6"}},
    {.name = "ScrollOfAZeroRegionDoesNothing", .setup = kNumbered,
     .input = "\x16\x0b\x01\x00\x00\x00\x00"s, .rows = {"1", "2", "3"}},
    {.name = "ScrollBeyondTheWindowStopsAtItsEdge", .setup = kNumbered,
     .input = "\x16\x0a\x01\x01\x01\xff\xff", .rows = {"2", "3", "4", "5", "6", ""}},
    {.name = "ClearArea", .setup = kDots, .input = "\x16\x0c\x9f\x02\x0a",
     .rows = {rep('.', 80), rep('.', 80), rep('.', 80), rep('.', 80),
              "...." + rep(' ', 11) + rep('.', 65), "...." + rep(' ', 11) + rep('.', 65),
              "...." + rep(' ', 11) + rep('.', 65), rep('.', 80)},
     .col = 5, .row = 5, .attr = 0x1F,
     .cells = {{5, 5, 0x1F}, {15, 7, 0x1F}, {16, 5, 0x07}, {5, 8, 0x07}}},
    {.name = "FillArea", .setup = "\x16\x08\x02\x03", .input = "\x16\x0d\x8e#\x01\x02",
     .rows = {"", "  ###", "  ###"}, .col = 3, .row = 2, .attr = 0x0E},
    {.name = "FillAreaWithAControlCodeFillsItsGlyph", .input = "\x16\x0d\x07\x0a\x00\x02"s,
     .rows = {"\n\n\n", ""}, .col = 1, .row = 1},
    {.name = "FillAreaBeyondTheWindowStopsAtItsEdge", .setup = "\x16\x08\x16\x4e",
     .input = "\x16\x0d\x0e*\xff\xff", .col = 78, .row = 22,
     .cells = {{78, 22, 0x0E}, {80, 23, 0x0E}, {77, 22, 0x07}, {78, 21, 0x07}}},
    {.name = "CursorToPosition", .input = "\x16\x08\x0a\x28", .col = 40, .row = 10},
    {.name = "CursorToPositionOutsideTheWindowIsIgnored", .setup = "ab",
     .input = "\x16\x08\x18\x01", .col = 3, .row = 1},
    {.name = "CursorStepsStopAtTheEdges", .input = "\x16\x03\x16\x05\x16\x04\x16\x06",
     .col = 2, .row = 2},
    {.name = "ControlLClearsWithDefaultColour", .setup = "abc\x16\x01\x1f", .input = "\x0c",
     .rows = {""}, .col = 1, .row = 1, .attr = 0x07},
    {.name = "SetAttributeTakesAllEightBits", .input = "\x16\x01\xfe", .attr = 0xFE},
    {.name = "BlinkOn", .setup = "\x16\x01\x1e", .input = "\x16\x02", .attr = 0x9E},
    {.name = "ClearToEndOfRowAvatar", .setup = "abcdef\x16\x05\x16\x05\x16\x05",
     .input = "\x16\x07", .rows = {"abc"}},
    {.name = "InsertPushesTheRowRight", .setup = "abcd\r\x16\x06", .input = "\x16\x09XY",
     .rows = {"aXYbcd"}, .col = 4, .row = 1},
    {.name = "InsertLosesTheLastColumn", .setup = rep('7', 79) + "8\x16\x08\x01\x01",
     .input = "\x16\x09X", .rows = {"X" + rep('7', 79), ""}},
    {.name = "InsertLeavesControlCodesAlone", .setup = "abc\r", .input = "\x16\x09\r\n",
     .rows = {"abc"}},
    {.name = "CommandsThatSaySoEndInsertMode", .setup = "abc\r",
     .input = "\x16\x09\x16\x01\x07X\x16\x05\x16\x09\x19Y\x01Z", .rows = {"YZc"}},
    {.name = "DeleteCharacter", .setup = "abcd\x16\x08\x01\x02", .input = "\x16\x0e",
     .rows = {"acd"}, .col = 2, .row = 1},
    {.name = "DeleteInTheLastColumn", .setup = rep('x', 80) + "\x16\x08\x01\x50",
     .input = "\x16\x0e", .rows = {rep('x', 79)}, .col = 80, .row = 1},
    {.name = "UnknownCommandIsIgnored", .input = "\x16\x00Z\x16\x1aY\x16\xffX"s, .rows = {"ZYX"}},
};

// Holds no state of its own; each case builds its own Term, so no case sees another's screen.
class Emulator_Table : public ::testing::TestWithParam<Case> {};

// The checks use EXPECT, so one run reports all the differences of a case together: text, cursor,
// colour and cells.
TEST_P(Emulator_Table, Screen) {
  const Case& c = GetParam();
  Term t;
  t.write(c.setup);
  t.write(c.input);
  // The index counts from 0 and screen rows from 1, hence the + 1 in both the lookup and the
  // message.
  for (std::size_t i = 0; i < c.rows.size(); ++i)
    EXPECT_EQ(visible(t.row(static_cast<int>(i) + 1)), visible(c.rows[i])) << "row " << i + 1;
  if (c.col != 0) { EXPECT_EQ(t.screen.wherex(), c.col) << "cursor column"; }
  if (c.row != 0) { EXPECT_EQ(t.screen.wherey(), c.row) << "cursor row"; }
  // This is the colour for characters still to come; the loop below reads colours already stored
  // in cells. A command can change one without the other, so they are checked apart.
  if (c.attr >= 0) { EXPECT_EQ(t.screen.attribute(), c.attr) << "attribute"; }
  for (const CellCheck& cell : c.cells)
    EXPECT_EQ(t.screen.at(cell.x, cell.y).attr, cell.attr) << "cell " << cell.x << "," << cell.y;
  // Checked for every case, whatever its fields. For InsertLinesStayInTheWindow it is the main
  // check: nine lines inserted at row 22 push "last" off row 23, and it must vanish there, not
  // move on to row 24.
  EXPECT_TRUE(t.status_intact());
}

// The case name becomes the end of the test's name, as in
// Emulator/Emulator_Table.Screen/BrightYellow. GoogleTest accepts letters, digits and underscores
// there and refuses duplicates, so a new case needs a fresh name without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Emulator, Emulator_Table, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The cases marked so, rendered by a terminal emulator of today (pyte) on a
// screen of the caller's window's size: the same rows, the same cursor.
TEST(Emulator_Terminal, ShowsWhatATerminalShows) {
  // GTEST_SKIP returns from the test, so nothing below runs without pyte and the other tests do
  // not depend on it.
  if (!testing_support::pyte_available())
    GTEST_SKIP() << "python3-pyte is not installed (apt-get install python3-pyte)";
  // Filled in step with streams: entry i of one belongs to entry i of the other, and later to
  // screens[i]. The pointers stay good because kCases lives as long as the program.
  std::vector<const Case*> cases;
  std::vector<std::string> streams;
  for (const Case& c : kCases)
    if (c.terminal) {
      cases.push_back(&c);
      // Joined into one stream because setup is part of what the terminal must see; the two writes
      // to Term below amount to the same bytes.
      streams.push_back(c.setup + c.input);
    }
  // The height is that of the window, not of the 25-row screen. Otherwise a move to row 40 would
  // stop at different rows on the two sides, and scrolling would start at different times.
  const auto screens = testing_support::pyte_screens(streams, 80, kWindowRows);
  // Must be an ASSERT: the loop below indexes screens by the number of cases.
  ASSERT_EQ(screens.size(), streams.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = *cases[i];
    Term t;
    t.write(c.setup);
    t.write(c.input);
    // Goes over the whole window, so it also catches stray text on rows that the case's own list
    // leaves out.
    for (int y = 1; y <= kWindowRows; ++y)
      EXPECT_EQ(visible(t.row(y)), visible(screens[i].rows[static_cast<std::size_t>(y - 1)]))
          << c.name << " row " << y;
    // pyte counts columns and rows from 0, the screen from 1.
    EXPECT_EQ(t.screen.wherex(), screens[i].col + 1) << c.name << " cursor column";
    EXPECT_EQ(t.screen.wherey(), screens[i].row + 1) << c.name << " cursor row";
  }
  // Keeps the test from passing emptily if no case were marked for the terminal any more.
  EXPECT_GT(cases.size(), 0u);
}

// Every byte of a display file reaches the caller, information codes aside.
TEST(Emulator_Sending, EveryByteGoesOutExceptInformationCodes) {
  Term t;
  // Complete ANSI and AVATAR commands come first, then a space, then the codes: 0x06 A, 0x0B X,
  // 0x06 0x06 and a lone 0x0B at the end.
  std::string input = "\x1b[2J\x19-\xc8\x16\x19\x03" "abc\x02 \x06" "A\x0b" "X\x06\x06\x0b";
  t.write(input);
  EXPECT_EQ(visible(t.sent), visible("\x1b[2J\x19-\xc8\x16\x19\x03" "abc\x02 "));
  // In the pair 0x06 0x06 the second byte is the code's letter, not the start of another code,
  // giving "F\x06". The final 0x0B is still waiting for its letter when the input ends, so it
  // appears neither here nor in sent.
  EXPECT_EQ(t.info, "FAKXF\x06");
}

// An information code is only a code where a character could stand: inside
// an ANSI sequence or an AVATAR command the bytes are the command's.
TEST(Emulator_Sending, ControlFInsideACommandIsNoInformationCode) {
  Term t;
  // Three places where 0x06 is not a code. After ESC it leaves the escape open, and the A
  // completes it without printing. After 0x19 it is the character to repeat, twice. After 0x16
  // 0x08 it is row 6, and the 0x0B behind it is column 11.
  t.write("\x1b\x06" "A\x19\x06\x02\x16\x08\x06\x0b");
  EXPECT_EQ(t.info, "");
  EXPECT_EQ(visible(t.row(1)), visible("\x06\x06"));
  EXPECT_EQ(t.screen.wherey(), 6);
  EXPECT_EQ(t.screen.wherex(), 11);
}

TEST(Emulator_Reset, DropsOpenSequencesAndInsertModeButKeepsTheSavedCursor) {
  Term t;
  // Leaves three things behind: a saved cursor at 4,4, insert mode switched on, and a colour
  // sequence cut off after "1;3". The cursor itself is back at 1,1.
  t.write("\x1b[4;4H\x1b[s\x1b[H\x16\x09\x1b[1;3");
  t.emu.reset();
  // Had the sequence stayed open, "3m" would complete it as 1;33 and turn the colour to 0x0E, with
  // just "ab" on the row. After the reset the same bytes are plain text, so the row reads "3mab"
  // in colour 0x07. The closing ESC[u then shows that the saved position outlived the reset.
  t.write("3mab\x1b[u");
  EXPECT_EQ(t.row(1), "3mab");
  EXPECT_EQ(t.screen.attribute(), 0x07);
  EXPECT_FALSE(t.emu.avatar().inserting());
  EXPECT_EQ(t.screen.wherex(), 4);
  EXPECT_EQ(t.screen.wherey(), 4);
}

// Random bytes, rich in the codes' own bytes, never write outside the
// caller's window, never lose the cursor and never crash.
TEST(Emulator_BadInput, RandomBytesStayInsideTheWindow) {
  // Includes the bytes that open commands, some digits and finals, and small values that pass for
  // arguments; evenly random bytes would seldom form a complete sequence.
  constexpr unsigned char kInteresting[] = {27, '[', ';', '0', '2', '5', '9', 'H', 'J', 'm',
                                            6, 11, 12, 22, 25, 1, 8, 9, 10, 13, 14, 255, 0};
  // Fixed seeds make a failure repeatable, as the standard fixes the output of mt19937. The seed
  // in the message is enough to rebuild the input.
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    Term t;
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
      // One draw serves for each byte: its remainder by 3 picks the source, about one in three
      // from the table, and higher bits pick the value, so the choice of source barely affects the
      // value.
      unsigned r = rng();
      bytes += static_cast<char>(r % 3 == 0 ? kInteresting[(r >> 8) % sizeof kInteresting]
                                            : static_cast<unsigned char>(r >> 16));
    }
    t.write(bytes);
    // Looked at once per seed, after all the bytes. ASSERT ends the test at the first bad seed,
    // since the later ones would add little.
    ASSERT_TRUE(t.status_intact()) << "seed " << seed;
    // A cursor at 0, or one past the edge, would be a position from which the next character could
    // land outside the window.
    EXPECT_GE(t.screen.wherex(), 1);
    EXPECT_LE(t.screen.wherex(), 80);
    EXPECT_GE(t.screen.wherey(), 1);
    EXPECT_LE(t.screen.wherey(), kWindowRows);
  }
}

TEST(Emulator_BadInput, HugeRepeatsAndLongPatternsEndInTheWindow) {
  Term t;
  // Exactly 127 long to match the length byte 0xFF, which counts as 0x7F once bit 7 is dropped. A
  // shorter pattern would swallow the repeat count and the commands after it.
  std::string pattern(127, 'p');
  // Writes 127 x 255 = 32385 characters, which is 404 full rows and 65 more, so the window scrolls
  // hundreds of times and the cursor ends at column 66 of the last row.
  t.write("\x16\x19\xff" + pattern + "\xff");
  // 255 line feeds scroll all the text away and keep the column; then 255 backspaces are far more
  // than the 65 needed to reach column 1, where the rest must stop and not climb to the row above.
  t.write("\x19\x0a\xff\x19\x08\xff");
  EXPECT_TRUE(t.status_intact());
  EXPECT_EQ(t.row(kWindowRows), "");
  EXPECT_EQ(t.screen.wherey(), kWindowRows);
  EXPECT_EQ(t.screen.wherex(), 1);
}

}  // namespace
