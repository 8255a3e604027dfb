// The real door killed with SIGKILL at a random moment of a scripted
// session, a hundred times. Each change is committed as it is made, so the
// file is always a whole record holding every change the caller was shown,
// and at most the one change in flight is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "tests/poll/callers_image.h"
#include "tests/poll/door_steps.h"
#include "tests/poll/poll_image.h"
#include "tests/poll/poll_rules.h"
#include "tests/support/door_run.h"

namespace {

using clock_type = std::chrono::steady_clock;
using door_steps::Caller;
using door_steps::kMenu;
using poll_image::Image;
using testing_support::SpawnedDoor;
using testing_support::TempDir;
using namespace poll_image;

constexpr const char* kChooser = "Select topic, or [Enter] to return to main menu: ";
constexpr const char* kAnswer = "or [Enter] to pass: ";
constexpr const char* kContinue = "<< Hit Any Key To Continue >>";

Image seed() {
  Image im;
  im.add_user("Ann Author");
  im.add_question("Ann Author", "Pets?", {"cats", "dogs"});
  im.add_question("Ann Author", "Drinks?", {"tea"});
  return im;
}

// The file after each of the session's changes, in order: entering the
// caller, a vote, an "Other" answer, a question posted, and its removal.
std::array<Image, 6> after_changes() {
  std::array<Image, 6> e;
  e[0] = seed();
  e[1] = e[0];
  e[1].add_user("Kim Kill");
  e[2] = e[1];
  e[2].add_vote(1, 0, 1);
  e[3] = e[2];
  e[3].add_other(1, 1, "coffee");
  e[4] = e[3];
  e[4].add_question("Kim Kill", "Mine?", {"x"});
  e[5] = e[4];
  e[5].i16(num_questions(), 2);
  return e;
}

// What the caller is shown once each change is made, in order.
const std::array<const char*, 5> kShown = {
    kMenu,                           // the first menu follows the caller's entry
    "Voting Results:",               // the vote
    "Voting Results:",               // the "Other" answer
    "You have posted 1 Question,",   // the question saved
    "You have posted 0 Questions,",  // the question removed
};

// How many changes the caller was shown as made.
int shown_changes(const std::string& output) {
  std::size_t at = 0;
  int n = 0;
  for (const char* text : kShown) {
    at = output.find(text, at);
    if (at == std::string::npos) break;
    at += std::strlen(text);
    ++n;
  }
  return n;
}

constexpr int kSteps = 19;  // of the script in run_session

struct Session {
  bool killed = false;
  int exit_code = 0;
  std::string output;
  bool temp_left = false;  // killed between writing the new file and its rename
};

// Kim's session in dir. The door is killed delay after the keys of the
// given step were typed; with no such step the session runs to its end.
Session run_session(const std::filesystem::path& dir, int step = -1,
                    std::chrono::microseconds delay = {}) {
  Session run;
  auto kill_at = clock_type::time_point::max();
  SpawnedDoor door(BALLOTRY_BIN, dir, {}, (dir / "stderr.txt").string());
  Caller c(door);
  c.stop_when([&] {
    if (!run.killed && clock_type::now() >= kill_at) {
      ::kill(door.pid(), SIGKILL);
      run.killed = true;
    }
    return run.killed;
  });
  static constexpr std::pair<const char*, const char*> script[] = {
      {"", " "},
      {kMenu, "V"},
      {kChooser, "1\r"},
      {kAnswer, "2\r"},
      {kContinue, " "},
      {kChooser, "2\r"},
      {kAnswer, "O\r"},
      {"\"Other\" answer?\n\r", "coffee\r"},
      {kContinue, " "},
      {kChooser, "\r"},
      {kMenu, "A"},
      {"What is your question?\n\r > ", "Mine?\r"},
      {" 1) ", "x\r"},
      {" 2) ", "\r"},
      {"(A)bort this question?\n\r", "S"},
      {kMenu, "D"},
      {"number of question to delete: ", "3\r"},
      {"(Y/N)\n\r", "Y"},
      {kMenu, "Q"},
  };
  static_assert(std::size(script) == kSteps);
  for (int i = 0; i < kSteps; ++i) {
    if (!c.sees(script[i].first)) break;
    c.types(script[i].second);
    if (i == step) kill_at = clock_type::now() + delay;
  }
  run.exit_code = door.wait_exit();
  // What the door wrote to the line before it died is still to be read.
  (void)door.read_until("\x01\x02 never sent", std::chrono::milliseconds(20));
  run.output = door.output();
  run.temp_left = std::filesystem::exists(dir / "BALLOTRY.TMP");
  return run;
}

// The faults of one run; empty when the file is as it may be.
std::string check(const Session& run, const std::filesystem::path& dir,
                  const std::array<Image, 6>& expected) {
  std::FILE* f = std::fopen((dir / "BALLOTRY.DAT").c_str(), "rb");
  if (f == nullptr) return "no BALLOTRY.DAT";
  std::string bytes;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  Image out(bytes);
  std::string faults = poll_rules::faults(out);
  if (!faults.empty()) return faults;
  int shown = shown_changes(run.output);
  if (out.bytes == expected[shown].bytes) return {};
  if (shown < 5 && out.bytes == expected[shown + 1].bytes) return {};
  for (int k = 0; k < 6; ++k)
    if (out.bytes == expected[k].bytes)
      return "the file holds " + std::to_string(k) + " changes, the caller was shown " +
             std::to_string(shown);
  return "the file holds none of the states the session passes through";
}

TEST(MultiNode_Kill, DoorKilledAtAnyMomentLeavesAWholeRecordMissingAtMostTheChangeInFlight) {
  const auto expected = after_changes();

  // One whole session first, with all five changes.
  TempDir whole;
  whole.write("DORINFO1.DEF", testing_support::dorinfo("Kim", "Kill", 2400, false));
  whole.write("BALLOTRY.DAT", seed().bytes);
  Session full = run_session(whole.path());
  ASSERT_FALSE(full.killed);
  ASSERT_EQ(full.exit_code, 10) << testing_support::visible(full.output);
  ASSERT_EQ(shown_changes(full.output), 5);
  ASSERT_EQ(whole.read("BALLOTRY.DAT"), expected[5].bytes);

  const unsigned seed_value = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed_value));
  constexpr int kWorkers = 4;
  constexpr int kRunsEach = 25;
  std::vector<std::string> faults(kWorkers * kRunsEach);
  std::array<std::atomic<int>, 6> shown_at_kill{};
  std::atomic<int> killed{0}, temp_left{0};

  auto worker = [&](int w) {
    // Any step of the script, then a moment within the few milliseconds in
    // which the door takes the keys, commits and answers.
    std::mt19937 rng(seed_value + static_cast<unsigned>(w));
    std::uniform_int_distribution<int> step(-1, kSteps - 1);
    std::uniform_int_distribution<long> moment(0, 4000);
    for (int i = 0; i < kRunsEach; ++i) {
      TempDir dir;
      dir.write("DORINFO1.DEF", testing_support::dorinfo("Kim", "Kill", 2400, false));
      dir.write("BALLOTRY.DAT", seed().bytes);
      int at = step(rng);
      Session run = run_session(dir.path(), at, std::chrono::microseconds(moment(rng)));
      std::string fault = check(run, dir.path(), expected);
      if (!fault.empty())
        faults[w * kRunsEach + i] = fault + "\n" + testing_support::visible(run.output);
      if (run.killed) {
        ++killed;
        ++shown_at_kill[shown_changes(run.output)];
      }
      if (run.temp_left) ++temp_left;
    }
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) workers.emplace_back(worker, w);
  for (auto& t : workers) t.join();

  for (std::size_t i = 0; i < faults.size(); ++i) EXPECT_EQ(faults[i], "") << "run " << i;
  std::printf("[ killed    ] %d of %d runs; changes shown when killed:", killed.load(),
              kWorkers * kRunsEach);
  for (int k = 0; k < 6; ++k) std::printf(" %d:%d", k, shown_at_kill[k].load());
  std::printf("; killed while writing the new file: %d\n", temp_left.load());
  EXPECT_GE(killed.load(), kWorkers * kRunsEach / 2);
}

}  // namespace

