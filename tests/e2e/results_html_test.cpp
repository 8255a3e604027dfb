// ballotry --results=html as the board's web site gets it: the page parsed
// by an HTML5 parser that takes no parse error, its texts and percentages
// read back from where they belong, hostile texts kept as text, and the
// page drawn by a real browser, whose screenshot shows each answer's bar.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "doorkit/text/cp437.h"
#include "tests/e2e/door_alone.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

using line_e2e::Door;
using line_e2e::Ran;
using line_e2e::run_alone;
using poll_image::Image;
using testing_support::TempDir;
using namespace poll_image;

namespace {

const std::string kScript = std::string(SOURCE_DIR) + "/tests/e2e/results_page.py";

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// The system's Python when it has the HTML5 parser and the image library
// (python3-html5lib and python3-pil), else empty.
std::string python() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (shell(std::string(p) + " -c 'import html5lib, PIL' >/dev/null 2>&1")) return p;
  return "";
}

// The page as the parser reads it (see results_page.py).
std::string parsed(const TempDir& dir) {
  std::string py = python();
  std::string command = "cd '" + dir.path().string() + "' && " + py + " '" + kScript +
                        "' parse stdout.txt parsed.txt > parse-errors.txt 2>&1";
  if (!shell(command)) return "parse error: " + dir.read("parse-errors.txt");
  return dir.read("parsed.txt");
}

// A record text as the page must show it: code page 437 in UTF-8, control
// bytes as '?'.
std::string shown(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b < 32 || b == 127) {
      out += '?';
    } else if (b < 128) {
      out += static_cast<char>(b);
    } else {
      std::uint8_t coded[4];
      std::size_t n = odt::utf8_encode(odt::kCp437Glyphs[b], coded);
      out.append(reinterpret_cast<const char*>(coded), n);
    }
  }
  return out;
}

// Answers and their votes for a question; the question's total is their sum.
struct Q {
  std::string by, text;
  std::vector<std::pair<std::string, int>> answers;
};

Image image_of(int callers, const std::vector<Q>& questions) {
  Image im;
  for (int u = 0; u < callers; ++u) im.add_user("Caller " + std::to_string(u));
  for (const Q& q : questions) {
    std::initializer_list<std::string> none = {};
    int slot = im.add_question(q.by, q.text, none);
    int total = 0;
    for (std::size_t a = 0; a < q.answers.size(); ++a) {
      im.text(quest_answer(slot, static_cast<int>(a)), q.answers[a].first);
      im.i16(votes(slot, static_cast<int>(a)), q.answers[a].second);
      total += q.answers[a].second;
    }
    im.i16(quest_num_ans(slot), static_cast<int>(q.answers.size()));
    im.i16(total_votes(slot), total);
  }
  return im;
}

// The lines of the parse for questions, as results_page.py writes them.
std::string expected_questions(const std::vector<Q>& questions) {
  std::ostringstream out;
  int n = 0;
  for (const Q& q : questions) {
    int total = 0;
    for (const auto& a : q.answers) total += a.second;
    out << "question: " << ++n << ". " << shown(q.text) << "\n";
    out << " poster: " << shown(q.by) << "\n";
    out << " voters: " << total
        << (total == 1 ? " User has voted on this question." : " Users have voted on this question.")
        << "\n";
    for (const auto& a : q.answers) {
      int percent = total > 0 ? a.second * 100 / total : 0;
      out << "  answer: " << shown(a.first) << " | " << percent << "% | " << a.second
          << (a.second == 1 ? " vote" : " votes") << " | width: " << percent << "%\n";
    }
  }
  return out.str();
}

