// The real door killed at each write of its files (every write, pwrite,
// fsync, rename and ftruncate on the drop file, the poll file and their
// directory, one at a time, by strace's fault injection): the board's drop
// file and BALLOTRY.DAT are each found old or new, never empty or short. And
// a door that may not make files in the drop-file directory overwrites the
// drop file in place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/poll/door_steps.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

namespace {

using door_steps::Caller;
using door_steps::kMenu;
using testing_support::SpawnedDoor;
using testing_support::TempDir;

constexpr const char* kLessTime = "\x1b[B";  // the sysop's down arrow

// A local session: the keys typed on the terminal are the sysop's.
const std::string kDoorSys = "JANE DOE\r\n0\r\n0\r\n45\r\nGR\r\n";
const std::string kDoorSysAfter = "JANE DOE\r\n0\r\n0\r\n44\r\nGR\r\n";

std::string seed() {
  poll_image::Image im;
  im.add_user("Ann Author");
  im.add_question("Ann Author", "Pets?", {"cats", "dogs"});
  return im.bytes;
}

// Runs the session under program and its arguments (the door last): the
// sysop takes a minute, the caller leaves. Gives the exit code.
int session(const TempDir& dir, const std::string& program, const std::vector<std::string>& args) {
  SpawnedDoor door(program, dir.path(), args, (dir.path() / "stderr.txt").string());
  Caller jane(door);
  if (jane.sees(kMenu)) {
    jane.types(kLessTime);
    door.pump(300);
    jane.types("Q");
  }
  return door.wait_exit();
}

bool has_strace() { return ::access("/usr/bin/strace", X_OK) == 0; }

constexpr const char* kCalls[] = {"write", "pwrite64", "fsync", "rename", "ftruncate"};

// The shell's arguments for a run of the door under strace that traces
// (or, with inject, tampers with) the calls of the door on the files of dir
// alone. strace -D leaves the door the shell's process number, so the name
// of its new drop file ("DOOR.SYS.<number>.new") is known before it starts.
std::vector<std::string> traced(const TempDir& dir, const std::string& trace,
                                const std::string& inject, const std::string& log) {
  std::string command = "exec /usr/bin/env ASAN_OPTIONS=detect_leaks=0 /usr/bin/strace -D -f -o '" +
                        log + "'";
  // The door names its files with and without the directory.
  for (const char* name : {"DOOR.SYS", "DOOR.SYS.$$.new", "BALLOTRY.DAT", "BALLOTRY.TMP"}) {
    for (const std::string& p :
         {(dir.path() / name).string(), std::string(name), "./" + std::string(name)})
      command += " -P \"" + p + "\"";
  }
  command += " -P '" + dir.path().string() + "' -e trace=" + trace;
  if (!inject.empty()) command += " -e inject=" + inject;
  command += " " BALLOTRY_BIN;
  return {"-c", command};
}

// Waits until the tracer, a process apart from the door, has written its
// log's last line.
std::string finished_log(const TempDir& dir, const std::string& name) {
  for (int i = 0; i < 500; ++i) {
    std::string log = dir.read(name);
    if (log.find(" +++ exited with ") != std::string::npos) return log;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return dir.read(name);
}

// How many times each call of kCalls appears in an strace log.
std::vector<std::pair<std::string, int>> counted(const std::string& log) {
  std::vector<std::pair<std::string, int>> counts;
  for (const char* call : kCalls) {
    int n = 0;
    for (std::size_t at = log.find(std::string(" ") + call + "("); at != std::string::npos;
         at = log.find(std::string(" ") + call + "(", at + 1))
      ++n;
    counts.emplace_back(call, n);
  }
  return counts;
}

// One run killed at a call: what it left.
struct Killed {
  std::string at;
  int code = 0;
  std::string drop;
  std::string poll;
};

}  // namespace

TEST(DropFileE2E_Kill, AtEachWriteTheFilesAreOldOrNew) {
  if (!has_strace()) GTEST_SKIP() << "needs strace (apt-get install strace) for its fault injection";
  const std::string old_poll = seed();
  // The session once, whole and traced, for the calls it makes and the
  // files as it leaves them.
  std::string new_poll;
  std::vector<std::pair<std::string, int>> calls;
  {
    TempDir dir;
    dir.write("DOOR.SYS", kDoorSys);
    dir.write("BALLOTRY.DAT", old_poll);
    std::string all = "write,pwrite64,fsync,rename,ftruncate";
    std::string log = (dir.path() / "trace.log").string();
    ASSERT_EQ(session(dir, "/bin/sh", traced(dir, all, "", log)), 10)
        << dir.read("stderr.txt");
    ASSERT_EQ(dir.read("DOOR.SYS"), kDoorSysAfter);
    new_poll = dir.read("BALLOTRY.DAT");
    ASSERT_NE(new_poll, old_poll);
    std::string log_text = finished_log(dir, "trace.log");
    calls = counted(log_text);
    // The drop file's directory is brought to the disk after the rename
    // that replaced the file (the poll file was saved before).
    std::size_t renamed = log_text.find(".new\", \"./DOOR.SYS\")");
    ASSERT_NE(renamed, std::string::npos) << log_text;
    EXPECT_NE(log_text.find(" fsync(", renamed), std::string::npos) << log_text.substr(renamed);
  }
  // Each call killed in a run of its own, the runs side by side.
  std::vector<Killed> runs;
  for (const auto& [call, count] : calls)
    for (int n = 1; n <= count; ++n) runs.push_back({call + " #" + std::to_string(n)});
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    threads.emplace_back([&, i] {
      Killed& k = runs[i];
      std::string call = k.at.substr(0, k.at.find(' '));
      std::string n = k.at.substr(k.at.find('#') + 1);
      TempDir dir;
      dir.write("DOOR.SYS", kDoorSys);
      dir.write("BALLOTRY.DAT", old_poll);
      k.code = session(dir, "/bin/sh",
                       traced(dir, call, call + ":signal=KILL:when=" + n, "/dev/null"));
      k.drop = dir.read("DOOR.SYS");
      k.poll = dir.read("BALLOTRY.DAT");
    });
  }
  for (std::thread& t : threads) t.join();
  // The poll file's commit and the drop file's replacement each write,
  // sync and rename.
  EXPECT_GE(runs.size(), 6u);
  for (const Killed& k : runs) {
    EXPECT_EQ(k.code, -SIGKILL) << k.at;
    EXPECT_TRUE(k.drop == kDoorSys || k.drop == kDoorSysAfter) << k.at << ": " << k.drop;
    EXPECT_TRUE(k.poll == old_poll || k.poll == new_poll) << k.at << ": " << k.poll.size()
                                                          << " bytes";
  }
}

TEST(DropFileE2E_InPlace, ADirectoryTheDoorMayNotWriteInTakesTheDropFileOverwritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the door as another user";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
  constexpr uid_t kNobody = 65534;
  TempDir dir;
  dir.write("DOOR.SYS", kDoorSys);
  const std::string path = (dir.path() / "DOOR.SYS").string();
  // The directory is root's and only readable to others; the drop file is
  // the door's.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  int code = session(dir, "/usr/bin/setpriv",
                     {"--reuid=65534", "--regid=65534", "--clear-groups", BALLOTRY_BIN});
  EXPECT_EQ(code, 10) << dir.read("stderr.txt");
  EXPECT_EQ(dir.read("DOOR.SYS"), kDoorSysAfter);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, kNobody);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
  // Only the poll file is named on the log: it cannot be saved here.
  EXPECT_EQ(dir.read("stderr.txt").find("DOOR.SYS"), std::string::npos) << dir.read("stderr.txt");
}