namespace {

constexpr const char* kStrace = "/usr/bin/strace";

// The door killed as it enters each write of its commits of a poll file
// that holds 9,999 callers past which Kim comes as the 10,000th, then
// votes: killed at the first call of syscall after skip of them, or not at
// all when the session makes fewer. The door's exit code and what the caller
// was shown.
struct KilledAt {
  int exit_code = 0;
  std::string output;
};

KilledAt kill_at_call(const std::filesystem::path& dir, const std::string& syscall, int nth) {
  SpawnedDoor door(kStrace, dir,
                   {"-qq", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                    "inject=" + syscall + ":signal=KILL:when=" + std::to_string(nth), BALLOTRY_BIN},
                   (dir / "stderr.txt").string());
  Caller c(door);
  c.stop_when([&] { return door.wait_exit(std::chrono::milliseconds(0)) != -1000; });
  static constexpr std::pair<const char*, const char*> script[] = {
      {"", " "}, {kMenu, "V"}, {kChooser, "1\r"}, {kAnswer, "2\r"}, {kContinue, " "},
      {kChooser, "\r"}, {kMenu, "Q"},
  };
  for (const auto& [text, keys] : script) {
    if (!c.sees(text, std::chrono::seconds(20))) break;
    c.types(keys);
  }
  KilledAt run;
  run.exit_code = door.wait_exit(std::chrono::seconds(20));
  (void)door.read_until("\x01\x02 never sent", std::chrono::milliseconds(20));
  run.output = door.output();
  return run;
}

}  // namespace

