// ballotry --results run as a board's nightly job runs it: no drop file, no
// caller, the poll file in the current directory, the results on standard
// output; the JSON read back by a real JSON parser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/e2e/door_alone.h"
#include "tests/poll/booth_session.h"
#include "tests/poll/callers_image.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

using line_e2e::Door;
using line_e2e::Ran;
using line_e2e::run_alone;
using poll_image::Image;
using testing_support::TempDir;
using testing_support::visible;
using namespace poll_image;

namespace {

// A poll file whose texts hold what a JSON writer must take care of.
Image awkward() {
  // The expected lines of the JSON and text tests below are worked out from this image, so a
  // change to a text or a vote here must be carried into them.
  Image im;
  im.add_user("Ann \"the\" Author");
  im.add_user("Bob\\Brown");
  // The quotes, backslash and control bytes must be escaped in JSON, and the three high bytes are
  // code page 437 box pieces, which a UTF-8 form must send as U+2554, U+2550 and U+2557.
  im.add_question("Ann \"the\" Author", "Tab\there, bell\x07, escape\x1b[2J, box \xc9\xcd\xbb?",
                  {"\"Yes\"", "No \\ maybe", "\x01\x1f\x7f"});
  // The arguments are user, question and answer. Answers 0 and 2 get one vote each of a total of
  // two, hence 1 * 100 / 2 = 50 percent for both and 0 for the answer between them.
  im.add_vote(0, 0, 0);
  im.add_vote(1, 0, 2);
  // Sixty bytes replace sixty, so the image keeps its length and what follows stays at its offset.
  // A reader that looks for a terminator would run on into the next field; the tests expect 59
  // characters back.
  im.bytes.replace(quest_answer(0, 1), 60, std::string(60, '\xe1'));  // no NUL
  // A question without answers must still be listed, with no voters and an empty answer list.
  im.add_question("Bob\\Brown", "Empty?", {});
  return im;
}

}  // namespace

