#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "doorkit/od.h"
#include "doorkit/platform/linux/fd_line.h"
#include "doorkit/platform/linux/linux_platform.h"
#include "doorkit/platform/linux/serial_line.h"
#include "doorkit/platform/linux/terminal_probe.h"
#include "doorkit/platform/platform.h"
#include "doorkit/platform/fake/fake_world.h"
#include "tests/support/door_run.h"
#include "tests/support/linux_platform_scope.h"

namespace {

struct Parsed {
  int code = -1;  // the code of the process end; 100 + returned index when it returned
  std::string out, err;
};

std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> argv;
  static char name[] = "ballotry";
  argv.push_back(name);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Parses args in process on a fresh kit, whose process end (help, version,
// a bad option) is the fake world's, with standard output and error caught.
// check runs after a parse that returned, on what it found, and gives the
// code.
Parsed parse(std::vector<std::string> args, int (*check)(const od_cmd_line&) = nullptr) {
  testing_support::TempDir dir;
  odp::fake::World world;
  int returned = -1;
  testing_support::DoorRun run = testing_support::run_session(dir.path(), world, [&] {
    testing_support::capture_stream(stdout, "out.txt");
    testing_support::capture_stream(stderr, "err.txt");
    std::vector<char*> argv = argv_of(args);
    od_cmd_line asked = od_parse_cmd_line(static_cast<int>(args.size() + 1), argv.data());
    std::fflush(nullptr);
    returned = check != nullptr ? check(asked) : 100 + asked.first_arg;
  });
  Parsed p;
  p.code = run.exit_code == 200 ? returned : run.exit_code;
  p.out = dir.read("out.txt");
  p.err = dir.read("err.txt");
  return p;
}

// As parse, for a check that installs the Linux platform (on a fresh kit
// with nothing installed, as a door's main finds it); the platform is taken
// out again afterwards.
Parsed parse_installing(std::vector<std::string> args, int (*check)(const od_cmd_line&)) {
  Parsed p;
  {
    testing_support::LinuxPlatformScope on;
    odk::start_fresh();
    std::vector<char*> argv = argv_of(args);
    p.code = check(od_parse_cmd_line(static_cast<int>(args.size() + 1), argv.data()));
  }
  odk::start_fresh();
  return p;
}

TEST(CommandLine_Parse, HelpAndVersionEndWithZero) {
  for (const char* arg : {"--help", "-h"}) {
    Parsed help = parse({"--telnet", arg, "/bbs"});
    EXPECT_EQ(help.code, 0) << arg;
    EXPECT_EQ(help.out.rfind("Usage: ballotry [options] [drop-file-directory]\n", 0), 0u) << arg;
    EXPECT_NE(help.out.find("--line=fd:N"), std::string::npos) << arg;
    EXPECT_NE(help.out.find("--sysop=NAME"), std::string::npos) << arg;
  }
  for (const char* arg : {"--version", "-V"}) {
    Parsed version = parse({arg});
    EXPECT_EQ(version.code, 0) << arg;
    EXPECT_EQ(version.out, "ballotry 1.31\n") << arg;
  }
}

TEST(CommandLine_Parse, BadOptionsGiveOneLineAndUsageAndTwo) {
  struct Case {
    const char* arg;
    const char* line;
  } const cases[] = {
      {"--bogus", "ballotry: unknown option '--bogus'\n"},
      {"--line", "ballotry: unknown option '--line'\n"},
      {"--line=tcp", "ballotry: bad line '--line=tcp'\n"},
      {"--line=fd:", "ballotry: bad line '--line=fd:'\n"},
      {"--line=fd:3x", "ballotry: bad line '--line=fd:3x'\n"},
      {"--line=fd:3,", "ballotry: bad line '--line=fd:3,'\n"},
      {"--console=pts", "ballotry: bad console '--console=pts'\n"},
      {"--charset=latin1", "ballotry: bad charset '--charset=latin1'\n"},
      {"--node=0", "ballotry: bad node number '--node=0'\n"},
      {"--node=10", "ballotry: bad node number '--node=10'\n"},
      {"--node=", "ballotry: bad node number '--node='\n"},
      {"--sysop=", "ballotry: bad sysop name '--sysop='\n"},
      {"--log=", "ballotry: bad log file '--log='\n"},
      {"--sysop=Abcdefghij Abcdefghij Abcdefghij Abcdefghij",
       "ballotry: bad sysop name '--sysop=Abcdefghij Abcdefghij Abcdefghij Abcdefghij'\n"},
  };
  for (const auto& c : cases) {
    Parsed p = parse({"--telnet", c.arg, "/bbs"});
    EXPECT_EQ(p.code, 2) << c.arg;
    EXPECT_EQ(p.out, "") << c.arg;
    EXPECT_EQ(p.err.substr(0, p.err.find('\n') + 1), c.line);
    EXPECT_NE(p.err.find("Usage: ballotry"), std::string::npos) << c.arg;
  }
}

TEST(CommandLine_Parse, OptionsStopAtTheDirectory) {
  struct Case {
    std::vector<std::string> args;
    int first;
  } const cases[] = {
      {{}, 1},
      {{"/bbs/node1"}, 1},
      {{"--telnet", "/bbs/node1"}, 2},
      {{"--telnet", "/bbs", "--help"}, 2},  // after the directory, not an option
      {{"C:\\BBS\\"}, 1},
      {{"--", "--odd-dir"}, 2},
      {{"--", "-h"}, 2},   // a directory named -h
      {{"-x"}, 1},         // one dash and not -h or -V: the directory
      {{"--node=2", "--charset=utf8"}, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.args).code, 100 + c.first);
}

TEST(CommandLine_Parse, OptionsReachTheLineConsoleAndNode) {
  using Line = od_cmd_line::line_kind;
  using Console = od_cmd_line::console_kind;
  using Set = od_cmd_line::charset_kind;
  EXPECT_EQ(parse({}, [](const od_cmd_line& o) {
              return !o.line_given && o.line == Line::stdio && !o.telnet &&
                             o.console == Console::automatic && o.charset == Set::cp437 &&
                             o.node == 0 && o.sysop == nullptr
                         ? 0
                         : 1;
            }).code,
            0);
  EXPECT_EQ(parse({"--line=fd:5"}, [](const od_cmd_line& o) {
              return o.line_given && o.line == Line::fds && o.line_in == 5 && o.line_out == 5
                         ? 0
                         : 1;
            }).code,
            0);
  EXPECT_EQ(parse({"--line=fd:3,4", "--telnet", "--charset=utf8"}, [](const od_cmd_line& o) {
              return o.line_in == 3 && o.line_out == 4 && o.telnet && o.charset == Set::utf8 ? 0
                                                                                             : 1;
            }).code,
            0);
  EXPECT_EQ(parse({"--line=/dev/ttyS1", "--console=/dev/pts/7"}, [](const od_cmd_line& o) {
              return o.line == Line::device && std::string(o.line_path) == "/dev/ttyS1" &&
                             o.console == Console::device &&
                             std::string(o.console_path) == "/dev/pts/7"
                         ? 0
                         : 1;
            }).code,
            0);
  // The kit keeps its own part: the node and the sysop's name.
  EXPECT_EQ(parse({"--sysop=Sam O'Hara"}, [](const od_cmd_line& o) {
              return std::string(o.sysop) == "Sam O'Hara" &&
                             std::string(odk::session().asked.sysop_name_given) == "Sam O'Hara"
                         ? 0
                         : 1;
            }).code,
            0);
  EXPECT_EQ(parse({"--log=node1.log"}, [](const od_cmd_line& o) {
              return std::string(o.log_path) == "node1.log" &&
                             std::string(odp::linux_options_for(o).log_path) == "node1.log"
                         ? 0
                         : 1;
            }).code,
            0);
  EXPECT_EQ(parse({"--console=none", "--node=4"}, [](const od_cmd_line& o) {
              return o.console == Console::none && o.node == 4 && od_control.od_rbbs_node == 4
                         ? 0
                         : 1;
            }).code,
            0);
}

// What the command line asked becomes the Linux platform's line and console
// once the program installs it.
TEST(CommandLine_Linux, TheRequestsBecomeTheLinesOptions) {
  EXPECT_EQ(parse_installing({"--line=fd:3,4", "--telnet", "--console=tty"},
                             [](const od_cmd_line& asked) {
                               odp::LinuxOptions o = odp::linux_options_for(asked);
                               odp::install_linux_platform(o);
                               return o.line == odp::LineKind::fds && o.line_given &&
                                              o.line_in == 3 && o.line_out == 4 && o.telnet &&
                                              o.console == odp::ConsoleKind::tty &&
                                              o.charset == odp::Charset::cp437 && !o.charset_auto &&
                                              dynamic_cast<odp::FdLine*>(odp::platform.line) !=
                                                  nullptr
                                          ? 0
                                          : 1;
                             })
                .code,
            0);
  EXPECT_EQ(parse_installing({"--line=/dev/ttyS1", "--console=/dev/pts/7"},
                             [](const od_cmd_line& asked) {
                               odp::LinuxOptions o = odp::linux_options_for(asked);
                               odp::install_linux_platform(o);
                               return o.line == odp::LineKind::device &&
                                              std::string(o.line_path) == "/dev/ttyS1" &&
                                              o.console == odp::ConsoleKind::device &&
                                              std::string(o.console_path) == "/dev/pts/7" &&
                                              dynamic_cast<odp::SerialLine*>(odp::platform.line) !=
                                                  nullptr
                                          ? 0
                                          : 1;
                             })
                .code,
            0);
}

}  // namespace

namespace {

TEST(CommandLine_Charset, AutoPutsTheProbeInFrontOfTheLineAndAnExplicitCharsetWins) {
  EXPECT_EQ(parse_installing({"--telnet", "--charset=auto"},
                             [](const od_cmd_line& asked) {
                               odp::install_linux_platform(odp::linux_options_for(asked));
                               const auto& o = odp::linux_options;
                               auto* probe = dynamic_cast<odp::ProbeLine*>(odp::platform.line);
                               return o.charset_auto && o.charset == odp::Charset::utf8 &&
                                              probe != nullptr &&
                                              dynamic_cast<odp::FdLine*>(probe->inner()) != nullptr
                                          ? 0
                                          : 1;
                             })
                .code,
            0);
  for (const char* given : {"--charset=utf8", "--charset=cp437"}) {
    EXPECT_EQ(parse_installing({"--charset=auto", given},
                               [](const od_cmd_line& asked) {
                                 odp::install_linux_platform(odp::linux_options_for(asked));
                                 return !odp::linux_options.charset_auto &&
                                                dynamic_cast<odp::ProbeLine*>(odp::platform.line) ==
                                                    nullptr
                                            ? 0
                                            : 1;
                               })
                  .code,
              0)
        << given;
  }
}

}  // namespace
