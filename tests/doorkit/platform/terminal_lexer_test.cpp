// What the terminal lexer makes of what terminals send: each case's bytes,
// then the pieces it cut them into, one short string each.
#include "doorkit/platform/terminal_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_run.h"

namespace {

using testing_support::visible;

// Writes down every piece the lexer hands on; text bytes in a row are one
// entry.
struct Recorder {
  std::vector<std::string> events;
  // Text bytes not yet in events; they wait here until another piece arrives or flush_text is
  // called.
  std::string run;

  // An empty run adds nothing, so two sequences back to back get no empty text entry between them.
  void flush_text() {
    if (!run.empty()) events.push_back("text " + visible(run));
    run.clear();
  }
  void add(std::string e) {
    // Waiting text goes in first, which keeps the entries in the order the bytes came: "hi" lands
    // before the paste's end marker.
    flush_text();
    events.push_back(std::move(e));
  }

  // The lexer's calls.
  void text(std::uint8_t b) { run += static_cast<char>(b); }
  void lone_escape() { add("alone"); }
  void broken_off() { add("broken"); }
  // Spells a sequence as kind, leader, parameters, intermediates, final byte and length: Escape,
  // then [?1;2$y, becomes "csi ?1;2$y /8".
  void sequence(const odp::TerminalSequence& s) {
    // Indexed by the number behind s.kind, so the names must stand in the order of those values.
    static constexpr const char* kNames[] = {"csi", "ss3", "console", "string", "pair"};
    std::string e = kNames[static_cast<int>(s.kind)];
    e += ' ';
    if (s.leader != 0) e += static_cast<char>(s.leader);
    for (std::size_t i = 0; i < s.arg_count; ++i) {
      if (i > 0) e += ';';
      // A parameter left out prints as nothing but its semicolon stays, so ";5" and "5;" remain
      // different entries.
      if (s.args[i] != odp::TerminalSequence::kMissing) e += std::to_string(s.args[i]);
    }
    for (std::size_t i = 0; i < s.intermediate_count; ++i)
      e += static_cast<char>(s.intermediates[i]);
    // The final byte can be a control, as when Escape is followed by a carriage return, so it is
    // made visible too.
    e += visible(std::string(1, static_cast<char>(s.final)));
    if (s.unusual) e += " unusual";
    // The length counts every byte from the Escape to the end, even those not kept: thirty nines
    // with ";5~" give 2 + 30 + 3 = 35.
    e += " /" + std::to_string(s.length);
    add(e);
  }
};

// Feeds bytes one at a time; "|" stands for the time running out. With a cut,
// the lexer is copied there and the copy goes on, as a sequence split across
// reads resumes from the state kept in the object.
std::vector<std::string> lex(const std::string& bytes, std::size_t cut = 0) {
  Recorder r;
  odp::TerminalLexer lexer;
  // The lexer in use; after the cut it is the copy, and the first one gets no more bytes.
  odp::TerminalLexer* at = &lexer;
  odp::TerminalLexer copy;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The copy is made before byte number cut is fed, so a cut of 1 falls right after the first
    // byte; 0 means no cut.
    if (i == cut && cut != 0) {
      copy = *at;
      at = &copy;
    }
    if (bytes[i] == '|') at->time_out(r);
    else at->step(static_cast<std::uint8_t>(bytes[i]), r);
  }
  // Text at the very end has no later piece to push it out.
  r.flush_text();
  return r.events;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<std::string> events;
};

// Thirty digits overflow even a 64-bit integer, so this shows that the value stops at 65535
// instead of wrapping.
const std::string kLongNumber(30, '9');

