// The example doors as a door author meets the kit: this build installed
// into a prefix of its own, each door built against it (hello, in C, with
// pkg-config and its Makefile, the shared library and the static one, and
// with CMake from a C project, the static library; wall, in C++, with CMake)
// and run as a board runs a door, with the caller on a pseudo-terminal.
// Beside them, ballotry's own command line, which is the same kit's under
// the booth's name.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "doorkit/usage_text.h"
#include "tests/support/door_run.h"
#include "tests/support/spawned_door.h"

namespace {

namespace fs = std::filesystem;
using testing_support::dorinfo;
using odk::kHelpAndVersion;
using odk::kKitOptions;
using testing_support::SpawnedDoor;
using testing_support::TempDir;
using testing_support::visible;

// The sanitizers of this build reach into the kit's libraries, so a program
// that links them is built with them too.
const std::string kFlags = std::string("-Wall -Wextra -Werror -pedantic ") + KIT_SANITIZE_FLAGS;

// Runs a shell command with its output into log; its exit code.
int run(const std::string& command, const fs::path& log) {
  std::string line = "(" + command + ") >'" + log.string() + "' 2>&1";
  int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool shell(const std::string& command, const fs::path& log) { return run(command, log) == 0; }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// This build's kit installed under a scratch prefix, and the example door
// built against it both ways.
class ExampleDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = work_.path() / "prefix";
    ASSERT_TRUE(shell(quoted(CMAKE_COMMAND) + " --install " + quoted(BUILD_DIR) + " --prefix " +
                          quoted(prefix_.string()),
                      work_.path() / "install.log"))
        << work_.read("install.log");
  }

  // True when the shell finds tool.
  bool have(const char* tool) {
    return shell(std::string("command -v ") + tool, work_.path() / "which.log");
  }

  // The door built by its Makefile, with pkg-config finding the kit: kit is
  // doorkit (the shared library) or doorkit-static.
  fs::path build_with_pkg_config(const std::string& kit = "doorkit") {
    fs::path pc;
    for (const auto& e : fs::recursive_directory_iterator(prefix_))
      if (e.path().filename() == "doorkit.pc") pc = e.path().parent_path();
    EXPECT_FALSE(pc.empty()) << "no doorkit.pc installed";
    fs::path dir = work_.path() / ("pkg-config-" + kit);
    fs::create_directories(dir);
    for (const char* f : {"hello.c", "Makefile"})
      fs::copy_file(fs::path(SOURCE_DIR) / "examples/hello-door" / f, dir / f);
    std::string env = "PKG_CONFIG_PATH=" + quoted(pc.string());
    std::string libdir = "$(" + env + " pkg-config --variable=libdir doorkit)";
    bool built = shell("cd " + quoted(dir.string()) + " && " + env + " make KIT=" + kit +
                           " CC=" + quoted(C_COMPILER) + " CFLAGS=" + quoted(kFlags) +
                           " LDFLAGS=\"" + KIT_SANITIZE_FLAGS + " -Wl,-rpath," + libdir + "\"",
                       work_.path() / "make.log");
    EXPECT_TRUE(built) << work_.read("make.log");
    return dir / "hello";
  }

  // The door built by its CMakeLists.txt, linking the static library: the
  // project enables C alone.
  fs::path build_with_cmake() {
    fs::path dir = work_.path() / "cmake";
    bool built =
        shell(quoted(CMAKE_COMMAND) + " -S " + quoted(std::string(SOURCE_DIR) + "/examples/hello-door") +
                  " -B " + quoted(dir.string()) + " -DCMAKE_PREFIX_PATH=" + quoted(prefix_.string()) +
                  " -DHELLO_STATIC=ON -DCMAKE_C_COMPILER=" + quoted(C_COMPILER) +
                  " -DCMAKE_CXX_COMPILER=" + quoted(CXX_COMPILER) + " -DCMAKE_C_FLAGS=" +
                  quoted(kFlags) + " -DCMAKE_EXE_LINKER_FLAGS=" + quoted(KIT_SANITIZE_FLAGS) +
                  " && " + quoted(CMAKE_COMMAND) + " --build " + quoted(dir.string()),
              work_.path() / "cmake.log");
    EXPECT_TRUE(built) << work_.read("cmake.log");
    return dir / "hello";
  }

