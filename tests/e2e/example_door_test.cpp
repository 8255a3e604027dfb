// The example door (examples/hello-door) as a door author meets the kit: this
// build installed into a prefix of its own, the door built against it once
// with pkg-config (its Makefile, the shared library) and once with CMake
// (find_package, the static library), and run as a board runs a door, with
// the caller on a pseudo-terminal. Beside it, ballotry's own command line,
// which is the same kit's under the booth's name.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/door_run.h"
#include "tests/support/kit_usage.h"
#include "tests/support/spawned_door.h"

namespace {

namespace fs = std::filesystem;
using testing_support::dorinfo;
using testing_support::kHelpAndVersion;
using testing_support::kKitOptions;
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

  // The door built by its Makefile, with pkg-config finding the kit.
  fs::path build_with_pkg_config() {
    fs::path pc;
    for (const auto& e : fs::recursive_directory_iterator(prefix_))
      if (e.path().filename() == "doorkit.pc") pc = e.path().parent_path();
    EXPECT_FALSE(pc.empty()) << "no doorkit.pc installed";
    fs::path dir = work_.path() / "pkg-config";
    fs::create_directories(dir);
    for (const char* f : {"hello.c", "Makefile"})
      fs::copy_file(fs::path(SOURCE_DIR) / "examples/hello-door" / f, dir / f);
    std::string env = "PKG_CONFIG_PATH=" + quoted(pc.string());
    std::string libdir = "$(" + env + " pkg-config --variable=libdir doorkit)";
    bool built = shell("cd " + quoted(dir.string()) + " && " + env + " make CC=" +
                           quoted(C_COMPILER) + " CFLAGS=" + quoted(kFlags) +
                           " LDFLAGS=\"" + KIT_SANITIZE_FLAGS + " -Wl,-rpath," + libdir + "\"",
                       work_.path() / "make.log");
    EXPECT_TRUE(built) << work_.read("make.log");
    return dir / "hello";
  }

  // The door built by its CMakeLists.txt, linking the static library.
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

  TempDir work_;
  fs::path prefix_;
};

// A remote caller (38400 baud, ANSI) types a line, with Backspace, and a key:
// the door greets them in colour, answers in capitals (its own option), shows
// its display file with the caller's data in place of the codes, and ends
// with 10.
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
  ASSERT_TRUE(caller.read_until("go back to the board.")) << visible(caller.output());
  caller.send("x");
  EXPECT_EQ(caller.wait_exit(), 10) << node.read("stderr.txt");
  EXPECT_EQ(visible(caller.output()),
            visible("\x1b[0;37;40m\x1b[H\x1b[2J"
                    "\x1b[1;33;44mHello, Ann Lee, and welcome to Test Bbs!"
                    "\x1b[0;37;40m\n\r\n\rWhat brings you here today? jusy\b \bt lookx\b \bing\n\r"
                    "\x1b[1;32mYou said: JUST LOOKING\n\r\n\r\x1b[0;37;40m"
                    "This is the hello screen, a display file. It holds plain text, ANSI or\r\n"
                    "AVATAR codes, and the kit's information codes: Ann, you are Ann Lee,\r\n"
                    "with 45 minutes left today.\r\n\r\n"
                    "You have 45 minutes left. Press a key to go back to the board.\n\r"));
  EXPECT_EQ(node.read("stderr.txt"), "");
}

TEST_F(ExampleDoor, BuiltWithPkgConfigRunsAsADoor) {
  if (!have("pkg-config") || !have("make")) GTEST_SKIP() << "pkg-config or make is not installed";
  calls_the_door(build_with_pkg_config());
}

TEST_F(ExampleDoor, BuiltWithCMakeRunsAsADoor) { calls_the_door(build_with_cmake()); }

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
      "  --results[=text|ans|json|html] [--charset=utf8]\n"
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
