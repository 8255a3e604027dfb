// How long a vote's commit takes on this machine: the exclusive lock, the
// file read afresh, the new file written, synced and renamed over the old,
// the lock let go. First one node alone, each commit timed; then eight
// processes voting at once on one file, their commits counted per second.
//
// Usage: bench_commit [directory]   (default: a new directory under /tmp)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "poll/booth.h"
#include "poll/record.h"

using namespace ballotry;

namespace {

using clock_type = std::chrono::steady_clock;

std::string caller_name(int u) { return "Bench Caller " + std::to_string(u); }

double micros(clock_type::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Twenty questions of fifteen answers: the largest record the booth writes.
void post_questions() {
  for (int q = 0; q < maxquest; ++q) {
    int slot = start_question("Bench Poster");
    set_question_text(slot, ("Bench question " + std::to_string(q) + "?").c_str());
    for (int a = 0; a < maxvotes; ++a)
      (void)add_answer_text(slot, ("Answer " + std::to_string(a)).c_str());
    (void)post_question(slot);
  }
}

void report(const char* what, std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us) sum += v;
  auto at = [&](double p) { return us[static_cast<std::size_t>(p * (us.size() - 1))]; };
  std::printf("%-34s %5zu runs: mean %7.1f us, median %7.1f, p90 %7.1f, p99 %7.1f, max %8.1f\n",
              what, us.size(), sum / us.size(), at(0.5), at(0.9), at(0.99), us.back());
}

// Callers first .. first + count - 1 each vote on every question.
void vote_all(int first, int count, std::vector<double>* times) {
  for (int u = first; u < first + count; ++u) {
    (void)enter_caller(caller_name(u).c_str());
    for (int q = 0; q < maxquest; ++q) {
      auto t0 = clock_type::now();
      int made = cast_vote(q, u % maxvotes);
      auto took = clock_type::now() - t0;
      if (made < 0) {
        std::fprintf(stderr, "a vote was not made\n");
        std::_Exit(1);
      }
      if (times != nullptr) times->push_back(micros(took));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (argc > 1) {
    dir = argv[1];
  } else {
    char tmpl[] = "/tmp/ballotry-bench-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return 1;
    dir = tmpl;
  }
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "cannot work in %s\n", dir.c_str());
    return 1;
  }
  ::unlink("BALLOTRY.DAT");

  // One node alone.
  load_file();
  post_questions();
  constexpr int kAlone = 100;
  std::vector<double> entering, votes, reading;
  for (int u = 0; u < kAlone; ++u) {
    auto t0 = clock_type::now();
    (void)enter_caller(caller_name(u).c_str());
    entering.push_back(micros(clock_type::now() - t0));
  }
  vote_all(0, kAlone, &votes);
  for (int i = 0; i < 1000; ++i) {
    auto t0 = clock_type::now();
    reload_record();
    reading.push_back(micros(clock_type::now() - t0));
  }
  std::printf("in %s, one node:\n", dir.c_str());
  report("  vote (lock, read, write, sync)", votes);
  report("  new caller (the same)", entering);
  report("  list read afresh (shared lock)", reading);

  // Eight nodes at once, on a file with the first hundred callers' votes.
  constexpr int kNodes = 8;
  constexpr int kEach = (kMaxUsers - kAlone) / kNodes;
  auto t0 = clock_type::now();
  std::array<pid_t, kNodes> nodes{};
  for (int n = 0; n < kNodes; ++n) {
    nodes[n] = ::fork();
    if (nodes[n] == 0) {
      load_file();
      vote_all(kAlone + n * kEach, kEach, nullptr);
      std::_Exit(0);
    }
  }
  bool all_done = true;
  for (pid_t pid : nodes) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    all_done = all_done && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  double seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
  // Every vote of every node must be in the file.
  reload_record();
  int total = 0;
  for (int q = 0; q < maxquest; ++q) total += booth.file.total_votes[q];
  int commits = kNodes * kEach * (maxquest + 1);
  std::printf("%d nodes at once: %d commits (each caller entered, then 20 votes) in %.2f s = "
              "%.0f commits/s, %.0f us each; votes in the file %d of %d\n",
              kNodes, commits, seconds, commits / seconds, 1e6 * seconds / commits, total,
              (kAlone + kNodes * kEach) * maxquest);

  if (argc <= 1) {
    std::string cleanup = "rm -rf " + dir;
    (void)std::system(cleanup.c_str());
  }
  return all_done && total == (kAlone + kNodes * kEach) * maxquest ? 0 : 1;
}