  // The wall door built by its CMakeLists.txt, a C++ project, with the
  // shared library.
  fs::path build_wall() {
    fs::path dir = work_.path() / "wall";
    bool built =
        shell(quoted(CMAKE_COMMAND) + " -S " + quoted(std::string(SOURCE_DIR) + "/examples/wall") +
                  " -B " + quoted(dir.string()) + " -DCMAKE_PREFIX_PATH=" + quoted(prefix_.string()) +
                  " -DCMAKE_CXX_COMPILER=" + quoted(CXX_COMPILER) + " -DCMAKE_CXX_FLAGS=" +
                  quoted(kFlags) + " -DCMAKE_EXE_LINKER_FLAGS=" +
                  quoted(std::string(KIT_SANITIZE_FLAGS) + " -Wl,-rpath," + (prefix_ / "lib").string()) +
                  " && " + quoted(CMAKE_COMMAND) + " --build " + quoted(dir.string()),
              work_.path() / "wall.log");
    EXPECT_TRUE(built) << work_.read("wall.log");
    return dir / "wall";
  }

  TempDir work_;
  fs::path prefix_;
};

// A remote caller (38400 baud, ANSI) types a line, with Backspace, and
// answers a question: the door greets them in colour, answers in capitals
// (its own option), shows its display file with the caller's data in place
// of the codes, takes only the keys its question offers, and ends with 10.
void calls_the_door(const fs::path& door) {
  ASSERT_TRUE(fs::exists(door)) << door;
  TempDir node;
  node.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 38400, true, 45));
  fs::copy_file(fs::path(SOURCE_DIR) / "examples/hello-door/hello.ASC", node.path() / "hello.ASC");
  SpawnedDoor caller(door.string(), node.path(), {"--shout", "--console=none"},
                     (node.path() / "stderr.txt").string());
  ASSERT_TRUE(caller.read_until("here today? ")) << visible(caller.output());
  // A typo put right with ^H, another with the 127 most terminals send.
  caller.send("jusy\bt lookx\x7fing\r");
  ASSERT_TRUE(caller.read_until("Back to the board? [Y/n] ")) << visible(caller.output());
  caller.send("xn");
  ASSERT_TRUE(caller.read_until("Still here")) << visible(caller.output());
  caller.send("\r");
  EXPECT_EQ(caller.wait_exit(), 10) << node.read("stderr.txt");
  EXPECT_EQ(visible(caller.output()),
            visible("\x1b[0;37;40m\x1b[H\x1b[2J"
                    "\x1b[1;33;44mHello, Ann Lee, and welcome to Test Bbs!"
                    "\x1b[0;37;40m\n\r\n\rWhat brings you here today? jusy\b \bt lookx\b \bing\n\r"
                    "\x1b[1;32mYou said: JUST LOOKING\n\r\n\r\x1b[0;37;40m"
                    "This is the hello screen, a display file. It holds plain text, ANSI or\r\n"
                    "AVATAR codes, and the kit's information codes: Ann, you are Ann Lee,\r\n"
                    "with 45 minutes left today.\r\n\r\n"
                    "You have 45 minutes left. Back to the board? [Y/n] n\n\r"
                    "Still here, then. Back to the board? [Y/n] Y\n\r"));
  EXPECT_EQ(node.read("stderr.txt"), "");
}

TEST_F(ExampleDoor, BuiltWithPkgConfigRunsAsADoor) {
  if (!have("pkg-config") || !have("make")) GTEST_SKIP() << "pkg-config or make is not installed";
  calls_the_door(build_with_pkg_config());
}

TEST_F(ExampleDoor, BuiltWithPkgConfigStaticallyRunsAsADoor) {
  if (!have("pkg-config") || !have("make")) GTEST_SKIP() << "pkg-config or make is not installed";
  fs::path door = build_with_pkg_config("doorkit-static");
  ASSERT_TRUE(shell("readelf --dynamic " + quoted(door.string()), work_.path() / "needs.txt"));
  EXPECT_EQ(work_.read("needs.txt").find("libdoorkit"), std::string::npos)
      << "the kit is in the door itself";
  calls_the_door(door);
}