std::string expected_page(int callers, const std::vector<Q>& questions) {
  // Nothing but these, whatever the texts hold: no script, no link, no
  // attribute that names anything outside the page.
  return std::string(questions.empty()
                         ? "elements: body h1 head html main meta p style title\n"
                           "attributes: charset class content lang name\n"
                         : "elements: body h1 h2 head html li main meta ol p section span style "
                           "title\n"
                           "attributes: charset class content id lang name style\n") +
         "title: Ballotry 1.31 - The Voting Booths\n"
         "style fetches: False\n"
         "h1: Ballotry 1.31 - The Voting Door for Users\n"
         "p: " +
         std::to_string(callers) +
         (callers == 1 ? " User has visited the Voting Booths.\n"
                       : " Users have visited the Voting Booths.\n") +
         (questions.empty() ? "p: No Questions to choose from.\n" : "") +
         expected_questions(questions);
}

std::vector<Q> small_record() {
  return {
      {"Ann Author", "Cats or dogs?", {{"Cats", 3}, {"Dogs", 1}, {"Neither", 0}}},
      {"Bob Brown", "Favourite colour?", {{"Red", 1}, {"Green", 1}, {"Blue", 1}}},
      {"Cy Clark", "Tea?", {{"Yes", 2}, {"No", 0}}},
  };
}

std::vector<Q> full_record() {
  std::vector<Q> qs;
  for (int q = 0; q < 20; ++q) {
    Q question{"Poster " + std::to_string(q), "Question number " + std::to_string(q) + "?", {}};
    for (int a = 0; a < 15; ++a)
      question.answers.push_back({"Answer " + std::to_string(a) + " " + std::string(40, '\xb2'),
                                  (a * 7 + q) % 13});
    qs.push_back(question);
  }
  return qs;
}

constexpr const char* kNoPython =
    "needs python3 with html5lib and PIL (apt: python3-html5lib, python3-pil)";

