// chaincvt, the real program, run in a scratch directory: the DORINFO1.DEF
// it writes from a CHAIN.TXT, its time-limit argument, its messages and its
// exit status, and the door's session opened on what it wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::run_session;
using testing_support::TempDir;

namespace {

using Lines = std::vector<std::string>;

// Checks the converter by comparing whole files byte for byte. The conversion tests write a
// CHAIN.TXT built from kChain into a fresh TempDir, run the program there through chaincvt(), and
// compare DORINFO1.DEF with kDorinfo, both adjusted by with() where a case differs. join() ends
// every line, the last one too, so the time limit is kept out of kDorinfo and appended apart. The
// last test opens a door session on the converted file.
std::string join(const Lines& lines, const std::string& eol = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + eol;
  return s;
}

// Line numbers count from 1, as in the file's own description; at() throws on a number outside the
// list. The list is taken by value, so kChain and kDorinfo stay unchanged.
Lines with(Lines lines, const std::vector<std::pair<int, std::string>>& changes) {
  for (const auto& [n, text] : changes) lines.at(static_cast<std::size_t>(n - 1)) = text;
  return lines;
}

struct Result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs chaincvt with args in dir, standard output caught through a pipe.
Result chaincvt(const TempDir& dir, const Lines& args = {}) {
  int fds[2];
  Result run;
  if (::pipe(fds) != 0) return run;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(98);
    if (std::freopen("chaincvt.err", "w", stderr) == nullptr) ::_exit(97);
    std::vector<char*> argv;
    static char name[] = "chaincvt";
    argv.push_back(name);
    std::vector<std::string> copies(args.begin(), args.end());
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(CHAINCVT_BIN, argv.data());
    ::_exit(99);
  }
  ::close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::filesystem::path err = dir.path() / "chaincvt.err";
  std::ifstream in(err, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(err);
  return run;
}

const char kSuccess[] = "DORINFO1.DEF successfully created";
const char kWarning[] =
    "INVALID Parameter for time\n"
    "Range must be 5 - 120\n"
    "Default of 30 minutes used for door time limit\n\n\n\n";

// A CHAIN.TXT as a WWIV board writes it.
const Lines kChain = {
    "12",          "SLIPPERY JIM", "JAMES DIGRIZ", "KB1XYZ",      "33",
    "M",           "1234.50",      "01/15/94",     "80",          "25",
    "255",         "1",            "0",            "1",           "1",
    "    1800.00", "C:\\GFILES\\", "C:\\DATA\\",   "0401.LOG",    "2400",
    "2",           "The Hub BBS",  "SAM SYSOP",    "23400",       "117",
    "17",          "0",            "0",            "0",           "N",
};

// The DORINFO1.DEF made from kChain, without its last line.
const Lines kDorinfo = {
    "The Hub BBS", "SAM", "SYSOP", "COM2", "2400 BAUD,N,8,1", "0", "SLIPPERY", "JIM", "", "1", "255",
};

// The limit comes with its own line end or none: the default is written as "30" with CR LF, an
// argument without one.
std::string dorinfo_with_limit(const std::string& last) { return join(kDorinfo) + last; }

}  // namespace