// Both table tests run every row, so a new one is also tried with a cut at each inner position.
// Some literals are split, as in "\x18" "C", because a hex escape would otherwise swallow the
// letter as another digit.
const Case kCases[] = {
    {"text, controls and 8-bit bytes", "ab\r\b\x7f\x9b\xe9\x01",
     {"text ab\\r\\x08\\x7F\\x9B\\xE9\\x01"}},
    {"a cursor key", "\x1b[A", {"csi A /3"}},
    {"a modified key, xterm's form", "\x1b[1;5D", {"csi 1;5D /6"}},
    {"parameters left out", "\x1b[;5H\x1b[5;H", {"csi ;5H /5", "csi 5;H /5"}},
    {"a private leader", "\x1b[?1;2c", {"csi ?1;2c /7"}},
    {"an intermediate byte", "\x1b[0 q", {"csi 0 q /5"}},
    {"a paste between its markers", "\x1b[200~hi\x1b[201~",
     {"csi 200~ /6", "text hi", "csi 201~ /6"}},
    {"a tilde key with a modifier", "\x1b[15;2~", {"csi 15;2~ /7"}},
    {"SS3", "\x1bOP", {"ss3 P /3"}},
    {"SS3 with a modifier, old xterm", "\x1bO5D", {"ss3 5D /4"}},
    {"the Linux console's F1, then a key", "\x1b[[Ax", {"console A /4", "text x"}},
    {"rxvt's shifted Delete, then a key", "\x1b[3$x", {"csi 3$ /4", "text x"}},
    {"rxvt's control and control-shift keys", "\x1b[11^\x1b[2@", {"csi 11^ /5", "csi 2@ /4"}},
    {"a mode report keeps its $ as an intermediate", "\x1b[?1;2$y", {"csi ?1;2$y /8"}},
    {"an OSC answer ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07" "a",
     {"string ] /24", "text a"}},
    {"a DCS answer ended by ST", "\x1bP1$r0m\x1b\\a", {"string P /9", "text a"}},
    {"APC, PM and SOS", "\x1b_x\x1b\\\x1b^y\x07\x1bXz\x1b\\",
     {"string _ /5", "string ^ /4", "string X /5"}},
    {"a control string cut short by a new sequence", "\x1b]0;t\x1b[A", {"broken", "csi A /3"}},
    {"a control string broken by a control", "\x1b]0;t\rx", {"broken", "text \\rx"}},
    {"a control string, then two Escapes", "\x1b]x\x1b\x1b[A", {"broken", "alone", "csi A /3"}},
    {"an Escape and a letter", "\x1bx", {"pair x /2"}},
    {"an Escape and a control", "\x1b\r\x1b\x7f", {"pair \\r /2", "pair \\x7F /2"}},
    {"two Escapes, the second starting a sequence", "\x1b\x1b[A", {"alone", "csi A /3"}},
    {"an Escape whose time ran out", "\x1b|x", {"alone", "text x"}},
    {"a sequence whose time ran out", "\x1b[12|x\x1bO|y", {"broken", "text x", "broken", "text y"}},
    {"nothing begun: the time changes nothing", "a|b", {"text ab"}},
    {"a sequence broken by a control", "\x1b[2\rx", {"broken", "text \\rx"}},
    {"a sequence broken by an 8-bit byte", "\x1b[\xe9x", {"broken", "text \\xE9x"}},
    {"a sequence broken by a cancel", "\x1b[5\x18" "C", {"broken", "text \\x18" "C"}},
    {"a sequence cut short by a new one", "\x1b[1;\x1b[Bz", {"broken", "csi B /3", "text z"}},
    {"a long parameter is kept at its largest", "\x1b[" + kLongNumber + ";5~",
     {"csi 65535;5~ /35"}},
    {"more parameters than are kept", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17m",
     {"csi 1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m unusual /44"}},
    {"a subparameter is passed over", "\x1b[38:2:10:20:30;1m", {"csi 38;1m /18"}},
    {"a private marker among the parameters", "\x1b[1?c", {"csi 1c unusual /5"}},
    {"a parameter after an intermediate byte", "\x1b[ 1q", {"csi  q unusual /5"}},
};

}  // namespace

TEST(TerminalLexer_Table, CutsWhatTerminalsSendIntoItsPieces) {
  for (const Case& c : kCases) EXPECT_EQ(lex(c.bytes), c.events) << c.what;
}

TEST(TerminalLexer_Table, EverySplitResumesWhereItStopped) {
  // The expected events are those of the uncut run, lengths included, so the byte count has to
  // survive the copy as well. A three-byte key is cut at 1 and at 2.
  for (const Case& c : kCases)
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
      EXPECT_EQ(lex(c.bytes, cut), c.events) << c.what << " cut at " << cut;
}

// An Escape by itself sets both answers; the bracket after it leaves only pending, and the final
// byte clears that too.
TEST(TerminalLexer_State, TellsWhatWaitsForItsNextByte) {
  odp::TerminalLexer lexer;
  Recorder r;
  EXPECT_FALSE(lexer.pending());
  lexer.step(27, r);
  EXPECT_TRUE(lexer.pending());
  EXPECT_TRUE(lexer.escape_alone());
  lexer.step('[', r);
  EXPECT_TRUE(lexer.pending());
  EXPECT_FALSE(lexer.escape_alone());
  lexer.step('A', r);
  EXPECT_FALSE(lexer.pending());
  lexer.step(27, r);
  // Resetting drops the waiting Escape without a call to the recorder: the x that follows is plain
  // text, with no "alone", "broken" or "pair x /2" entry.
  lexer.reset();
  lexer.step('x', r);
  r.flush_text();
  EXPECT_EQ(r.events, (std::vector<std::string>{"csi A /3", "text x"}));
}