TEST(ResultsE2E_Html, PageParsesWithoutErrorAndHoldsEachTextAndShareWhereItBelongs) {
  if (python().empty()) GTEST_SKIP() << kNoPython;
  struct Case {
    const char* what;
    int callers;
    std::vector<Q> questions;
  };
  const Case cases[] = {
      {"no questions", 1, {}},
      {"a small record", 5, small_record()},
      {"twenty questions of fifteen answers", 200, full_record()},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Image im = image_of(c.callers, c.questions);
    dir.write("BALLOTRY.DAT", im.bytes);
    struct stat before {};
    ASSERT_EQ(::stat((dir.path() / "BALLOTRY.DAT").c_str(), &before), 0);
    Ran r = run_alone(dir, {"--results=html"});
    ASSERT_EQ(r.code, 0) << c.what << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(parsed(dir), expected_page(c.callers, c.questions)) << c.what;
    // Read, never written.
    EXPECT_EQ(dir.read("BALLOTRY.DAT"), im.bytes) << c.what;
    struct stat after {};
    ASSERT_EQ(::stat((dir.path() / "BALLOTRY.DAT").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
  }
}

// Texts that would end the style sheet, start a script or an attribute, or
// that a damaged file holds: every byte there is, in every kind of text.
TEST(ResultsE2E_Html, HostileTextsAreTextAlone) {
  if (python().empty()) GTEST_SKIP() << kNoPython;
  std::vector<std::string> every;
  std::string chunk;
  for (int b = 1; b < 256; ++b) {
    chunk += static_cast<char>(b);
    if (chunk.size() == 35) every.push_back(chunk), chunk.clear();
  }
  every.push_back(chunk);
  std::vector<Q> qs = {
      {"</style><script>alert(1)</script>",
       "</style><style>body{display:none}</style>",
       {{"<script src=\"http://x/\"></script>", 1}, {"\" onclick=\"alert(1)\" '", 2},
        {"&amp; &lt; &#0; <!-- ]]> <![CDATA[", 0}}},
  };
  Q bytes{every[0], every[1], {}};
  for (std::size_t i = 2; i < every.size(); ++i) bytes.answers.push_back({every[i], 1});
  qs.push_back(bytes);
  TempDir dir;
  dir.write("BALLOTRY.DAT", image_of(2, qs).bytes);
  Ran r = run_alone(dir, {"--results=html"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(parsed(dir), expected_page(2, qs));
}

TEST(ResultsE2E_Html, MissingPollFileAndUnwritablePageGiveTheirCodes) {
  TempDir dir;
  Ran missing = run_alone(dir, {"--results=html"});
  EXPECT_EQ(missing.code, 20);
  EXPECT_EQ(missing.out, "");
  EXPECT_FALSE(dir.exists("BALLOTRY.DAT"));
  dir.write("BALLOTRY.DAT", image_of(1, small_record()).bytes);
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  Door to_full(dir.path(), {"--results=html"}, {{1, full}});
  ::close(full);
  EXPECT_EQ(to_full.wait_exit(), 21);
}

// The page in headless Chromium, light at a desktop's width and dark at a
// phone's: one bar for each answer, its filled part as long as its share.
TEST(ResultsE2E_Html, BrowserDrawsABarOfEachShare) {
  if (python().empty()) GTEST_SKIP() << kNoPython;
  if (!shell("command -v chromium >/dev/null 2>&1"))
    GTEST_SKIP() << "needs chromium (apt: chromium)";
  TempDir dir;
  const std::vector<Q> qs = small_record();
  dir.write("BALLOTRY.DAT", image_of(5, qs).bytes);
  Ran r = run_alone(dir, {"--results=html"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(::rename((dir.path() / "stdout.txt").c_str(), (dir.path() / "page.html").c_str()), 0);
  std::string shares;
  for (const Q& q : qs) {
    int total = 0;
    for (const auto& a : q.answers) total += a.second;
    for (const auto& a : q.answers) shares += std::to_string(a.second * 100 / total) + "\n";
  }
  struct Look {
    const char* what;
    const char* flags;
    const char* fill;
    const char* track;
  };
  const Look looks[] = {
      {"light, 800 wide", "--window-size=800,1100", "0b5cd5", "dde3ea"},
      {"dark, 390 wide", "--window-size=390,1400 --force-dark-mode "
                         "--blink-settings=preferredColorScheme=0",
       "4493f8", "2a313a"},
  };
  for (const Look& look : looks) {
    std::string profile = (dir.path() / ("profile-" + std::to_string(&look - looks))).string();
    std::string shot = (dir.path() / "shot.png").string();
    std::string command =
        "cd '" + dir.path().string() + "' && rm -f shot.png && timeout 60 chromium --headless " +
        "--disable-gpu --no-first-run --disable-background-networking --disable-component-update "
        "--disable-sync --user-data-dir='" + profile + "' " +
        (::geteuid() == 0 ? "--no-sandbox " : "") +
        "--force-color-profile=srgb --hide-scrollbars " + look.flags + " --screenshot='" + shot +
        "' 'file://" + (dir.path() / "page.html").string() + "' > chromium.txt 2>&1";
    ASSERT_TRUE(shell(command)) << look.what << dir.read("chromium.txt");
    std::string bars = "cd '" + dir.path().string() + "' && " + python() + " '" + kScript +
                       "' bars shot.png " + look.fill + " " + look.track +
                       " bars.txt > bars-errors.txt 2>&1";
    ASSERT_TRUE(shell(bars)) << look.what << dir.read("bars-errors.txt");
    // Each bar's share as measured, to a pixel or so of its track.
    std::istringstream measured(dir.read("bars.txt"));
    std::istringstream wanted(shares);
    int n = 0;
    for (double got, want; wanted >> want; ++n) {
      ASSERT_TRUE(measured >> got) << look.what << ": only " << n << " bars\n"
                                   << dir.read("bars.txt");
      EXPECT_NEAR(got, want, 1.0) << look.what << ", bar " << n;
    }
    double extra;
    EXPECT_FALSE(measured >> extra) << look.what << ": more bars than answers";
  }
}

}  // namespace