// One directory goes through each failure in turn, and the order matters: the missing file comes
// first, then a directory in its place, then a good file for the cases where the file is not at
// fault.
TEST(ResultsE2E_Errors, MissingOrUnreadablePollFileIsOneLineAndItsOwnCode) {
  TempDir dir;
  Ran missing = run_alone(dir, {"--results=json"});
  EXPECT_EQ(missing.code, 20);
  EXPECT_EQ(missing.out, "");
  // Counting newlines holds the message to a single line, so a nightly job's log gets one entry
  // for each failure.
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_NE(missing.err.find(dir.path().string() + "/BALLOTRY.DAT: cannot be read: No such file"),
            std::string::npos)
      << missing.err;
  // Nothing made: no poll file, no lock file, no session's fatal message.
  EXPECT_FALSE(dir.exists("BALLOTRY.DAT"));
  EXPECT_FALSE(dir.exists("BALLOTRY.LCK"));

  // A directory under the poll file's name exists but cannot be read as a file, so it shares code
  // 20 with the missing one and differs only in its message.
  std::filesystem::create_directory(dir.path() / "BALLOTRY.DAT");
  Ran unreadable = run_alone(dir, {"--results"});
  EXPECT_EQ(unreadable.code, 20);
  EXPECT_NE(unreadable.err.find("BALLOTRY.DAT: is not a regular file"), std::string::npos)
      << unreadable.err;
  EXPECT_EQ(unreadable.out, "");

  // Results that cannot be written out are not reported as written.
  std::filesystem::remove(dir.path() / "BALLOTRY.DAT");
  dir.write("BALLOTRY.DAT", Image().bytes);
  // Opening /dev/full succeeds and each write to it fails with ENOSPC, which stands in for a full
  // disk without filling one.
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // The descriptor is given to the door as its standard output, so the failure can only show in
  // the exit code and on standard error.
  Door to_full(dir.path(), {"--results"}, {{1, full}});
  ::close(full);
  EXPECT_EQ(to_full.wait_exit(), 21);
  EXPECT_NE(dir.read("stderr.txt").find("cannot write the results: No space left"),
            std::string::npos)
      << dir.read("stderr.txt");

  // A good poll file is in place by now, so code 2 comes from the unknown form and not from the
  // file.
  Ran bad = run_alone(dir, {"--results=xml"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--results=xml"), std::string::npos);
}

TEST(ResultsE2E_Json, ParsesAsJsonWithTheTextsAndTalliesOfTheFile) {
  TempDir dir;
  Image im = awkward();
  dir.write("ballotry.dat", im.bytes);  // found in any case, as the door finds it
  struct stat before {};
  // Taken before the run, to be compared with the inode and time stamp afterwards.
  ASSERT_EQ(::stat((dir.path() / "ballotry.dat").c_str(), &before), 0);

  Ran r = run_alone(dir, {"--results=json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Python's strict parser refuses raw control characters in strings and
  // bytes that are not UTF-8; what it read is printed back in ASCII.
  std::string check = "cd '" + dir.path().string() +
                      "' && python3 -c '\n"
                      "import json\n"
                      "d = json.load(open(\"stdout.txt\", encoding=\"utf-8\"))\n"
                      "print(d[\"visitors\"], len(d[\"questions\"]))\n"
                      "for q in d[\"questions\"]:\n"
                      "  print(ascii(q[\"question\"]), ascii(q[\"poster\"]), q[\"voters\"])\n"
                      "  for a in q[\"answers\"]: print(\" \", ascii(a[\"answer\"]), a[\"votes\"], a[\"percent\"])\n"
                      "' > parsed.txt 2>&1";
  // The parser's errors go into parsed.txt too, so a failure here prints Python's own message.
  ASSERT_EQ(std::system(check.c_str()), 0) << dir.read("parsed.txt") << visible(r.out);
  EXPECT_EQ(dir.read("parsed.txt"),
            "2 2\n"
            "'Tab\\there, bell\\x07, escape\\x1b[2J, box \\u2554\\u2550\\u2557?' 'Ann \"the\" Author' 2\n"
            "  '\"Yes\"' 1 50\n"
            "  '" + [] {
              // These are four characters, a backslash and xdf, as Python's ascii() prints U+00DF,
              // the character that byte E1 stands for in code page 437.
              std::string s;
              for (int i = 0; i < 59; ++i) s += "\\xdf";  // beta, cut to the field
              return s;
            }() + "' 0 0\n"
            "  '\\x01\\x1f\\x7f' 1 50\n"
            "'Empty?' 'Bob\\\\Brown' 0\n");

  // Read, never written.
  EXPECT_EQ(dir.read("ballotry.dat"), im.bytes);
  struct stat after {};
  ASSERT_EQ(::stat((dir.path() / "ballotry.dat").c_str(), &after), 0);
  // Equal bytes alone would not show a file written anew and renamed into place; that would change
  // the inode.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // On a file system that tells case apart, a door that missed the lower-case name could have made
  // a second file here.
  EXPECT_FALSE(dir.exists("BALLOTRY.DAT"));
}

// The two ends of the record's range: nothing at all, and 200 users with 20 questions of 15
// answers.
TEST(ResultsE2E_Json, EmptyAndFullFilesParseWithTheirCounts) {
  Image full;
  for (int u = 0; u < 200; ++u) full.add_user("Caller " + std::to_string(u));
  for (int q = 0; q < 20; ++q) {
    // The question is added without answers; the texts, the answer count and the votes are then
    // set field by field, so all of them have to agree.
    full.add_question("Poster", "Question " + std::to_string(q), {});
    for (int a = 0; a < 15; ++a) full.text(quest_answer(q, a), std::string(59, '\xb2'));
    full.i16(quest_num_ans(q), 15);
    // Only the last answer has votes, q of them, so a reader that stops short of slot 14 loses the
    // sum: 0 + 1 + ... + 19 = 190. Question 0 has a total of zero, which a percentage must not
    // divide by.
    full.i16(votes(q, 14), q);
    full.i16(total_votes(q), q);
  }
  struct Case {
    const char* what;
    Image image;
    std::string parsed;
  } const cases[] = {
      {"empty", Image(), "0 0 0 0\n"},
      {"twenty questions of fifteen answers", full, "200 20 300 190\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("BALLOTRY.DAT", c.image.bytes);
    Ran r = run_alone(dir, {"--results=json"});
    ASSERT_EQ(r.code, 0) << c.what << r.err;
    // Visitors, questions, answers, and the votes of all answers.
    std::string check = "cd '" + dir.path().string() +
                        "' && python3 -c '\n"
                        "import json\n"
                        "d = json.load(open(\"stdout.txt\", encoding=\"utf-8\"))\n"
                        "qs = d[\"questions\"]\n"
                        "print(d[\"visitors\"], len(qs), sum(len(q[\"answers\"]) for q in qs),\n"
                        "      sum(a[\"votes\"] for q in qs for a in q[\"answers\"]))\n"
                        "' > parsed.txt 2>&1";
    ASSERT_EQ(std::system(check.c_str()), 0) << c.what << dir.read("parsed.txt") << r.out;
    EXPECT_EQ(dir.read("parsed.txt"), c.parsed) << c.what;
  }
}

// Callers of many boards, past the record's 200: every form counts them
// all, and --callers lists each with their board and counts each board's.
TEST(ResultsE2E_Json, CallersOfEveryBoardAreCountedAndListed) {
  Image im;
  im.add_question("[NOB]bob", "Cats?", {"yes"});
  // The remainder picks the board, 200 callers for each of the two boards and 200 with none.
  // Caller 599 leaves remainder 2 and so has no board.
  for (int n = 0; n < 600; ++n) {
    const char* board = n % 3 == 0 ? "[NOB]" : n % 3 == 1 ? "[OWL2]" : "";
    callers_image::add_caller(im, board + std::string("Caller ") + std::to_string(n), false);
  }
  callers_image::seal(im);
  TempDir dir;
  dir.write("BALLOTRY.DAT", im.bytes);
  for (const char* form : {"--results", "--results=ans", "--results=html"}) {
    Ran r = run_alone(dir, {form});
    ASSERT_EQ(r.code, 0) << form << r.err;
    EXPECT_NE(r.out.find("600"), std::string::npos) << form;
    EXPECT_NE(booth_session::text_of(r.out).find("Users have visited"), std::string::npos) << form;
  }
  Ran r = run_alone(dir, {"--results=json", "--callers"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string check = "cd '" + dir.path().string() +
                      "' && python3 -c '\n"
                      "import json\n"
                      "d = json.load(open(\"stdout.txt\", encoding=\"utf-8\"))\n"
                      "print(d[\"visitors\"], len(d[\"callers\"]), d[\"callers\"][599])\n"
                      "print(d[\"boards\"])\n"
                      "' > parsed.txt 2>&1";
  ASSERT_EQ(std::system(check.c_str()), 0) << dir.read("parsed.txt") << r.out;
  // Python prints the objects with their keys in the order read, so this also fixes the order of
  // the keys and of the boards, the empty name first.
  EXPECT_EQ(dir.read("parsed.txt"),
            "600 600 {'name': 'Caller 599', 'board': ''}\n"
            "[{'board': '', 'callers': 200}, {'board': 'NOB', 'callers': 200}, "
            "{'board': 'OWL2', 'callers': 200}]\n");
  // Without it, no list: the visitors alone.
  r = run_alone(dir, {"--results=json"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\"visitors\": 600,"), std::string::npos);
  EXPECT_EQ(r.out.find("\"callers\""), std::string::npos);
  // The list is JSON's alone.
  r = run_alone(dir, {"--results", "--callers"});
  // The pair of options is refused before any results go out, so a job never mistakes a partial
  // report for a whole one.
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--callers goes with --results=json"), std::string::npos) << r.err;
}

TEST(ResultsE2E_Text, FormsOnStandardOutput) {
  TempDir dir;
  dir.write("BALLOTRY.DAT", awkward().bytes);
  Ran text = run_alone(dir, {"--results"});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("  1     50%   \"Yes\"\n"), std::string::npos) << visible(text.out);
  // Without a charset option the record's bytes go out as they are, in code page 437.
  EXPECT_NE(text.out.find("box \xc9\xcd\xbb?"), std::string::npos);
  Ran utf8 = run_alone(dir, {"--results", "--charset=utf8"});
  EXPECT_NE(utf8.out.find("box \u2554\u2550\u2557?"), std::string::npos) << visible(utf8.out);
  Ran ans = run_alone(dir, {"--results=ans"});
  // The ANSI form ends its lines with CR LF, the plain one above with LF alone.
  EXPECT_NE(ans.out.find("\"Yes\"\r\n"), std::string::npos) << visible(ans.out);
  // The question's own text holds this clear-screen sequence, so finding it would mean a caller's
  // escape byte had reached the screen as a command.
  EXPECT_EQ(ans.out.find("\x1b[2J"), std::string::npos);
}
