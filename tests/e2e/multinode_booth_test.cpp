// Eight real doors at once on one BALLOTRY.DAT, each on its own pty with its
// own node directory and DORINFO1.DEF, all in one working directory. Every
// caller votes, adds an "Other" answer, posts a question and then votes on
// whatever the others have posted so far. Afterwards nothing is missing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/poll/callers_image.h"
#include "tests/poll/door_steps.h"
#include "tests/poll/poll_image.h"
#include "tests/poll/poll_rules.h"
#include "tests/support/door_run.h"

namespace {

using door_steps::Caller;
using door_steps::kMenu;
using poll_image::Image;
using testing_support::dorinfo;
using testing_support::SpawnedDoor;
using testing_support::TempDir;
using namespace poll_image;

constexpr int kNodes = 8;
constexpr const char* kChooser = "Select topic, or [Enter] to return to main menu: ";
constexpr const char* kAnswer = "or [Enter] to pass: ";
constexpr const char* kContinue = "<< Hit Any Key To Continue >>";

std::string name_of(int node) { return "Caller" + std::to_string(node) + " Node"; }

// The first question number a chooser screen lists, or 0 for none.
int first_listed(const std::string& screen) {
  std::size_t at = screen.rfind("Choose A Question: \n\r");
  if (at == std::string::npos) return 0;
  std::size_t line = screen.find("    ", at);
  if (line == std::string::npos || screen.compare(line, 6, "    No") == 0) return 0;
  return std::atoi(screen.c_str() + line + 4);
}

// The question text of the last results screen in screen.
std::string results_question(const std::string& screen) {
  std::size_t at = screen.rfind("Voting Results:\n\rQuestion: \"");
  if (at == std::string::npos) return {};
  at += 28;
  return screen.substr(at, screen.find("\"\n\r", at) - at);
}

struct Session {
  std::string fault;               // empty when the script ran to its end
  std::set<std::string> voted_on;  // questions whose results followed a vote
  std::string output;
  int exit_code = -1;
};

// One caller's script. Returns at the first step the door does not answer.
void run_caller(const std::filesystem::path& dir, int node, Session& s) {
  SpawnedDoor door(BALLOTRY_BIN, dir, {"node" + std::to_string(node)},
                   (dir / ("stderr" + std::to_string(node) + ".txt")).string());
  Caller c(door);
  const std::string me = name_of(node);
  auto step = [&](const std::string& text, const std::string& keys) {
    if (!s.fault.empty()) return false;
    if (!c.sees(text)) {
      s.fault = "no \"" + text + "\"";
      return false;
    }
    c.types(keys);
    return true;
  };
  auto vote_seen = [&] {
    if (!c.sees(kContinue)) return false;
    s.voted_on.insert(results_question(c.waited()));
    c.types(" ");
    return true;
  };

  // A vote on the first seed question and an "Other" answer to the second.
  step("", " ");
  step(kMenu, "V");
  step(kChooser, "1\r");
  step(kAnswer, node % 2 == 0 ? "1\r" : "2\r");
  if (s.fault.empty() && !vote_seen()) s.fault = "no results after the vote";
  step(kChooser, "2\r");
  step(kAnswer, "O\r");
  step("\"Other\" answer?\n\r", "Other of " + me + "\r");
  if (s.fault.empty() && !vote_seen()) s.fault = "no results after the Other answer";
  step(kChooser, "\r");

  // A question of the caller's own.
  step(kMenu, "A");
  step("What is your question?\n\r > ", "Question of " + me + "?\r");
  step(" 1) ", "yes\r");
  step(" 2) ", "no\r");
  step(" 3) ", "\r");
  step("(A)bort this question?\n\r", "S");

  // A vote on every question the chooser offers, as long as it offers one.
  step(kMenu, "V");
  for (int round = 0; s.fault.empty() && round < 20; ++round) {
    if (!c.sees(kChooser)) {
      s.fault = "no chooser";
      break;
    }
    int n = first_listed(c.waited());
    if (n == 0) {
      c.types("\r");
      break;
    }
    c.types(std::to_string(n) + "\r");
    step(kAnswer, "1\r");
    if (s.fault.empty() && !vote_seen()) s.fault = "no results in round " + std::to_string(round);
  }
  step(kMenu, "Q");
  s.exit_code = door.wait_exit(std::chrono::seconds(20));
  s.output = door.output();
}

// Eight doors on a poll file that holds prefill callers before them, who
// never voted; with more than the record's 200, the eight are in its section.
void eight_doors_at_once(int prefill) {
  TempDir dir;
  Image seed;
  seed.add_question("Seed Poster", "Seed one?", {"a", "b"});
  seed.add_question("Seed Poster", "Seed two?", {"c"});
  for (int u = 0; u < prefill; ++u)
    callers_image::add_caller(seed, "Earlier Caller " + std::to_string(u), false);
  if (callers_image::section_count(seed) > 0) callers_image::seal(seed);
  dir.write("BALLOTRY.DAT", seed.bytes);
  for (int node = 1; node <= kNodes; ++node) {
    std::filesystem::create_directory(dir.path() / ("node" + std::to_string(node)));
    dir.write("node" + std::to_string(node) + "/DORINFO1.DEF",
              dorinfo("Caller" + std::to_string(node), "Node", 2400, false));
  }

  std::vector<Session> sessions(kNodes + 1);
  std::vector<std::thread> callers;
  for (int node = 1; node <= kNodes; ++node)
    callers.emplace_back(run_caller, dir.path(), node, std::ref(sessions[node]));
  for (auto& t : callers) t.join();
  for (int node = 1; node <= kNodes; ++node) {
    ASSERT_EQ(sessions[node].fault, "") << "node " << node << "\n"
                                        << testing_support::visible(sessions[node].output);
    ASSERT_EQ(sessions[node].exit_code, 10) << "node " << node;
  }

  Image out(dir.read("BALLOTRY.DAT"));
  ASSERT_EQ(poll_rules::faults(out), "");

  // Every caller once, in some order, after the ones before them.
  ASSERT_EQ(callers_image::callers(out), prefill + kNodes);
  std::map<std::string, int> index;
  for (int u = prefill; u < prefill + kNodes; ++u) index[callers_image::name_of(out, u)] = u;
  for (int node = 1; node <= kNodes; ++node) ASSERT_EQ(index.count(name_of(node)), 1u);
  auto flag = [&](int node, int q) { return callers_image::flag_of(out, index[name_of(node)], q); };

  // The seed questions with every vote and every "Other" answer.
  ASSERT_EQ(out.i16(num_questions()), 2 + kNodes);
  EXPECT_EQ(out.text(quest_text(0)), "Seed one?");
  EXPECT_EQ(out.i16(votes(0, 0)), kNodes / 2);
  EXPECT_EQ(out.i16(votes(0, 1)), kNodes / 2);
  EXPECT_EQ(out.text(quest_text(1)), "Seed two?");
  ASSERT_EQ(out.i16(quest_num_ans(1)), 1 + kNodes);
  EXPECT_EQ(out.i16(votes(1, 0)), 0);
  std::set<std::string> others;
  for (int a = 1; a <= kNodes; ++a) {
    others.insert(out.text(quest_answer(1, a)));
    EXPECT_EQ(out.i16(votes(1, a)), 1) << out.text(quest_answer(1, a));
  }
  for (int node = 1; node <= kNodes; ++node)
    EXPECT_EQ(others.count("Other of " + name_of(node)), 1u) << node;

  // Every caller's question, and on each question exactly the votes that
  // some door showed results for.
  std::set<std::string> posted;
  for (int q = 2; q < 2 + kNodes; ++q) {
    std::string text = out.text(quest_text(q));
    posted.insert(text);
    EXPECT_EQ(text, "Question of " + out.text(quest_by(q)) + "?");
    EXPECT_EQ(out.i16(quest_num_ans(q)), 2) << text;
    EXPECT_EQ(out.text(quest_answer(q, 0)), "yes") << text;
    EXPECT_EQ(out.text(quest_answer(q, 1)), "no") << text;
    int shown = 0;
    for (int node = 1; node <= kNodes; ++node) {
      bool did = sessions[node].voted_on.count(text) == 1;
      shown += did;
      EXPECT_EQ(flag(node, q), did ? 1 : 0) << name_of(node) << " on " << text;
    }
    EXPECT_EQ(out.i16(total_votes(q)), shown) << text;
    EXPECT_EQ(out.i16(votes(q, 0)), shown) << text;
  }
  EXPECT_EQ(posted.size(), static_cast<std::size_t>(kNodes));
  for (int node = 1; node <= kNodes; ++node) {
    for (int q = 0; q < 2; ++q) EXPECT_EQ(flag(node, q), 1) << name_of(node) << " on seed " << q;
    // A caller's own question was live when they began to vote on others.
    EXPECT_TRUE(sessions[node].voted_on.count("Question of " + name_of(node) + "?")) << node;
  }
}

TEST(MultiNode_Booth, EightDoorsAtOnceLoseNoVoteAnswerQuestionOrCaller) { eight_doors_at_once(0); }

TEST(MultiNode_Booth, EightDoorsAtOnceLoseNothingOfCallersPastTheRecords200) {
  eight_doors_at_once(9000);
}

}  // namespace
