// What 10,000 callers in one poll file cost against 200: a vote's commit
// (the booth's own code, on the disk), and the real door's start-up to its
// first menu for a caller found last in the file, each the median of 11
// rounds or more, the ratio taken within each round. Beside them the floor
// of the commit's own work for each file: its bytes written to a new file,
// synced, renamed over the old one and the directory synced, which tells
// how much of the difference is the disk's.
//
// Usage: bench_poll_scale [directory]   (default: a new directory under /tmp)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/commit_floor.h"
#include "poll/booth.h"
#include "poll/data_file.h"
#include "poll/record.h"
#include "tests/support/spawned_door.h"

using namespace ballotry;

namespace {

using bench::clock_type;
using bench::floor_commit;
using bench::median;
using bench::micros;
constexpr int kRounds = 11;



std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string caller_name(int u) {
  return "[B" + std::to_string(u % 50) + "]Caller " + std::to_string(u);
}

// A node directory whose BALLOTRY.DAT holds twenty questions of fifteen
// answers and callers callers, made by the booth's own code, and whose
// drop file names the last of them.
std::string make_node(const std::string& dir, int callers) {
  std::filesystem::create_directories(dir);
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  fresh_booth();
  load_file();
  for (int q = 0; q < maxquest; ++q) {
    int slot = start_question("[B0]Caller 0");
    set_question_text(slot, ("Question " + std::to_string(q) + "?").c_str());
    for (int a = 0; a < maxvotes; ++a)
      (void)add_answer_text(slot, ("Answer " + std::to_string(a)).c_str());
    (void)post_question(slot);
  }
  for (int u = 0; u < callers; ++u) (void)enter_caller(caller_name(u).c_str());
  std::filesystem::current_path(old);
  // The last caller, "[B<n>]Caller <callers-1>", as first and last name.
  std::string last = caller_name(callers - 1);
  std::size_t blank = last.find(' ');
  std::ofstream(dir + "/DORINFO1.DEF", std::ios::binary)
      << "Bench BBS\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n" << last.substr(0, blank)
      << "\r\n" << last.substr(blank + 1) << "\r\nHere\r\n1\r\n10\r\n60\r\n";
  return dir;
}


// One voter of the node's file, who has not voted yet, votes on every
// question; the median commit in microseconds.
double votes(const std::string& dir, int voter) {
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  fresh_booth();
  load_file();
  (void)enter_caller(caller_name(voter).c_str());
  std::vector<double> each;
  for (int q = 0; q < maxquest; ++q) {
    auto t0 = clock_type::now();
    if (cast_vote(q, voter % maxvotes) < 0) std::_Exit(1);
    each.push_back(micros(clock_type::now() - t0));
  }
  std::filesystem::current_path(old);
  return median(each);
}

// The real door's start-up in dir, to its first menu on a pseudo-terminal;
// milliseconds.
double startup_ms(const std::string& dir) {
  auto t0 = clock_type::now();
  testing_support::SpawnedDoor door(BALLOTRY_BIN, dir, {"--line=stdio"}, dir + "/stderr.txt");
  if (!door.read_until("Enter Command")) std::_Exit(1);
  double ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
  door.send("Q");
  (void)door.wait_exit();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [dir, made] = bench::work_directory(argc, argv);
  std::printf("in %s\n", dir.c_str());
  const std::string small = make_node(dir + "/200", 200);
  const std::string large = make_node(dir + "/10000", kMostCallers);
  std::printf("BALLOTRY.DAT: %zu bytes with 200 callers, %zu with 10,000\n",
              read_file(small + "/BALLOTRY.DAT").size(), read_file(large + "/BALLOTRY.DAT").size());

  std::vector<double> small_votes, large_votes, vote_ratios, small_floor, large_floor, floor_ratios;
  std::vector<double> small_start, large_start, start_ratios;
  for (int round = 0; round < kRounds; ++round) {
    // A caller of the record's in the one, of the section's in the other.
    double s = votes(small, round), l = votes(large, kMostCallers - 1 - round);
    small_votes.push_back(s), large_votes.push_back(l), vote_ratios.push_back(l / s);
    std::vector<double> fs, fl;
    const std::string small_bytes = read_file(small + "/BALLOTRY.DAT");
    const std::string large_bytes = read_file(large + "/BALLOTRY.DAT");
    for (int i = 0; i < 20; ++i) {
      fs.push_back(floor_commit(small, small_bytes));
      fl.push_back(floor_commit(large, large_bytes));
    }
    small_floor.push_back(median(fs)), large_floor.push_back(median(fl));
    floor_ratios.push_back(median(fl) / median(fs));
    std::vector<double> ss, sl;
    for (int i = 0; i < 3; ++i) {
      ss.push_back(startup_ms(small));
      sl.push_back(startup_ms(large));
    }
    small_start.push_back(median(ss)), large_start.push_back(median(sl));
    start_ratios.push_back(median(sl) / median(ss));
  }
  std::printf("%d rounds, medians:\n", kRounds);
  std::printf("  vote's commit      200 callers %8.1f us   10,000 callers %8.1f us   %.2fx\n",
              median(small_votes), median(large_votes), median(vote_ratios));
  std::printf("  floor (write, sync, rename, directory sync of the file)\n"
              "                     200 callers %8.1f us   10,000 callers %8.1f us   %.2fx\n",
              median(small_floor), median(large_floor), median(floor_ratios));
  std::printf("  start-up to menu   200 callers %8.2f ms   10,000 callers %8.2f ms   %.2fx\n",
              median(small_start), median(large_start), median(start_ratios));
  if (made) {
    std::error_code gone;
    std::filesystem::remove_all(dir, gone);
  }
  return 0;
}
