// How much CPU a door waiting at its menu uses: the real door on a
// pseudo-terminal, idle for a dozen seconds, its user and system time read
// from /proc before and after.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/spawned_door.h"

namespace {

// User plus system time of a process, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close_paren + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/ballotry-bench-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::ofstream(dir + "/DORINFO1.DEF")
      << "Bench BBS\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nIdle\r\nCaller\r\n"
         "Here\r\n1\r\n10\r\n60\r\n";
  testing_support::SpawnedDoor door(BALLOTRY_BIN, dir, {});
  door.send(" ");
  if (!door.read_until("Enter Command")) {
    std::fprintf(stderr, "the door never showed its menu\n");
    return 1;
  }
  const double seconds = 12.0;
  long before = cpu_ticks(door.pid());
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  long after = cpu_ticks(door.pid());
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double cpu = static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  double percent = 100.0 * cpu / wall;
  std::printf("idle door at its menu: %.3f s CPU over %.1f s of waiting = %.3f%% of one core\n",
              cpu, wall, percent);
  door.send("Q");
  door.wait_exit();
  std::error_code gone;
  std::filesystem::remove_all(dir, gone);
  return percent < 0.5 ? 0 : 1;
}
