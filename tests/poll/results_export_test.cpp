// The results written outside the door: the same table the booth's results
// screen shows, for a table of poll files, in plain text, ANSI and JSON.
#include "poll/results_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/od.h"
#include "poll/booth.h"
#include "poll/data_file.h"
#include "poll/record.h"
#include "poll/results.h"
#include "tests/poll/booth_session.h"

namespace {

namespace data_file = ballotry::data_file;
using ballotry::booth;
using ballotry::display_results;
using ballotry::ExportForm;
using ballotry::load_file;
using ballotry::poll_record;
using ballotry::write_export;
using namespace booth_session;
using namespace poll_image;
using testing_support::visible;

struct PollFile {
  const char* what;
  Image image;
};

Image one_question() {
  Image im;
  im.add_user("Ann Author");
  im.add_user("Bob Brown");
  im.add_user("Cy Clark");
  im.add_question("Ann Author", "Favourite colour?", {"Red", "Green", "Blue"});
  im.add_vote(0, 0, 0);
  im.add_vote(1, 0, 0);
  im.add_vote(2, 0, 1);
  return im;
}

// Every slot full, with counts that leave fractions to drop.
Image twenty_by_fifteen() {
  Image im;
  for (int u = 0; u < 200; ++u) im.add_user("Caller " + std::to_string(u));
  for (int q = 0; q < 20; ++q) {
    std::vector<std::string> answers;
    im.add_question("Poster " + std::to_string(q), "Question number " + std::to_string(q + 1) + "?",
                    {});
    int total = 0;
    for (int a = 0; a < 15; ++a) {
      im.text(quest_answer(q, a), "Answer " + std::to_string(a + 1) + " of " + std::to_string(q + 1));
      int v = (q * 7 + a * 3) % 11;
      im.i16(votes(q, a), v);
      total += v;
    }
    im.i16(quest_num_ans(q), 15);
    im.i16(total_votes(q), total);
  }
  return im;
}

// What a damaged or hostile file may hold: control bytes and escape codes,
// quotes and backslashes, code page 437 boxes, texts filling their fields
// without a NUL, counts out of range, votes without a total.
Image hostile() {
  Image im;
  im.add_user("Eve \x1b[2J\x01");
  im.add_question("Eve \"the\" \\ Evil\x07", "Boxes \xc9\xcd\xbb or \x1bx\x7f \x16\x01\x0f?",
                  {"\xb0\xb1\xb2", "ctrl \x01\x02\x03\x1b", "\"quoted\" \\back\\"});
  im.i16(votes(0, 0), 5);
  im.i16(votes(0, 1), -3);
  im.i16(total_votes(0), 0);
  // A question and a poster that fill their fields, an answer count far
  // out of range and more questions than there are slots.
  im.add_question("", "", {});
  im.bytes.replace(quest_by(1), 36, std::string(36, 'N'));
  im.bytes.replace(quest_text(1), 60, std::string(60, '\xdb'));
  im.i16(quest_num_ans(1), 99);
  for (int a = 0; a < 15; ++a) im.bytes.replace(quest_answer(1, a), 60, std::string(60, 'a' + a));
  im.i16(votes(1, 2), 7);
  im.i16(total_votes(1), 7);
  im.i16(num_questions(), 25);
  return im;
}

std::vector<PollFile> poll_files() {
  return {{"empty", Image()},
          {"one question", one_question()},
          {"twenty questions of fifteen answers", twenty_by_fifteen()},
          {"hostile bytes", hostile()}};
}

// The export of the poll file in dir, as the door's command would write it.
std::string exported(const std::filesystem::path& dir, ExportForm form, bool utf8 = false) {
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  static poll_record r;
  int section = 0;
  EXPECT_EQ(data_file::read(r, section, "no results were written"), data_file::ReadResult::read);
  std::filesystem::current_path(old);
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buf, &size);
  write_export({r, r.num_users + section}, form, utf8, out);
  std::fclose(out);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

// Every results screen of the file as the booth shows them to a caller
// without ANSI, one after the other.
std::string door_screens(const Booth& b) {
  odp::fake::World w;
  DoorRun run = testing_support::run_session(b.dir.path(), w, [] {
    load_file();
    for (int q = 0; q < booth.file.num_questions; ++q) {
      display_results(q);
      od_disp_str("\n\r");
    }
  });
  EXPECT_EQ(run.exit_code, 200);
  return run.caller;
}

// Lines without their trailing blanks; a line ends at "\n\r" or "\n".
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::string line;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') {
      if (i + 1 < s.size() && s[i + 1] == '\r') ++i;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(line);
      line.clear();
    } else if (s[i] != '\f') {
      line += s[i];
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// A record text as the export shows it: control bytes as '?'.
std::string shown(std::string line) {
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return line;
}

TEST(ResultsExport_Text, ShowsWhatTheResultsScreenShowsForEachFile) {
  for (const PollFile& f : poll_files()) {
    Booth b("John", "Smith", false);
    b.store(f.image);
    std::vector<std::string> want;
    int users = f.image.i16(num_users());
    want.push_back(std::to_string(users) + (users == 1 ? " User has" : " Users have") +
                   " visited the Voting Booths.");
    std::vector<std::string> screens = lines_of(door_screens(b));
    if (screens.empty()) {
      want.push_back("");
      want.push_back("No Questions to choose from.");
    }
    for (const std::string& line : screens) {
      if (line == "Voting Results:") want.push_back("");
      want.push_back(shown(line));
    }
    std::vector<std::string> got = lines_of(exported(b.dir.path(), ExportForm::text));
    EXPECT_EQ(got, want) << f.what;
    for (const std::string& line : got) EXPECT_LE(line.size(), 79u) << f.what << ": " << visible(line);
  }
}

TEST(ResultsExport_Text, HostileFileIsCutToTheDoorsLimits) {
  Booth b;
  b.store(hostile());
  std::string text = exported(b.dir.path(), ExportForm::text);
  // Counts clamped: 25 questions are the 20 slots, the second question's
  // 99 answers its fifteen.
  EXPECT_EQ(count(text, "Voting Results:"), 20) << visible(text);
  EXPECT_NE(text.find("Question: \"" + std::string(59, '\xdb') + "\"\n"), std::string::npos);
  EXPECT_NE(text.find("Posted by: " + std::string(35, 'N') + "\n"), std::string::npos);
  EXPECT_NE(text.find("  7    100%   " + std::string(59, 'c') + "\n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(15 + 1, 'p')), std::string::npos);
  // Votes without a total show no share; no byte of a code reaches a screen.
  EXPECT_NE(text.find("  5      0%   \xb0\xb1\xb2\n"), std::string::npos);
  EXPECT_NE(text.find("  -3     0%   ctrl ????\n"), std::string::npos);
  for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 32) << visible(text);
}

TEST(ResultsExport_Text, Utf8TurnsCodePage437IntoUnicode) {
  Booth b;
  b.store(hostile());
  std::string text = exported(b.dir.path(), ExportForm::text, true);
  EXPECT_NE(text.find("Boxes \u2554\u2550\u2557 or ?x? ???"), std::string::npos) << visible(text);
  EXPECT_NE(text.find("\u2591\u2592\u2593"), std::string::npos);
  EXPECT_EQ(text.find('\xb0'), std::string::npos);
}

TEST(ResultsExport_Ans, IsTheTextInTheBoothsColoursWithCrLfAndNoClear) {
  Booth b;
  b.store(one_question());
  std::string ans = exported(b.dir.path(), ExportForm::ans);
  std::string text = exported(b.dir.path(), ExportForm::text);
  // Without its colour codes and with line feeds for CR LF, the text itself.
  std::string plain = text_of(ans);
  std::string lf;
  for (std::size_t i = 0; i < plain.size(); ++i)
    if (!(plain[i] == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n')) lf += plain[i];
  EXPECT_EQ(lf, text);
  EXPECT_EQ(count(ans, "\n"), count(ans, "\r\n"));
  EXPECT_EQ(ans.find('\f'), std::string::npos);
  EXPECT_EQ(ans.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(ans.find("\x1b[H"), std::string::npos);
  // The booth's colours: bright white title, magenta question, cyan poster,
  // green rows; and the terminal's own colours again at the end.
  EXPECT_NE(ans.find("\x1b[0;1;37;40mUsers have visited the Voting Booths.\r\n\r\nVoting Results:\r\n"),
            std::string::npos) << visible(ans);
  EXPECT_NE(ans.find("\x1b[0;35;40mQuestion: \x1b[0;1;35;40m\"Favourite colour?\""),
            std::string::npos);
  EXPECT_NE(ans.find("\x1b[0;36;40mPosted by: \x1b[0;1;36;40mAnn Author\r\n"), std::string::npos);
  EXPECT_NE(ans.find("\x1b[0;1;32;40m  2    \x1b[0;32;40m 66%   \x1b[0;1;32;40mRed\r\n"),
            std::string::npos);
  EXPECT_EQ(ans.substr(ans.size() - 6), "\r\n\x1b[0m");
}

}  // namespace
