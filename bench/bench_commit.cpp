// How long a vote's commit takes on this machine: the exclusive lock, the
// file read afresh, the new file written, synced and renamed over the old,
// the lock let go. First one node alone, each commit timed; then eight
// processes voting at once on one file, their commits counted per second;
// then 8, 16 and 32 nodes committing back to back on a fresh file, with the
// share of changes refused (none should be) and how long each commit waited
// for the lock, against one commit's time alone.
//
// Usage: bench_commit [directory]   (default: a new directory under /tmp)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "doorkit/shared_file.h"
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

double at_share(const std::vector<double>& sorted, double p) {
  return sorted[static_cast<std::size_t>(p * (sorted.size() - 1))];
}

// A fresh file with twenty questions of fifteen answers.
void fresh_file() {
  ::unlink("BALLOTRY.DAT");
  load_file();
  post_questions();
}

// One node's share of the contention run: each of its callers entered,
// then a vote on every question, back to back; each commit's lock wait in
// microseconds goes to the file waits, negative for a refused change.
void contend(int first, int count, const std::string& waits) {
  load_file();
  std::vector<double> out;
  for (int u = first; u < first + count; ++u) {
    bool entered = enter_caller(caller_name(u).c_str()) >= 0;
    double w = static_cast<double>(odk::last_shared_lock_wait_us());
    out.push_back(entered ? w : -1 - w);
    for (int q = 0; q < maxquest; ++q) {
      bool made = cast_vote(q, u % maxvotes) >= 0;
      w = static_cast<double>(odk::last_shared_lock_wait_us());
      out.push_back(made ? w : -1 - w);
    }
  }
  std::FILE* f = std::fopen(waits.c_str(), "wb");
  if (f == nullptr) std::_Exit(1);
  std::fwrite(out.data(), sizeof(double), out.size(), f);
  std::fclose(f);
}

// nodes processes commit at once; returns false when a change was refused.
bool contention(int nodes, double one_commit_us) {
  fresh_file();
  const int each = kMaxUsers / nodes;
  std::vector<pid_t> pids;
  auto t0 = clock_type::now();
  for (int n = 0; n < nodes; ++n) {
    pid_t pid = ::fork();
    if (pid == 0) {
      contend(n * each, each, "waits." + std::to_string(n));
      std::_Exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
  double seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
  std::vector<double> waits;
  int refused = 0;
  for (int n = 0; n < nodes; ++n) {
    std::string name = "waits." + std::to_string(n);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    double w;
    while (f != nullptr && std::fread(&w, sizeof w, 1, f) == 1) {
      if (w < 0) {
        ++refused;
        w = -1 - w;
      }
      waits.push_back(w);
    }
    if (f != nullptr) std::fclose(f);
    ::unlink(name.c_str());
  }
  std::sort(waits.begin(), waits.end());
  std::size_t commits = waits.size();
  std::printf("%2d nodes back to back: %5zu commits in %5.2f s, refused %d (%.2f%%); lock wait "
              "p50 %8.1f us (%6.1fx one commit), p99 %8.1f (%6.1fx), max %9.1f (%7.1fx)\n",
              nodes, commits, seconds, refused, 100.0 * refused / static_cast<double>(commits),
              at_share(waits, 0.5), at_share(waits, 0.5) / one_commit_us, at_share(waits, 0.99),
              at_share(waits, 0.99) / one_commit_us, waits.back(), waits.back() / one_commit_us);
  return refused == 0 && commits == static_cast<std::size_t>(nodes * each * (maxquest + 1));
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

  // Nodes committing back to back, each a fresh file.
  std::sort(votes.begin(), votes.end());
  double one_commit = at_share(votes, 0.5);
  std::printf("one commit alone (the median above): %.1f us\n", one_commit);
  bool none_refused = true;
  for (int nodes : {8, 16, 32}) none_refused = contention(nodes, one_commit) && none_refused;

  if (argc <= 1) {
    std::error_code gone;
    std::filesystem::remove_all(dir, gone);
  }
  return all_done && total == (kAlone + kNodes * kEach) * maxquest && none_refused ? 0 : 1;
}
