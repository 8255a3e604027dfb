// Who the booth takes for the sysop: the caller's name against the drop
// file's sysop name or the one given with --sysop; and the board's name the
// caller is returned to, from the drop file or --board.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/poll/booth_session.h"

namespace {

using namespace booth_session;
using testing_support::dorinfo;
using testing_support::visible;

// A full DOOR.SYS of a remote caller: a format that names no sysop.
std::string doorsys(const std::string& name) {
  std::string s = "COM1:\r\n";
  for (int line = 2; line <= 29; ++line)
    s += (line == 5 ? "2400" : line == 10 ? name : line == 19 ? "60" : "1") + std::string("\r\n");
  return s;
}

TEST(Poll_SysopName, TheCallersNameMustMatchANonEmptySysopName) {
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    std::vector<std::string> args;
    bool sysop;
  };
  // The caller's SAM SYSOP matches --sysop=Sam Sysop but not --sysop=SAM SYSOP: the option counts
  // exactly as typed, while the drop file's capitals do not carry over to the comparison. Two
  // blank names are equal, yet must not make a sysop.
  const Case cases[] = {
      {"the drop file's sysop", "DORINFO1.DEF", dorinfo("Sam", "Sysop", 2400), {}, true},
      {"blank caller, blank sysop", "DORINFO1.DEF",
       dorinfo("", "", 2400, false, 60, "Test BBS", "", ""), {}, false},
      {"empty caller, no sysop named", "DOOR.SYS", doorsys(""), {}, false},
      {"no sysop named", "DOOR.SYS", doorsys("SAM SYSOP"), {}, false},
      {"--sysop names the caller", "DOOR.SYS", doorsys("SAM SYSOP"), {"--sysop=Sam Sysop"}, true},
      {"--sysop differs in case", "DOOR.SYS", doorsys("SAM SYSOP"), {"--sysop=SAM SYSOP"}, false},
      {"--sysop overrides the drop file's", "DORINFO1.DEF", dorinfo("Sam", "Sysop", 2400),
       {"--sysop=Ann Other"}, false},
      {"--sysop and an empty caller", "DOOR.SYS", doorsys(""), {"--sysop=Sam Sysop"}, false},
  };
  for (const Case& c : cases) {
    Booth b;
    // Clears away any DORINFO1.DEF so that the case's own file is the one the door reads; remove
    // does not mind a missing file.
    std::filesystem::remove(b.dir.path() / "DORINFO1.DEF");
    b.dir.write(c.file, c.bytes);
    DoorRun r = b.run({"Q"}, c.args);
    EXPECT_EQ(r.exit_code, 10) << c.what;
    // The menu text tells how the caller was taken. Comparing its presence with c.sysop also fails
    // a case where it appears for an ordinary caller.
    EXPECT_EQ(r.caller.find("Sysop Functions") != std::string::npos, c.sysop)
        << c.what << "\n" << visible(r.caller);
  }
}

TEST(Poll_SysopName, SysopGivenOnTheCommandLineMayKillQuestions) {
  Booth b;
  std::filesystem::remove(b.dir.path() / "DORINFO1.DEF");
  b.dir.write("DOOR.SYS", doorsys("PAT BOARD"));
  poll_image::Image im;
  im.add_user("Ann Author");
  // The question belongs to Ann, so killing it shows the sysop's power and not an author's.
  im.add_question("Ann Author", "Tea or coffee?", {"Tea", "Coffee"});
  b.store(im);
  DoorRun r = b.run({"K", "1\r", "Y", "Q"}, {"--sysop=Pat Board"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(b.stored().i16(poll_image::num_questions()), 0) << visible(r.caller);
}

}  // namespace

TEST(Poll_BoardName, TheFarewellNamesTheBoardFromTheDropFileOrTheCommandLine) {
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    std::vector<std::string> args;
    const char* farewell;
  };
  // For the sysop the option beats the drop file; for the board the drop file beats the option.
  // With neither, the name is empty and the dots follow the space directly. The file's name comes
  // out as "Test Bbs", while --board keeps its capitals.
  const Case cases[] = {
      {"DOOR.SYS names none", "DOOR.SYS", doorsys("ANN"), {}, "Returning you to ...\n\r"},
      {"--board names it", "DOOR.SYS", doorsys("ANN"), {"--board=Night Owl BBS"},
       "Returning you to Night Owl BBS...\n\r"},
      {"the drop file's name wins", "DORINFO1.DEF", dorinfo("Ann", "Lee", 2400),
       {"--board=Night Owl BBS"}, "Returning you to Test Bbs...\n\r"},
  };
  for (const Case& c : cases) {
    Booth b;
    std::filesystem::remove(b.dir.path() / "DORINFO1.DEF");
    b.dir.write(c.file, c.bytes);
    DoorRun r = b.run({"Q"}, c.args);
    EXPECT_EQ(r.exit_code, 10) << c.what;
    EXPECT_NE(r.caller.find(c.farewell), std::string::npos) << c.what << "\n" << visible(r.caller);
  }
}