TEST_F(ExampleDoor, BuiltWithCMakeRunsAsADoor) {
  fs::path door = build_with_cmake();
  ASSERT_TRUE(shell("readelf --dynamic " + quoted(door.string()), work_.path() / "needs.txt"));
  EXPECT_EQ(work_.read("needs.txt").find("libdoorkit"), std::string::npos);
  calls_the_door(door);
}

// A door other than ballotry: its name, version and own option on --help and
// --version, and its refusal of an option it does not take.
TEST_F(ExampleDoor, HelpVersionAndRefusalAreItsOwn) {
  if (!have("pkg-config") || !have("make")) GTEST_SKIP() << "pkg-config or make is not installed";
  fs::path door = build_with_pkg_config();
  ASSERT_TRUE(shell(quoted(door.string()) + " --version", work_.path() / "version.txt"));
  EXPECT_EQ(work_.read("version.txt"), "hello 1.0\n");
  ASSERT_TRUE(shell(quoted(door.string()) + " --help", work_.path() / "help.txt"));
  std::string help = work_.read("help.txt");
  EXPECT_EQ(help.rfind("Usage: hello [options] [drop-file-directory]\n", 0), 0u) << help;
  EXPECT_NE(help.find("  --line=fd:N "), std::string::npos) << help;
  EXPECT_NE(help.find("  --shout             answers the caller in capitals\n"
                      "  -h, --help"),
            std::string::npos)
      << help;
  EXPECT_EQ(help.find("--results"), std::string::npos) << help;
  EXPECT_EQ(run(quoted(door.string()) + " --whisper /bbs", work_.path() / "refused.txt"), 2);
  EXPECT_EQ(work_.read("refused.txt").rfind("hello: unknown option '--whisper'\nUsage: hello", 0), 0u)
      << work_.read("refused.txt");
}

// A node of the wall: the door's directory holds the wall, its screens and
// each node's DORINFOn.DEF; a copy of the door runs for node n.
std::unique_ptr<SpawnedDoor> wall_node(const fs::path& door, const TempDir& dir, int node) {
  return std::make_unique<SpawnedDoor>(
      door.string(), dir.path(), std::vector<std::string>{"--node=" + std::to_string(node)},
      (dir.path() / ("stderr" + std::to_string(node) + ".txt")).string());
}

void copy_wall_screens(const TempDir& dir) {
  for (const char* f : {"wall.ANS", "wall.ASC"})
    fs::copy_file(fs::path(SOURCE_DIR) / "examples/wall" / f, dir.path() / f);
}