// A commit's every write, sync, cut and rename, each in turn the moment the
// door is killed: the file is always the one before the commit or the one
// after, with every caller's section whole, and the caller is never shown a
// vote the file lacks.
TEST(MultiNode_Kill, KilledAtEachWriteOfACommitAtTenThousandCallersTheFileIsOldOrNew) {
  if (::access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // The leak check of a sanitizer build traces the process itself, which it
  // cannot under strace.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_before = asan != nullptr ? asan : "";
  ::setenv("ASAN_OPTIONS", (asan_before + (asan_before.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  struct PutBack {
    const char* was;
    std::string value;
    ~PutBack() {
      if (was != nullptr) ::setenv("ASAN_OPTIONS", value.c_str(), 1);
      else ::unsetenv("ASAN_OPTIONS");
    }
  } put_back{asan, asan_before};
  std::vector<callers_image::Caller> callers = callers_image::voters(9999);
  const Image before = callers_image::house(callers);
  callers.push_back({"Kim Kill", -1});
  const Image entered = callers_image::house(callers);
  callers.back().vote = 1;
  const Image voted = callers_image::house(callers);

  int kills = 0;
  for (const char* syscall : {"pwrite64", "ftruncate", "fsync", "rename"}) {
    for (int nth = 1;; ++nth) {
      TempDir dir;
      dir.write("DORINFO1.DEF", testing_support::dorinfo("Kim", "Kill", 2400, false));
      dir.write("BALLOTRY.DAT", before.bytes);
      KilledAt run = kill_at_call(dir.path(), syscall, nth);
      const std::string at = std::string(syscall) + " " + std::to_string(nth);
      ASSERT_TRUE(run.exit_code == 10 || run.exit_code == -SIGKILL)
          << at << ": " << run.exit_code << "\n" << testing_support::visible(run.output);
      Image out(dir.read("BALLOTRY.DAT"));
      ASSERT_EQ(poll_rules::faults(out), "") << at;
      const bool shown = run.output.find("Voting Results:") != std::string::npos;
      if (out.bytes == voted.bytes) {
        // Renamed, and killed before the caller was told.
      } else {
        ASSERT_FALSE(shown) << at << ": the caller was shown a vote the file lacks";
        ASSERT_TRUE(out.bytes == before.bytes || out.bytes == entered.bytes)
            << at << ": the file is neither the one before a commit nor the one after";
      }
      if (run.exit_code == 10) {
        EXPECT_TRUE(out.bytes == voted.bytes) << at;
        break;
      }
      ++kills;
    }
  }
  std::printf("[ killed    ] at %d writes, syncs, cuts and renames\n", kills);
  EXPECT_GE(kills, 8);
}