TEST(Chaincvt_TimeLimit, ArgumentGivesTheLastLine) {
  struct Case {
    Lines args;
    std::string last_line;  // as written, line end included
    bool warned;
  };
  const Case cases[] = {
      {{}, "30\r\n", false},
      {{"60"}, "60", false},
      {{"060"}, "060", false},
      {{"5"}, "5", false},
      {{"120"}, "120", false},
      {{"4"}, "30\r\n", true},
      {{"121"}, "30\r\n", true},
      {{"-60"}, "30\r\n", true},
      {{"60abc"}, "60abc", false},
      {{"60", "70"}, "30\r\n", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("CHAIN.TXT", join(kChain));
    Result r = chaincvt(dir, c.args);
    std::string what = c.args.empty() ? "no argument" : c.args[0] + " (" + std::to_string(c.args.size()) + ")";
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(dir.read("DORINFO1.DEF"), dorinfo_with_limit(c.last_line)) << what;
    std::string before = c.warned ? kWarning : "";
    EXPECT_EQ(r.out.substr(0, before.size() + sizeof kSuccess - 1), before + kSuccess) << what;
  }
}

// --help and --version answer; an unknown option, or a time that is no
// number at all, is refused with the usage. None of them touches a file:
// the node's DORINFO1.DEF stays as it was, or absent.
TEST(Chaincvt_Options, AnswerOrRefuseAndTouchNoFile) {
  struct Case {
    Lines args;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // the start of standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: chaincvt [minutes]\n", ""},
      {{"-h"}, 0, "Usage: chaincvt [minutes]\n", ""},
      {{"60", "--help"}, 0, "Usage: chaincvt [minutes]\n", ""},
      {{"--version"}, 0, "chaincvt 1.31\n", ""},
      {{"-V"}, 0, "chaincvt 1.31\n", ""},
      {{"--minutes=60"}, 2, "", "chaincvt: unknown option '--minutes=60'\nUsage: chaincvt"},
      {{"-x"}, 2, "", "chaincvt: unknown option '-x'\nUsage: chaincvt"},
      {{"sixty"}, 2, "", "chaincvt: not a number of minutes 'sixty'\nUsage: chaincvt"},
      {{"/?"}, 2, "", "chaincvt: not a number of minutes '/?'\nUsage: chaincvt"},
  };
  for (const auto& c : cases) {
    for (bool had_one : {false, true}) {
      TempDir dir;
      dir.write("CHAIN.TXT", join(kChain));
      if (had_one) dir.write("DORINFO1.DEF", "the node's own\r\n");
      Result r = chaincvt(dir, c.args);
      std::string what = c.args.back() + (had_one ? ", beside a DORINFO1.DEF" : "");
      EXPECT_EQ(r.status, c.status) << what;
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << what << ": " << r.out;
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << what << ": " << r.err;
      if (c.status == 0) {
        EXPECT_EQ(r.err, "") << what;
      } else {
        EXPECT_EQ(r.out, "") << what;
      }
      EXPECT_EQ(r.out.find("INVALID"), std::string::npos) << what;
      if (had_one) {
        EXPECT_EQ(dir.read("DORINFO1.DEF"), "the node's own\r\n") << what;
      } else {
        EXPECT_FALSE(dir.exists("DORINFO1.DEF")) << what;
      }
    }
  }
}

TEST(Chaincvt_Convert, LinesAsBoardsWriteThem) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> chain;
    std::vector<std::pair<int, std::string>> dorinfo;
  };
  const Case cases[] = {
      {"one-word alias", {{2, "SLIPPERY"}}, {{7, "SLIPPERY"}, {8, ""}}},
      {"three-word alias", {{2, "THE STAINLESS STEEL RAT"}}, {{7, "THE"}, {8, "STAINLESS STEEL RAT"}}},
      {"one-word sysop", {{23, "SYSOP"}}, {{2, "SYSOP"}, {3, ""}}},
      {"local keyboard", {{20, "KB"}, {21, "0"}}, {{4, "COM0"}, {5, "KB BAUD,N,8,1"}}},
      {"fast modem", {{20, "38400"}, {21, "1"}}, {{4, "COM1"}, {5, "38400 BAUD,N,8,1"}}},
      {"no graphics", {{14, "0"}}, {{10, "0"}}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("CHAIN.TXT", join(with(kChain, c.chain)));
    Result r = chaincvt(dir, {"45"});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(dir.read("DORINFO1.DEF"), join(with(kDorinfo, c.dorinfo)) + "45") << c.what;
  }
}

TEST(Chaincvt_Convert, ReadsLfFilesUnderAnyCaseAndWritesCrLf) {
  TempDir dir;
  dir.write("chain.txt", join(kChain, "\n"));
  Result r = chaincvt(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("DORINFO1.DEF"), dorinfo_with_limit("30\r\n"));
  // Standard output is not a terminal here: no screen-clearing codes.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  // rfind from position 0 can match only at the start, so this asks whether the output begins with
  // the message.
  EXPECT_EQ(r.out.rfind(kSuccess, 0), 0u);
}