// A caller reads the last ten lines of the wall, each author in colour,
// leaves a line of their own, and goes back to the board; the sysop's log
// has the door's own lines.
TEST_F(ExampleDoor, TheWallShowsItsLastTenLinesAndTakesANewOne) {
  fs::path door = build_wall();
  ASSERT_TRUE(fs::exists(door));
  TempDir node;
  copy_wall_screens(node);
  node.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 38400, true, 45));
  std::string wall;
  for (int i = 1; i <= 12; ++i) wall += "Caller " + std::to_string(i) + "\tline " + std::to_string(i) + "\n";
  node.write("WALL.DAT", wall);
  auto caller = wall_node(door, node, 1);
  ASSERT_TRUE(caller->read_until("[Q]uit? ")) << visible(caller->output());
  const std::string& shown = caller->output();
  EXPECT_NE(shown.find("THE WALL"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[2;60H\x1b[1;33m  12 lines\x1b[4;1H"), std::string::npos)
      << visible(shown);
  EXPECT_EQ(shown.find("line 2\n"), std::string::npos) << "only the last ten";
  EXPECT_NE(shown.find("\x1b[4;1H\x1b[36mCaller 3: \x1b[0;37;40mline 3\n\r\x1b[1;36mCaller 4: "),
            std::string::npos)
      << visible(shown);
  EXPECT_NE(shown.find("Caller 12: \x1b[0;37;40mline 12\n\r"), std::string::npos);
  caller->send("W");
  ASSERT_TRUE(caller->read_until("Escape to leave it): ")) << visible(caller->output());
  caller->send("Hello, wall!\x7f\r");
  ASSERT_TRUE(caller->read_until("Press any key to continue...")) << visible(caller->output());
  EXPECT_NE(caller->output().find("Your line is on the wall."), std::string::npos);
  caller->send(" q");
  EXPECT_EQ(caller->wait_exit(), 10) << visible(caller->output());
  EXPECT_EQ(node.read("WALL.DAT"), wall + "Ann Lee\tHello, wall\n");
  const std::string log = node.read("stderr1.txt");
  for (const char* line : {"wall: Ann Lee came to the wall (door kit 1.32)\n",
                           "wall: Ann Lee wrote on the wall\n",
                           "wall: Ann Lee left the wall (exit code 10)\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

// Eight copies of the wall, one a node, save their lines at the same moment:
// the wall keeps all eight.
TEST_F(ExampleDoor, EightWallsSavingAtOnceKeepEightLines) {
  fs::path door = build_wall();
  ASSERT_TRUE(fs::exists(door));
  TempDir dir;
  copy_wall_screens(dir);
  constexpr int kNodes = 8;
  std::vector<std::unique_ptr<SpawnedDoor>> nodes;
  for (int n = 1; n <= kNodes; ++n) {
    dir.write("DORINFO" + std::to_string(n) + ".DEF",
              dorinfo("Node", std::to_string(n), 38400, false, 45));
    nodes.push_back(wall_node(door, dir, n));
  }
  for (auto& n : nodes) {
    ASSERT_TRUE(n->read_until("[Q]uit? ")) << visible(n->output());
    n->send("W");
  }
  for (auto& n : nodes) ASSERT_TRUE(n->read_until("Escape to leave it): ")) << visible(n->output());
  for (int n = 0; n < kNodes; ++n) nodes[n]->send("from node " + std::to_string(n + 1) + "\r");
  for (auto& n : nodes) {
    ASSERT_TRUE(n->read_until("Press any key")) << visible(n->output());
    EXPECT_NE(n->output().find("Your line is on the wall."), std::string::npos)
        << visible(n->output());
    n->send(" q");
  }
  for (auto& n : nodes) EXPECT_EQ(n->wait_exit(), 10) << visible(n->output());
  const std::string wall = dir.read("WALL.DAT");
  for (int n = 1; n <= kNodes; ++n) {
    const std::string line = "Node " + std::to_string(n) + "\tfrom node " + std::to_string(n) + "\n";
    EXPECT_NE(wall.find(line), std::string::npos) << line << wall;
  }
  EXPECT_EQ(std::count(wall.begin(), wall.end(), '\n'), kNodes) << wall;
}

// Ballotry's --help and --version byte for byte as they have always read,
// with its own --results among the kit's options, and an option it does not
// take refused with 2.
TEST(Ballotry_CommandLine, HelpVersionAndRefusalAreTheBooths) {
  TempDir d;
  ASSERT_EQ(run(quoted(BALLOTRY_BIN) + " --version", d.path() / "version.txt"), 0);
  EXPECT_EQ(d.read("version.txt"), "ballotry 1.31\n");
  const std::string usage =
      std::string("Usage: ballotry [options] [drop-file-directory]\n"
                  "\n"
                  "Options (before the directory):\n") +
      kKitOptions +
      "  --results[=text|ans|json|html] [--charset=utf8] [--callers]\n"
      "                      writes the polls of BALLOTRY.DAT in this directory to\n"
      "                      standard output and ends: no session, no drop file\n" +
      kHelpAndVersion;
  ASSERT_EQ(run(quoted(BALLOTRY_BIN) + " --help", d.path() / "help.txt"), 0);
  EXPECT_EQ(d.read("help.txt"), usage);
  for (const char* arg : {"--bogus", "--line"}) {
    EXPECT_EQ(run(quoted(BALLOTRY_BIN) + " --telnet " + arg + " /bbs", d.path() / "refused.txt"), 2)
        << arg;
    EXPECT_EQ(d.read("refused.txt"), "ballotry: unknown option '" + std::string(arg) + "'\n" + usage)
        << arg;
  }
}

}  // namespace
