/*
 * Runs the kit's command-line parser in process and checks what it prints, the code it ends with,
 * the order it leaves argv in and the request it keeps in the session. One helper runs the parse
 * inside a whole session on a fake world with the output caught in files; the other calls it
 * directly on a fresh kit, so that a check can install the Linux platform from the kept request.
 * Checks are plain functions that boil what they see down to one number, which the tests compare.
 * The kit's state is global, so each helper sets up its own surroundings and a check has to look
 * at that state before its helper returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/cmdline.h"
#include "doorkit/kit.h"
#include "doorkit/od.h"
#include "doorkit/platform/linux/fd_line.h"
#include "doorkit/platform/linux/linux_platform.h"
#include "doorkit/platform/linux/serial_line.h"
#include "doorkit/platform/linux/terminal_probe.h"
#include "doorkit/platform/platform.h"
#include "doorkit/platform/default_platform.h"
#include "doorkit/platform/fake/fake_world.h"
#include "doorkit/text/copy.h"
#include "doorkit/usage_text.h"
#include "tests/support/door_run.h"
#include "tests/support/linux_platform_scope.h"

namespace {

using Asked = odk::CmdLine;
using odk::kHelpAndVersion;
using odk::kKitOptions;

// What one parse came to. parse_installing fills in just the code; the texts and argv stay empty
// there.
struct Parsed {
  // A check's own number takes the place of the 100 + index, and -2 means that the returned and
  // the kept request disagreed.
  int code = -1;  // the code of the process end; 100 + returned index when it returned
  std::string out, err;
  // Without argv[0] and the closing null. It stays empty when the parse ended the process, as
  // after --help.
  std::vector<std::string> argv;  // the arguments as the parse left them
};

// Builds argv as main gets it: the program, the arguments, then a null pointer. The pointers lead
// into the strings of args, so args must outlive the result and must not grow or change meanwhile;
// a parse that reorders argv moves the pointers and leaves the strings where they are.
std::vector<char*> argv_of(std::vector<std::string>& args, const char* program = "ballotry") {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// How a door names itself before it parses its command line.
struct DoorNames {
  // The tests fill these in by position, so {"tictac"} sets the command alone and leaves the rest
  // null; a new member belongs at the end.
  const char* program = "ballotry";  // argv[0]
  const char* name = nullptr;        // od_program_name; empty when null
  // When null, --version is expected to print the name alone on its line.
  const char* version = nullptr;
  // When null, the help is expected to show "[options] [drop-file-directory]".
  const char* usage = nullptr;
  const char* help = nullptr;
};

// Parses args in process on a fresh kit, whose process end (help, version,
// a bad option) is the fake world's, with standard output and error caught.
// check runs after a parse that returned, on what the kit kept, and gives
// the code.
Parsed parse(std::vector<std::string> args, int (*check)(const Asked&) = nullptr,
             const DoorNames& names = {}) {
  // The session runs in this directory: the streams caught below under bare file names are read
  // back from it once the session is over.
  testing_support::TempDir dir;
  odp::fake::World world;
  // Keeps this value when the parse ends the process, since the body is then left before its last
  // lines; the session's exit code is used in that case.
  int returned = -1;
  Parsed p;
  testing_support::DoorRun run = testing_support::run_session(dir.path(), world, [&] {
    // Both streams are caught before the parse, which may print and end the process without coming
    // back here.
    testing_support::capture_stream(stdout, "out.txt");
    testing_support::capture_stream(stderr, "err.txt");
    // Left alone without a name, so that the kit falls back on the command's name from argv[0].
    if (names.name != nullptr) odt::copy_text(od_program_name, sizeof od_program_name, names.name);
    od_program_version = names.version;
    od_program_usage = names.usage;
    od_program_help = names.help;
    std::vector<char*> argv = argv_of(args, names.program);
    // The count takes in the program's name but not the closing null: two arguments make 3, while
    // argv holds 4 pointers.
    od_cmd_line asked = od_parse_cmd_line(static_cast<int>(args.size() + 1), argv.data());
    // Pushes out what stdio still holds, so that the files are complete when they are read after
    // the session.
    std::fflush(nullptr);
    const Asked& kept = odk::session().asked.cmd_line;
    // Skips the program at the front and the null at the end: with two arguments argv has 4
    // entries and i runs over 1 and 2.
    for (std::size_t i = 1; i + 1 < argv.size(); ++i) p.argv.emplace_back(argv[i]);
    // The request is both returned and kept in the session, and the two must agree. The -2 is a
    // code no test expects, so a difference fails whichever test meets it.
    if (kept.first_arg != asked.first_arg || kept.door_options != asked.door_options) returned = -2;
    else returned = check != nullptr ? check(kept) : 100 + asked.first_arg;
  });
  // A body that runs to its end gives the session exit code 200, and then the number worked out
  // inside counts. Another code is the parse's own end: 0 after help or version, 2 after a bad
  // option.
  p.code = run.exit_code == 200 ? returned : run.exit_code;
  p.out = dir.read("out.txt");
  p.err = dir.read("err.txt");
  return p;
}

// As parse, for a check that installs the Linux platform (on a fresh kit
// with nothing installed, as a door's main finds it); the platform is taken
// out again afterwards.
Parsed parse_installing(std::vector<std::string> args, int (*check)(const Asked&)) {
  // Unlike parse, this sets up no session to take a process end, so its callers pass arguments
  // that the parse returns from.
  Parsed p;
  {
    // Lives in a block of its own so that the platform is taken out before the kit is started
    // afresh below.
    testing_support::LinuxPlatformScope on;
    odk::start_fresh();
    std::vector<char*> argv = argv_of(args);
    (void)od_parse_cmd_line(static_cast<int>(args.size() + 1), argv.data());
    // The check must run inside the block, while the platform it installs is still in place.
    p.code = check(odk::session().asked.cmd_line);
  }
  // Drops the request this parse kept, so that the next test does not start with it.
  odk::start_fresh();
  return p;
}


// Any door's --help and --version speak of that door: its name (or its
// command's when it gave none), its usage line, its version, its own
// options after the kit's.
TEST(CommandLine_Parse, HelpAndVersionAreTheDoorsOwn) {
  struct Case {
    const char* what;
    DoorNames names;
    // Both texts are compared whole, so the order counts too: the kit's options, the door's own,
    // then help and version.
    std::string help, version;
  } const cases[] = {
      {"named, with a version, a usage line and options",
       {"tictac", "Tic Tac Toe", "2.0", "[options] [drop-file-directory] [board]",
        "  --easy              the computer plays badly\n"},
       std::string("Usage: Tic Tac Toe [options] [drop-file-directory] [board]\n\n"
                   "Options (before the directory):\n") +
           kKitOptions + "  --easy              the computer plays badly\n" + kHelpAndVersion,
       "Tic Tac Toe 2.0\n"},
      {"named after its command",
       {"/usr/games/tictac"},
       std::string("Usage: tictac [options] [drop-file-directory]\n\n"
                   "Options (before the directory):\n") +
           kKitOptions + kHelpAndVersion,
       "tictac\n"},
  };
  for (const auto& c : cases) {
    for (const char* arg : {"--help", "-h"}) {
      // The option before and the directory after show that help is given in the middle of an
      // ordinary command line.
      Parsed help = parse({"--telnet", arg, "/bbs"}, nullptr, c.names);
      EXPECT_EQ(help.code, 0) << c.what << " " << arg;
      EXPECT_EQ(help.out, c.help) << c.what << " " << arg;
      EXPECT_EQ(help.err, "") << c.what;
    }
    for (const char* arg : {"--version", "-V"}) {
      // An option the kit does not know, standing first, must not keep it from reaching --version.
      Parsed version = parse({"--own-option", arg}, nullptr, c.names);
      EXPECT_EQ(version.code, 0) << c.what << " " << arg;
      EXPECT_EQ(version.out, c.version) << c.what << " " << arg;
    }
  }
}

// Each bad value stands between a good option and a directory. The refusal must quote the argument
// as typed, except for --rlogin, where the earlier --telnet is the one named as not going with it.
// Several cases sit just past a limit: port 65536 is refused here while 65535 is taken in a later
// test.
TEST(CommandLine_Parse, BadValuesOfTheKitsOptionsGiveOneLineAndUsageAndTwo) {
  struct Case {
    const char* arg;
    const char* line;
  } const cases[] = {
      {"--line=tcp", "ballotry: bad line '--line=tcp'\n"},
      {"--line=fd:", "ballotry: bad line '--line=fd:'\n"},
      {"--line=fd:3x", "ballotry: bad line '--line=fd:3x'\n"},
      {"--line=fd:3,", "ballotry: bad line '--line=fd:3,'\n"},
      {"--console=pts", "ballotry: bad console '--console=pts'\n"},
      {"--charset=latin1", "ballotry: bad charset '--charset=latin1'\n"},
      {"--node=0", "ballotry: bad node number '--node=0'\n"},
      {"--node=37", "ballotry: bad node number '--node=37'\n"},
      {"--node=", "ballotry: bad node number '--node='\n"},
      {"--sysop=", "ballotry: bad sysop name '--sysop='\n"},
      {"--log=", "ballotry: bad log file '--log='\n"},
      {"--line=tcp:localhost", "ballotry: bad line '--line=tcp:localhost'\n"},
      {"--line=tcp::2323", "ballotry: bad line '--line=tcp::2323'\n"},
      {"--line=tcp:[::1]2323", "ballotry: bad line '--line=tcp:[::1]2323'\n"},
      {"--line=tcp:host:0", "ballotry: bad line '--line=tcp:host:0'\n"},
      {"--line=tcp:host:65536", "ballotry: bad line '--line=tcp:host:65536'\n"},
      {"--minutes=0", "ballotry: bad minutes '--minutes=0'\n"},
      {"--minutes=1441", "ballotry: bad minutes '--minutes=1441'\n"},
      {"--minutes=5m", "ballotry: bad minutes '--minutes=5m'\n"},
      {"--board=", "ballotry: bad board name '--board='\n"},
      {"--board=Abcdefghij Abcdefghij Abcdefghij Abcdefghij",
       "ballotry: bad board name '--board=Abcdefghij Abcdefghij Abcdefghij Abcdefghij'\n"},
      {"--allow=", "ballotry: bad allow list '--allow='\n"},
      {"--rlogin-secret=", "ballotry: bad secret file '--rlogin-secret='\n"},
      {"--rlogin", "ballotry: does not go with --rlogin '--telnet'\n"},
      {"--sysop=Abcdefghij Abcdefghij Abcdefghij Abcdefghij",
       "ballotry: bad sysop name '--sysop=Abcdefghij Abcdefghij Abcdefghij Abcdefghij'\n"},
  };
  for (const auto& c : cases) {
    Parsed p = parse({"--telnet", c.arg, "/bbs"});
    EXPECT_EQ(p.code, 2) << c.arg;
    EXPECT_EQ(p.out, "") << c.arg;
    // Takes the first line with its newline. Without a newline find gives npos, npos + 1 wraps to
    // 0 and the empty string fails the comparison.
    EXPECT_EQ(p.err.substr(0, p.err.find('\n') + 1), c.line);
    EXPECT_NE(p.err.find("Usage: ballotry"), std::string::npos) << c.arg;
  }
  // The name is the door's.
  DoorNames tictac{"tictac"};
  Parsed p = parse({"--node=37"}, nullptr, tictac);
  EXPECT_EQ(p.code, 2);
  EXPECT_EQ(p.err.substr(0, p.err.find('\n') + 1), "tictac: bad node number '--node=37'\n");
}

// Options the kit does not know are the door's: they come back first, in
// their order, with the kit's own taken; the first other argument still
// ends the options.
TEST(CommandLine_DoorOptions, PassThroughFirstInTheirOrder) {
  // In the first case --easy and --level=2 are the door's, so they move to the front and
  // --line=fd:3 and --telnet follow; /bbs is at index 5, and --late stays behind it because the
  // options have ended there.
  struct Case {
    std::vector<std::string> args;
    // The index in argv of the first argument that is no option, and how many options were left to
    // the door. With nothing after the options the index is one past the last argument, as in the
    // second case: three options, index 4.
    int first, door;
    std::vector<std::string> after;
  } const cases[] = {
      {{"--easy", "--line=fd:3", "--level=2", "--telnet", "/bbs", "--late"},
       5, 2, {"--easy", "--level=2", "--line=fd:3", "--telnet", "/bbs", "--late"}},
      {{"--line", "--bogus", "--sysopx=1"}, 4, 3, {"--line", "--bogus", "--sysopx=1"}},
      {{"--node=2", "--own", "--", "--not-an-option"}, 4, 1,
       {"--own", "--node=2", "--", "--not-an-option"}},
      {{"/bbs", "--own"}, 1, 0, {"/bbs", "--own"}},
  };
  for (const auto& c : cases) {
    // Packs both numbers into one, as a check gives back a single int: 2 door options and index 5
    // make 205. This stays unambiguous while indexes are below 100.
    Parsed p = parse(c.args, [](const Asked& o) { return 100 * o.door_options + o.first_arg; });
    EXPECT_EQ(p.code, 100 * c.door + c.first) << c.args[0];
    EXPECT_EQ(p.argv, c.after) << c.args[0];
    EXPECT_EQ(p.err, "") << c.args[0];
  }
  // The kit's own among them still reach it.
  EXPECT_EQ(parse({"--easy", "--line=fd:3", "--level=2", "--telnet"}, [](const Asked& o) {
              return o.line_given && o.line_in == 3 && o.telnet ? 0 : 1;
            }).code,
            0);
}

// A door refuses an option of its own as the kit refuses a bad one.
TEST(CommandLine_DoorOptions, ARefusedOptionEndsAsTheKitsDo) {
  testing_support::TempDir dir;
  odp::fake::World world;
  // No command line is parsed here; a door calls the refusal itself, after naming itself.
  testing_support::DoorRun run = testing_support::run_session(dir.path(), world, [&] {
    testing_support::capture_stream(stderr, "err.txt");
    odt::copy_text(od_program_name, sizeof od_program_name, "tictac");
    od_refuse_option("unknown option", "--hard");
  });
  // Had the refusal returned, the body would have run to its end and the code would be 200.
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(dir.read("err.txt"), std::string("tictac: unknown option '--hard'\n"
                                             "Usage: tictac [options] [drop-file-directory]\n\n"
                                             "Options (before the directory):\n") +
                                     kKitOptions + kHelpAndVersion);
}

// Without a check parse gives 100 + the index of the directory, so an empty command line gives
// 101, one past the program's name. A --help after the directory must give 102; taken as an option
// it would end the process with 0.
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

// The checks capture nothing, since parse takes a plain function pointer; each gives 0 when the
// fields it looks at are as expected and 1 otherwise, so a failure does not tell which field was
// wrong.
TEST(CommandLine_Parse, OptionsReachTheLineConsoleAndNode) {
  using Line = Asked::line_kind;
  using Console = Asked::console_kind;
  using Set = Asked::charset_kind;
  // line_given is what tells a line that was asked for from the default, as the line kind reads
  // stdio here without any option.
  EXPECT_EQ(parse({}, [](const Asked& o) {
              return !o.line_given && o.line == Line::stdio && !o.telnet &&
                             o.console == Console::automatic && o.charset == Set::cp437 &&
                             o.node == 0 && o.sysop == nullptr
                         ? 0
                         : 1;
            }).code,
            0);
  // A single descriptor serves both directions; the next case gives two, the one to read from
  // first.
  EXPECT_EQ(parse({"--line=fd:5"}, [](const Asked& o) {
              return o.line_given && o.line == Line::fds && o.line_in == 5 && o.line_out == 5
                         ? 0
                         : 1;
            }).code,
            0);
  EXPECT_EQ(parse({"--line=fd:3,4", "--telnet", "--charset=utf8"}, [](const Asked& o) {
              return o.line_in == 3 && o.line_out == 4 && o.telnet && o.charset == Set::utf8 ? 0
                                                                                             : 1;
            }).code,
            0);
  EXPECT_EQ(parse({"--line=/dev/ttyS1", "--console=/dev/pts/7"}, [](const Asked& o) {
              return o.line == Line::device && std::string(o.line_path) == "/dev/ttyS1" &&
                             o.console == Console::device &&
                             std::string(o.console_path) == "/dev/pts/7"
                         ? 0
                         : 1;
            }).code,
            0);
  // The kit keeps its own part: the node and the sysop's name.
  EXPECT_EQ(parse({"--sysop=Sam O'Hara"}, [](const Asked& o) {
              return std::string(o.sysop) == "Sam O'Hara" &&
                             std::string(odk::session().asked.sysop_name_given) == "Sam O'Hara"
                         ? 0
                         : 1;
            }).code,
            0);
  EXPECT_EQ(parse({"--log=node1.log"}, [](const Asked& o) {
              // The name is kept as typed, and the Linux options made from the request must carry
              // the same one.
              return std::string(o.log_path) == "node1.log" &&
                             std::string(odp::linux_options_for(o).log_path) == "node1.log"
                         ? 0
                         : 1;
            }).code,
            0);
  EXPECT_EQ(parse({"--console=none", "--node=4"}, [](const Asked& o) {
              // The node has to arrive twice: in the request and in od_control, where the door
              // reads it.
              return o.console == Console::none && o.node == 4 && od_control.od_rbbs_node == 4
                         ? 0
                         : 1;
            }).code,
            0);
  // A door server's and a board's options; the kit keeps the board's name,
  // the minutes and the node past 9.
  EXPECT_EQ(parse({"--rlogin", "--allow=10.0.0.0/8,::1", "--rlogin-secret=/etc/s", "--minutes=45",
                   "--board=Night Owl", "--node=11"},
                  [](const Asked& o) {
                    // The board's name and the minutes are looked up in the session's own part,
                    // beside the request; the allow list is still the one string that was typed.
                    const auto& a = odk::session().asked;
                    return o.rlogin && std::string(o.allow) == "10.0.0.0/8,::1" &&
                                   std::string(o.rlogin_secret) == "/etc/s" && o.minutes == 45 &&
                                   std::string(a.board_name_given) == "Night Owl" &&
                                   a.line_minutes == 45 && od_control.od_rbbs_node == 11
                               ? 0
                               : 1;
                  })
                .code,
            0);
  // The host is expected without the brackets of an IPv6 address, which are there to keep its
  // colons apart from the one before the port: [::1]:23 gives ::1 and 23.
  struct Tcp {
    const char* arg;
    const char* host;
    int port;
  } const tcp[] = {{"--line=tcp:127.0.0.1:8999", "127.0.0.1", 8999},
                   {"--line=tcp:[::1]:23", "::1", 23},
                   {"--line=tcp:board.example:65535", "board.example", 65535}};
  for (const Tcp& t : tcp) {
    // A check cannot capture t, but it may read a static without capturing it. It has to be set
    // before each parse, because the check runs inside that call.
    static const Tcp* now;
    now = &t;
    EXPECT_EQ(parse({t.arg}, [](const Asked& o) {
                return o.tcp && o.line_given && std::string(o.tcp_host) == now->host &&
                               o.tcp_port == now->port
                           ? 0
                           : 1;
              }).code,
              0)
        << t.arg;
  }
}

// What the command line asked becomes the Linux platform's line and console
// once the program installs it.
// The first is installed as the first kit call does it, by the default
// platform of the library.
TEST(CommandLine_Linux, TheRequestsBecomeTheLinesOptions) {
  EXPECT_EQ(parse_installing({"--line=fd:3,4", "--telnet", "--console=tty"},
                             [](const Asked& asked) {
                               // The 2 sets this failure apart from a wrong option: parsing alone
                               // must leave the platform uninstalled, so that the install below is
                               // the first.
                               if (odp::platform.clock != nullptr) return 2;
                               odp::install_default_platform(asked);
                               // Read from the platform's global options rather than from the
                               // request, so this shows what the install really used.
                               const odp::LinuxOptions& o = odp::linux_options;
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
  // Takes the two steps by hand, turning the request into options and then installing them, where
  // the case above leaves both to the default platform.
  EXPECT_EQ(parse_installing({"--line=/dev/ttyS1", "--console=/dev/pts/7"},
                             [](const Asked& asked) {
                               odp::LinuxOptions o = odp::linux_options_for(asked);
                               odp::install_linux_platform(o);
                               // The cast gives null for a line of another class, so a device path
                               // that ended up on an ordinary descriptor line fails here.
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

// With auto the installed line is the probe, and the real line sits inside it. The charset already
// reads utf8 then, so charset_auto is what tells auto from an explicit --charset=utf8.
TEST(CommandLine_Charset, AutoPutsTheProbeInFrontOfTheLineAndAnExplicitCharsetWins) {
  EXPECT_EQ(parse_installing({"--telnet", "--charset=auto"},
                             [](const Asked& asked) {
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
  // The explicit charset comes after auto on the same command line and must undo it: the flag is
  // off again and no probe stands in front of the line.
  for (const char* given : {"--charset=utf8", "--charset=cp437"}) {
    EXPECT_EQ(parse_installing({"--charset=auto", given},
                               [](const Asked& asked) {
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