TEST(Chaincvt_Convert, ShortOrOddFileStillGivesTwelveLines) {
  TempDir dir;
  // Ten lines, the last without its line end: everything from line 11 on
  // is missing and gives empty lines.
  std::string file = join(Lines(kChain.begin(), kChain.begin() + 10));
  file.resize(file.size() - 2);
  dir.write("CHAIN.TXT", file);
  Result r = chaincvt(dir, {"60"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("DORINFO1.DEF"),
            join({"", "", "", "COM", " BAUD,N,8,1", "0", "SLIPPERY", "JIM", "", "", ""}) + "60");
}

TEST(Chaincvt_Convert, LongLineIsSplitIntoTheNextLine) {
  TempDir dir;
  // Line 1 of 80 characters: its last three become line 2, and every later
  // line moves down by one.
  dir.write("CHAIN.TXT", join(with(kChain, {{1, std::string(77, '1') + "ABC"}})));
  Result r = chaincvt(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("DORINFO1.DEF"), join({"2", "The", "Hub BBS", "COM2400", "0401.LOG BAUD,N,8,1",
                                            "0", "ABC", "", "", "0", "25", "30"}));
}

TEST(Chaincvt_Convert, LineCutAfterSeventySevenCharactersLineEndCounted) {
  struct Case {
    const char* what;
    std::string system_name;  // line 22, line end included
    std::vector<std::pair<int, std::string>> dorinfo;
  };
  const std::string n76(76, 'S'), n77(77, 'S');
  const Case cases[] = {
      {"76 and CR LF", n76 + "\r\n", {{1, n76}}},
      {"76 and LF", n76 + "\n", {{1, n76}}},
      // The line end of a line of 77 is read as the next line: the sysop's
      // name on line 23 moves down, an empty line takes its place.
      {"77 and CR LF", n77 + "\r\n", {{1, n77}, {2, ""}, {3, ""}}},
      {"77 and LF", n77 + "\n", {{1, n77}, {2, ""}, {3, ""}}},
      {"a CR alone", "The\rHub\r\n", {{1, "The\rHub"}}},
      {"CR before CR LF", "Hub\r\r\n", {{1, "Hub\r"}}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Lines chain = kChain;
    std::string file = join(Lines(chain.begin(), chain.begin() + 21)) + c.system_name +
                       join(Lines(chain.begin() + 22, chain.end()));
    dir.write("CHAIN.TXT", file);
    Result r = chaincvt(dir, {"45"});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(dir.read("DORINFO1.DEF"), join(with(kDorinfo, c.dorinfo)) + "45") << c.what;
  }
}

TEST(Chaincvt_Errors, MissingChainTxtLeavesNoDorinfo) {
  TempDir dir;
  dir.write("DORINFO1.DEF", "old\r\n");
  dir.write("dorinfo1.def", "older\r\n");
  // The bad limit shows the order of work: the warning comes out before the missing file is
  // reported. Old drop files in both spellings must be gone, so that no door can pick up an
  // earlier caller's.
  Result r = chaincvt(dir, {"4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(kWarning) + "Cannot open chain.txt!\n");
  EXPECT_FALSE(dir.exists("DORINFO1.DEF"));
  EXPECT_FALSE(dir.exists("dorinfo1.def"));
}

TEST(Chaincvt_Errors, DorinfoThatCannotBeCreatedGivesStatusOne) {
  TempDir dir;
  dir.write("CHAIN.TXT", join(kChain));
  // A directory in the file's place, not empty, so it cannot be removed.
  std::filesystem::create_directory(dir.path() / "DORINFO1.DEF");
  dir.write("DORINFO1.DEF/keep", "x");
  // No argument is given, so no warning comes before the error message.
  Result r = chaincvt(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Cound not create dorinfo1.def\n");
}

TEST(Chaincvt_Door, SessionReadsTheCallerByTheAlias) {
  TempDir dir;
  // A local caller: these lines become COM0 and "KB BAUD,N,8,1", which the session must read as
  // port -1 and baud 0.
  dir.write("CHAIN.TXT", join(with(kChain, {{20, "KB"}, {21, "0"}})));
  ASSERT_EQ(chaincvt(dir, {"60"}).status, 0);
  // Leaves DORINFO1.DEF as the drop file to be found, so the values checked come from the
  // conversion.
  std::filesystem::remove(dir.path() / "CHAIN.TXT");
  odp::fake::World w;
  auto r = run_session(dir.path(), w, [] {
    od_init();
    const auto& c = od_control;
    bool ok = c.od_info_type == OD_INFO_DORINFO && std::string(c.user_name) == "Slippery Jim" &&
              std::string(c.sysop_name) == "Sam Sysop" &&
              std::string(c.system_name) == "The Hub Bbs" && c.baud == 0 && c.port == -1 &&
              c.caller_ansi == 1 && c.user_security == 255 && c.caller_timelimit == 60;
    // The checks are folded into the exit code, 10 when all hold and 11 otherwise, for the test to
    // compare once the session has ended.
    od_exit(ok ? 10 : 11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
}
