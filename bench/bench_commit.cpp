// How long a vote's commit takes on this machine: the exclusive lock, the
// file read afresh, the new file written, synced and renamed over the old,
// the lock let go, the directory synced. Against the floor of the same
// work without the booth and the kit: the record written to a new file,
// synced, renamed over the old one and the directory synced, timed in the
// same rounds. Then eight processes voting at once on one file, their
// commits counted per second; then 8, 16 and 32 nodes committing back to
// back on a fresh file, with the share of changes refused (none should be)
// and how long each commit waited for the lock.
//
// Each figure is the median of 11 rounds or more; the ratios are taken
// within each round, and their median given.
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
#include "bench/support/commit_floor.h"
#include "poll/booth.h"
#include "poll/record.h"

using namespace ballotry;

namespace {

using bench::clock_type;
using bench::floor_commit;
using bench::median;
using bench::micros;

constexpr int kRounds = 11;

std::string caller_name(int u) { return "Bench Caller " + std::to_string(u); }



double at_share(const std::vector<double>& sorted, double p) {
  return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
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

// A fresh file with twenty questions of fifteen answers.
void fresh_file() {
  ::unlink("BALLOTRY.DAT");
  fresh_booth();
  load_file();
  post_questions();
}


std::string file_bytes(const char* name) {
  std::string bytes;
  if (std::FILE* f = std::fopen(name, "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

// One node alone: rounds of votes, each timed, interleaved with the floor
// of the same record's bytes.
void one_node() {
  constexpr int kCallers = 10;  // each votes on all twenty questions in a round
  std::vector<double> vote_medians, floor_medians, ratios, reads;
  int caller = 0;
  for (int round = 0; round < kRounds; ++round) {
    fresh_file();
    const std::string bytes = file_bytes("BALLOTRY.DAT");
    std::vector<double> votes, floors;
    for (int u = 0; u < kCallers; ++u, ++caller) {
      (void)enter_caller(caller_name(caller).c_str());
      for (int q = 0; q < maxquest; ++q) {
        auto t0 = clock_type::now();
        if (cast_vote(q, caller % maxvotes) < 0) {
          std::fprintf(stderr, "a vote was not made\n");
          std::_Exit(1);
        }
        votes.push_back(micros(clock_type::now() - t0));
        floors.push_back(floor_commit(".", bytes));
      }
    }
    for (int i = 0; i < 100; ++i) {
      auto t0 = clock_type::now();
      reload_record();
      reads.push_back(micros(clock_type::now() - t0));
    }
    double v = median(votes), f = median(floors);
    vote_medians.push_back(v);
    floor_medians.push_back(f);
    ratios.push_back(v / f);
  }
  std::printf("one node, %d rounds of %d votes:\n", kRounds, kCallers * maxquest);
  std::printf("  vote (lock, read, write, sync, rename, directory sync)   median %7.1f us\n",
              median(vote_medians));
  std::printf("  floor (write, sync, rename, directory sync of the record) median %7.1f us\n",
              median(floor_medians));
  std::sort(ratios.begin(), ratios.end());
  std::printf("  vote / floor, within each round: median %.2fx (rounds %.2fx to %.2fx)\n",
              median(ratios), ratios.front(), ratios.back());
  std::printf("  list read afresh (shared lock)                          median %7.1f us\n",
              median(reads));
}

// Callers first .. first + count - 1 each vote on every question.
void vote_all(int first, int count) {
  for (int u = first; u < first + count; ++u) {
    (void)enter_caller(caller_name(u).c_str());
    for (int q = 0; q < maxquest; ++q) (void)cast_vote(q, u % maxvotes);
  }
}

// Eight nodes at once, on a file with the first hundred callers' votes.
bool eight_at_once() {
  fresh_file();
  constexpr int kFirst = 100;
  vote_all(0, kFirst);
  constexpr int kNodes = 8;
  constexpr int kEach = (kMaxUsers - kFirst) / kNodes;
  auto t0 = clock_type::now();
  std::array<pid_t, kNodes> nodes{};
  for (int n = 0; n < kNodes; ++n) {
    nodes[static_cast<std::size_t>(n)] = ::fork();
    if (nodes[static_cast<std::size_t>(n)] == 0) {
      fresh_booth();
      load_file();
      vote_all(kFirst + n * kEach, kEach);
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
              (kFirst + kNodes * kEach) * maxquest);
  return all_done && total == (kFirst + kNodes * kEach) * maxquest;
}

// One node's share of the contention run: each of its callers entered,
// then a vote on every question, back to back; each commit's lock wait in
// microseconds goes to the file waits, negative for a refused change.
void contend(int first, int count, const std::string& waits) {
  fresh_booth();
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

struct Contention {
  double p50 = 0, p99 = 0, max = 0;
  bool none_refused = true;
};

// nodes processes commit at once, back to back on a fresh file.
Contention contention(int nodes) {
  fresh_file();
  const int each = kMaxUsers / nodes;
  std::vector<pid_t> pids;
  for (int n = 0; n < nodes; ++n) {
    pid_t pid = ::fork();
    if (pid == 0) {
      contend(n * each, each, "waits." + std::to_string(n));
      std::_Exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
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
  Contention c;
  c.p50 = at_share(waits, 0.5);
  c.p99 = at_share(waits, 0.99);
  c.max = waits.back();
  c.none_refused =
      refused == 0 && waits.size() == static_cast<std::size_t>(nodes * each * (maxquest + 1));
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [dir, made] = bench::work_directory(argc, argv);
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "cannot work in %s\n", dir.c_str());
    return 1;
  }
  std::printf("in %s\n", dir.c_str());
  one_node();
  bool ok = eight_at_once();

  for (int nodes : {8, 16, 32}) {
    std::vector<double> p50, p99, max;
    for (int round = 0; round < kRounds; ++round) {
      Contention c = contention(nodes);
      ok = ok && c.none_refused;
      p50.push_back(c.p50);
      p99.push_back(c.p99);
      max.push_back(c.max);
    }
    std::printf("%2d nodes back to back, %d rounds: lock wait p50 %8.1f us, p99 %8.1f us (rounds "
                "%.1f to %.1f), max %8.1f us\n",
                nodes, kRounds, median(p50), median(p99), *std::min_element(p99.begin(), p99.end()),
                *std::max_element(p99.begin(), p99.end()), median(max));
  }
  if (!ok) std::printf("a change was refused or a vote is missing\n");

  if (made) {
    std::error_code gone;
    std::filesystem::remove_all(dir, gone);
  }
  return ok ? 0 : 1;
}
