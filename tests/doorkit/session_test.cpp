// Opening and closing the session: drop-file search, fatal errors, the
// screen split, the line's services, and write-back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;

namespace {

// Runs the shortest session a test can have, an od_init followed at once by od_exit, in a
// directory whose drop file the caller has already written. The defaults end it with code 10 and
// leave the line up.
DoorRun open_and_end(const TempDir& dir, odp::fake::World& w, int code = 10,
                     char hang_up = FALSE) {
  return run_session(dir.path(), w, [&] {
    od_init();
    od_exit(code, hang_up);
  });
}

}  // namespace

// od_init itself has to end the run here: the body makes no od_exit call, so kStartupFailed can
// only come from the failed start. The text is compared whole, down to its two closing newlines.
TEST(Session_FatalErrors, PrintTheirLineAndEndAsAFailedStart) {
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    // Whether the fake line has a driver. It is false just in the 2400 baud case, because a caller
    // at rate 0 opens without a driver, as LocalSessionNeverTouchesTheLine shows.
    bool driver;
    const char* text;
  };
  const Case cases[] = {
      {"no drop file", nullptr, "", true,
       "Critical Error [DoorKit]: Door caller information file missing.\n\n"},
      {"short DORINFO1.DEF", "DORINFO1.DEF", "BBS\r\nSam\r\nSysop\r\n", true,
       "Critical Error [DoorKit]: Invalid door caller information file\n\n"},
      {"no line driver", "DORINFO1.DEF", dorinfo("Ann", "Lee", 2400), false,
       "Critical Error [DoorKit]: Fossil driver not installed.\n\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // A null file leaves the directory empty, which is what the missing drop file case needs.
    if (c.file != nullptr) dir.write(c.file, c.bytes);
    odp::fake::World w;
    w.line.driver_present = c.driver;
    // The message goes to standard output; capture it through a file.
    DoorRun r = run_session(dir.path(), w, [&] {
      testing_support::capture_stream(stdout, "stdout.txt");
      // std::_Exit cannot be caught, so a failed start that ran the exit hook would stop the test
      // program itself instead of passing unnoticed.
      od_control.od_before_exit = [] { std::_Exit(77); };  // never reached
      od_init();
    });
    EXPECT_EQ(r.exit_code, odk::kStartupFailed) << c.name;
    EXPECT_EQ(dir.read("stdout.txt"), c.text) << c.name;
  }
}

TEST(Session_DropFileSearch, NodeNumberPicksTheDorinfoFile) {
  struct Case {
    int node;
    const char* present;
    const char* read;  // whose caller name arrives
  };
  // Node 9 has a file of its own. Node 0, meaning none given, and node 37, past the last letter z
  // for node 36, both fall back to DORINFO1.DEF.
  const Case cases[] = {
      {0, "DORINFO1.DEF", "One Caller"},
      {37, "DORINFO1.DEF", "One Caller"},
      {9, "DORINFO9.DEF", "Nine Caller"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("ONE", "caller", 0));
    dir.write("DORINFO9.DEF", dorinfo("nine", "CALLER", 0));
    odp::fake::World w;
    DoorRun r = run_session(dir.path(), w, [&] {
      od_control.od_rbbs_node = static_cast<char>(c.node);
      od_init();
      // The two callers differ in their first letter, so that letter tells which file was read.
      // For node 9, 'N' of "Nine Caller" gives 10, while 'O' from DORINFO1.DEF would give 11.
      od_exit(od_control.user_name[0] == c.read[0] ? 10 : 11, FALSE);
    });
    EXPECT_EQ(r.exit_code, 10) << c.node;
  }
}

// Boards past node 9 write DORINFO0.DEF for node 10, then DORINFOa.DEF on;
// without a node, the one DORINFOx.DEF of a directory is the caller's.
TEST(Session_DropFileSearch, NodesPastNineAndTheLoneDorinfoFile) {
  struct Case {
    const char* what;
    int node;  // 0: not given
    std::vector<const char*> present;
    const char* read;  // the file whose caller arrives; null: none is read
  };
  // Letters start at node 11: 11 is a, 12 is b and 36 is z, in either case. A node past 9 whose
  // file is absent fails the start, and so does node 1 beside a lone DORINFO2.DEF: the lone file
  // counts only when no node is given.
  const Case cases[] = {
      {"node 10", 10, {"DORINFO0.DEF", "DORINFO1.DEF"}, "DORINFO0.DEF"},
      {"node 11", 11, {"dorinfoa.def", "DORINFO1.DEF"}, "dorinfoa.def"},
      {"node 12, upper case", 12, {"DORINFOB.DEF", "DORINFOA.DEF"}, "DORINFOB.DEF"},
      {"node 36", 36, {"DORINFOz.DEF"}, "DORINFOz.DEF"},
      {"node 11 missing", 11, {"DORINFOb.DEF"}, nullptr},
      {"no node, one DORINFO2.DEF", 0, {"DORINFO2.DEF"}, "DORINFO2.DEF"},
      {"no node, one DORINFOa.DEF", 0, {"DORINFOa.DEF"}, "DORINFOa.DEF"},
      {"no node, DORINFO1.DEF among others", 0, {"DORINFO1.DEF", "DORINFO2.DEF"}, "DORINFO1.DEF"},
      {"no node, two others", 0, {"DORINFO2.DEF", "DORINFO3.DEF"}, nullptr},
      {"node 1 given, one DORINFO2.DEF", 1, {"DORINFO2.DEF"}, nullptr},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Each file's caller is named after it.
    for (const char* f : c.present) dir.write(f, dorinfo(std::string(f).substr(0, 8), "caller", 0));
    odp::fake::World w;
    static std::string expected;
    // The first eight characters of the file name serve as the caller's first name, so
    // DORINFO0.DEF gives "DORINFO0". When no file should be read this stays empty and is not
    // compared, since od_init ends the run first.
    expected = c.read != nullptr ? std::string(c.read).substr(0, 8) : "";
    DoorRun r = run_session(dir.path(), w, [&] {
      testing_support::capture_stream(stdout, "stdout.txt");
      // Standard error has to be captured before od_init, which is the call that reports the
      // ambiguous directory.
      testing_support::capture_stream(stderr, "stderr.txt");
      od_control.od_rbbs_node = static_cast<char>(c.node);
      od_init();
      // The session changes the case of the caller's name as it reads it, so the expected name
      // goes through the same conversion, in place, before the two are compared.
      odk::toname(expected.data());
      od_exit(std::string(od_control.user_name) == expected + " Caller" ? 10 : 11, FALSE);
    });
    EXPECT_EQ(r.exit_code, c.read != nullptr ? 10 : odk::kStartupFailed) << c.what;
    // Only this case checks the log: it must give the number of candidates, 2, and the directory
    // searched, "." when no info path was set.
    if (std::string(c.what) == "no node, two others") {
      EXPECT_NE(dir.read("stderr.txt").find("2 DORINFOx.DEF files and no DORINFO1.DEF in ."),
                std::string::npos)
          << dir.read("stderr.txt");
    }
  }
}

// The file lies in lower case in a subdirectory, so the start succeeds only if the search both
// ignores case and follows info_path.
TEST(Session_DropFileSearch, FindsNamesWhateverTheirCaseAndTakesTheDirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "node1");
  std::ofstream(dir.path() / "node1" / "dorinfo1.def") << dorinfo("ann", "lee", 0);
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    std::snprintf(od_control.info_path, sizeof od_control.info_path, "node1/");
    od_init();
    // The directory was given with its slash, and joining a name to it must not add a second one:
    // "node1/" and "x" make "node1/x". The default path keeps the slash as well.
    bool ok = std::string(od_control.user_name) == "Ann Lee" &&
              std::string(odk::makepath(odk::session().start.ipath, "x")) == "node1/x" &&
              std::string(default_path) == "node1/";
    od_exit(ok ? 10 : 11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
}

// Odd input on purpose: COM2 becomes port 1, counted from zero, "14400 BAUD,N,8,1" gives its
// leading number, a security of -5 is raised to 0, and "45x" still counts as 45 minutes.
TEST(Session_Dorinfo, ReadsEveryLineWithItsConversion) {
  TempDir dir;
  dir.write("DORINFO1.DEF",
            "THE SPOT BBS\r\nsamuel\r\nSYSOP\r\nCOM2\r\n14400 BAUD,N,8,1\r\n0\r\nJOHN\r\n"
            "o'BRIEN-SMITH\r\nnew york, ny\r\n\r\n-5\r\n45x\r\n");
  odp::fake::World w;
  std::string fields;
  DoorRun r = run_session(dir.path(), w, [&] {
    od_init();
    const auto& c = od_control;
    // Joining the fields into one string lets a single comparison show each wrong field at once.
    // It is built before od_exit, while the session is still open.
    fields = std::string(c.system_name) + "|" + c.sysop_name + "|" + std::to_string(c.port) + "|" +
             std::to_string(c.baud) + "|" + c.user_name + "|" + c.user_location + "|" +
             std::to_string(c.caller_ansi) + "|" + std::to_string(c.user_security) + "|" +
             std::to_string(c.caller_timelimit) + "|" + std::to_string(c.od_info_type);
    od_exit(10, FALSE);
  });
  EXPECT_EQ(fields,
               "The Spot Bbs|Samuel Sysop|1|14400|John O'brien-smith|New York, Ny|1|0|45|0");
  // 14400 is not a rate the line can be set to: initialised, not set.
  EXPECT_EQ(r.services, "init:1 deinit ");
}

// Both first names have 25 letters. The sysop's is cut to 19 and the caller's to 17, so that a
// space and the last name still follow. COM0 becomes port -1, and rate 0 makes the session local.
TEST(Session_Dorinfo, LongNamesKeepTheirFieldLimits) {
  TempDir dir;
  dir.write("DORINFO1.DEF", "BBS\r\nAbcdefghijklmnopqrstuvwxy\r\nLast\r\nCOM0\r\n0\r\n0\r\n"
                            "Abcdefghijklmnopqrstuvwxy\r\nLee\r\nX\r\n1\r\n10\r\n30\r\n");
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    bool ok = std::string(od_control.sysop_name) == "Abcdefghijklmnopqrs Last" &&
              std::string(od_control.user_name) == "Abcdefghijklmnopq Lee" &&
              od_control.port == -1 && od_control.baud == 0;
    od_exit(ok ? 10 : 11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
}

TEST(Session_Line, RemoteSessionSetsTheRateAndReleasesTheLine) {
  struct Case {
    int code;
    char hang_up;
    const char* services;
  };
  // The order of the services matters: DTR is lowered before the line is released, and only when
  // the door asked to hang up.
  const Case cases[] = {
      {10, FALSE, "init:0 rate:A3 deinit "},
      {2, TRUE, "init:0 rate:A3 dtr-low deinit "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
    odp::fake::World w;
    DoorRun r = open_and_end(dir, w, c.code, c.hang_up);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.services, c.services);
  }
}

TEST(Session_Line, LocalSessionNeverTouchesTheLine) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0));
  odp::fake::World w;
  // With a remote caller a missing driver is fatal. A local session must open without one, and a
  // request to hang up must still reach no line service.
  w.line.driver_present = false;
  DoorRun r = open_and_end(dir, w, 2, TRUE);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.services, "");
  EXPECT_EQ(r.caller, "");
}

TEST(Session_Screen, SplitsTheWindowAndRestoresItOnExit) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0));
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    auto ti = odp::screen.gettextinfo();
    // The door's window is rows 1 to 23 of the 25-row screen, leaving the last two outside it.
    // od_exit does not return, so a wrong split ends the run here with 11.
    if (ti.wintop != 1 || ti.winbottom != 23 || ti.winright != 80) od_exit(11, FALSE);
    od_disp_str("hello");
    // Without this the exit could clear the screen, and the check for "hello" on row 1 would have
    // nothing to find.
    od_control.od_clear_on_exit = 0;
    od_exit(10, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.row(1).substr(0, 5), "hello");
  // The screen is looked at after the session has ended: the window must reach row 25 again and
  // the attribute must be back at 7.
  auto ti = r.screen.gettextinfo();
  EXPECT_EQ(ti.winbottom, 25);
  EXPECT_EQ(ti.attribute, 7);
}

TEST(Session_Shutdown, ExitHookRunsFirstAndOnce) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  odp::fake::World w;
  static int hook_runs;  // the hook is a plain function: no captures
  // A static keeps its value when the test is repeated in one process, so it is set back before
  // each run.
  hook_runs = 0;
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    od_control.od_before_exit = [] {
      ++hook_runs;
      od_disp_str("bye");  // output from the hook runs no second shutdown
    };
    // With the carrier gone, the hook's own output meets a reason to end the session while it is
    // already ending. The code must stay 10 and the hook count 1.
    odp::fake::current_world()->line.carrier = false;
    od_exit(10, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(hook_runs, 1);
}

TEST(Session_DisabledDropFile, ReadsNothingAndWritesNothing) {
  TempDir dir;
  // The directory holds no drop file, so od_init gets through only because DIS_INFOFILE keeps it
  // from looking for one.
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    od_control.od_disable = DIS_INFOFILE;
    od_init();
    od_exit(od_control.od_info_type == OD_INFO_NONE ? 10 : 11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.services, "");
}

TEST(Session_DropFileSearch, WholeDirectoryIsUsedWhileInfoPathHoldsItsStart) {
  struct Case {
    const char* what;
    const char* then_info_path;  // written after od_set_info_path; null: left
    char read;                   // first letter of the caller read
  };
  const Case cases[] = {
      {"whole directory", nullptr, 'T'},
      {"the program named another since", "short", 'S'},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // ".../node1" is the long directory cut to 59 characters.
    std::string base = std::string(53, 'n');
    std::filesystem::create_directories(dir.path() / base / "node10");
    // Both directories exist, so a session that used the cut path would open without an error but
    // read "One". Only the caller's name shows the mistake.
    std::filesystem::create_directories(dir.path() / base / "node1");
    std::filesystem::create_directories(dir.path() / "short");
    std::ofstream(dir.path() / base / "node10" / "DORINFO1.DEF") << dorinfo("Ten", "X", 0);
    std::ofstream(dir.path() / base / "node1" / "DORINFO1.DEF") << dorinfo("One", "X", 0);
    std::ofstream(dir.path() / "short" / "DORINFO1.DEF") << dorinfo("Short", "X", 0);
    odp::fake::World w;
    DoorRun r = run_session(dir.path(), w, [&] {
      od_set_info_path((base + "/node10").c_str());
      // 53 letters and "/node10" make 60 characters, and info_path keeps 59 of them, ending in
      // "/node1". Code 12 marks a cut at any other place, which would make the rest of the case
      // meaningless.
      if (std::string(od_control.info_path) != base + "/node1") od_exit(12, FALSE);
      // A door may still write info_path directly after od_set_info_path. The field no longer
      // matches the start of the remembered directory then, and the newer value must win.
      if (c.then_info_path != nullptr)
        std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", c.then_info_path);
      od_init();
      od_exit(od_control.user_name[0] == c.read ? 10 : 11, FALSE);
    });
    EXPECT_EQ(r.exit_code, 10) << c.what;
  }
}

// Sessions follow one another in one process (the tests', a fuzzer's): each
// od_init begins from a fresh session but for what the door asked for before
// it, and od_exit leaves nothing of its session for the next.
TEST(Session_Fresh, OpeningForgetsTheLastSessionAndKeepsWhatTheDoorAsked) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "node");
  dir.write("node/DORINFO1.DEF", dorinfo("Ann", "Lee", 0));
  odp::fake::World w;
  // Starts as true so that a run ending before the buffer is looked at fails the test.
  bool keys_left = true;
  std::string ipath, sysop;
  DoorRun r = run_session(dir.path(), w, [&] {
    // What a session before this one left behind.
    odk::add_to_buffer('x');
    odk::session().kernel.warned = 1;
    odk::session().colour.cur_attrib = 0x1E;
    // From here to od_parse_cmd_line the door states its wishes, and these must outlive the fresh
    // start that wipes the leftovers set above.
    od_set_info_path("node");
    od_control.od_disable = DIS_CARRIERDETECT;
    // The arguments are writable arrays because argv takes char pointers, and the list ends in a
    // null that the count of 2 leaves out.
    char sysop_arg[] = "--sysop=Pat Doe";
    char name[] = "ballotry";
    char* argv[] = {name, sysop_arg, nullptr};
    (void)od_parse_cmd_line(2, argv);
    od_init();
    // The results are copied before od_exit, which clears the session in its turn.
    keys_left = !odk::key_buffer_empty();
    ipath = odk::session().start.ipath;
    sysop = od_control.sysop_name;
    EXPECT_EQ(odk::session().kernel.warned, 0);
    od_exit(10, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_FALSE(keys_left);
  EXPECT_EQ(ipath, "node");
  EXPECT_EQ(sysop, "Pat Doe");
}

// A leftover in a single piece, wherever the piece lies in the session, is
// enough for od_init to begin afresh: a session found unchanged is kept as
// it is, and nothing short of every byte says unchanged.
TEST(Session_Fresh, OpeningForgetsALeftoverInAnyOnePiece) {
  // Each case pairs a function that dirties one piece with one that tells whether the dirt is
  // still there. The places run from the start of the session to its end, so a comparison that
  // stops early misses one of them.
  struct Case {
    const char* piece;
    void (*leave)(odk::Session&);
    bool (*left)(const odk::Session&);
  };
  const Case cases[] = {
      {"the first after what was asked", [](odk::Session& s) { s.start.made_path[0] = 'x'; },
       [](const odk::Session& s) { return s.start.made_path[0] != 0; }},
      {"deep in the shell's screen copy",
       [](odk::Session& s) { s.shell.screen[1000].ch = 'x'; },
       [](const odk::Session& s) { return s.shell.screen[1000].ch != ' '; }},
      {"deep in a display file's block", [](odk::Session& s) { s.display.block[40000] = 1; },
       [](const odk::Session& s) { return s.display.block[40000] != 0; }},
      {"the last", [](odk::Session& s) { s.caller_input.last_byte = 99; },
       [](const odk::Session& s) { return s.caller_input.last_byte != 0; }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0));
    odp::fake::World w;
    bool left = true;
    DoorRun r = run_session(dir.path(), w, [&] {
      c.leave(odk::session());
      od_init();
      left = c.left(odk::session());
      od_exit(10, FALSE);
    });
    EXPECT_EQ(r.exit_code, 10) << c.piece;
    EXPECT_FALSE(left) << c.piece;
  }
}

TEST(Session_Fresh, EndingLeavesNothingForTheNextSession) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  odp::fake::World w;
  // Copied out as the process end passes.
  odk::Startup start;
  // Neither value a session gives this field in these tests, so the check for 0 fails if the copy
  // below is never made.
  start.inited = 2;
  odk::KeyBuffer keys;
  odk::Kernel kernel;
  DoorRun r = run_session(dir.path(), w, [&] {
    od_init();
    // A key left unread makes the buffer differ from an empty one, so equal head and tail
    // afterwards show that od_exit emptied it.
    odk::add_to_buffer('k');
    // od_exit ends the fake process by throwing ProcessEnd. Catching it here shows the session
    // just after the shutdown and before run_session returns.
    try {
      od_exit(7, FALSE);
    } catch (const odp::fake::ProcessEnd&) {
      start = odk::session().start;
      keys = odk::session().keys;
      kernel = odk::session().kernel;
      // The exception has to travel on, because run_session learns the exit code 7 from it.
      throw;
    }
  });
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(start.inited, 0);
  EXPECT_EQ(start.line_open, 0);
  EXPECT_STREQ(start.ipath, "");
  EXPECT_EQ(keys.head, keys.tail);
  EXPECT_EQ(kernel.active, 0);
}

// Whatever the door's first kit call is, the session opens before it does
// its work: the caller gets the session's opening colour, then exactly what
// the call sends, and a text formatted by the first call is not lost.
TEST(Session_FirstCall, EveryCallThatSendsReadsWaitsOrSetsAColourOpensTheSessionFirst) {
  struct Case {
    const char* what;
    void (*first)();
    const char* sent;  // after the opening colour
  };
  const Case cases[] = {
      {"od_printf", [] { od_printf("%s has %d minutes", "Ann", 45); }, "Ann has 45 minutes"},
      {"od_set_attrib then output",
       [] {
         // The opening colour is already in force, so just the change is sent: 1 for bright, 33
         // for the foreground and 44 for the blue background, with no reset before them.
         od_set_attrib(od_colour(OD_BROWN | OD_BRIGHT, OD_BLUE));
         od_disp_str("x");
       },
       "\x1b[1;33;44mx"},
      {"od_disp_str", [] { od_disp_str("hello"); }, "hello"},
      {"od_sleep", [] { od_sleep(10); }, ""},
      {"od_move_to", [] { od_move_to(5, 10); }, "\x1b[5;10H"},
      {"od_get_key", [] { (void)od_get_key(FALSE); }, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true, 45));
    odp::fake::World w;
    int opened = 0;
    DoorRun r = run_session(dir.path(), w, [&] {
      // A sleep's wait is not the caller's hang-up.
      od_control.od_disable = DIS_CARRIERDETECT;
      c.first();
      // Has to be read before od_exit, which sets inited back to 0.
      opened = odk::session().start.inited;
      od_exit(10, FALSE);
    });
    EXPECT_EQ(opened, 1) << c.what;
    // The opening colour must come first and once. For od_sleep and od_get_key it is all the
    // caller receives.
    EXPECT_EQ(testing_support::visible(r.caller),
              testing_support::visible(std::string("\x1b[0;37;40m") + c.sent))
        << c.what;
  }
}

// The exit hook asks od_ending_code why the session ends: each of the
// kernel's causes, and the door's own code.
TEST(Session_Shutdown, TheExitHookIsToldTheCodeTheSessionEndsWith) {
  struct Case {
    const char* what;
    void (*script)(odp::fake::World&);
    int minutes;
    bool carrier_watched;
    int code;
  };
  // Time used up and inactivity have the same empty script and differ only in the minutes given: 1
  // runs out before the inactivity limit is reached, 60 does not.
  const Case cases[] = {
      {"carrier lost", [](odp::fake::World& w) { w.hangup(5); }, 60, true, 1},
      {"sysop hangs up", [](odp::fake::World& w) { w.local(KEY_ALT_H, 5); }, 60, false, 2},
      {"time used up", [](odp::fake::World&) {}, 1, false, 3},
      {"inactivity", [](odp::fake::World&) {}, 60, false, 4},
      {"sysop drops to the board", [](odp::fake::World& w) { w.local(KEY_ALT_D, 5); }, 60,
       false, 5},
      {"the door's own", [](odp::fake::World& w) { w.caller("q", 5); }, 60, false, 10},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true, c.minutes));
    odp::fake::World w;
    c.script(w);
    static int told;  // the hook is a plain function: no captures
    // -2 is not a code the test expects from od_ending_code, which gives -1 while no end is under
    // way, so a hook that never ran is told apart from one that was told -1.
    told = -2;
    int before = -2;
    DoorRun r = run_session(dir.path(), w, [&] {
      // With the carrier watched, losing it would end the session with code 1 before the cause
      // under test could act.
      if (!c.carrier_watched) od_control.od_disable = DIS_CARRIERDETECT;
      od_init();
      od_control.od_before_exit = [] { told = od_ending_code(); };
      before = od_ending_code();
      // The kernel's causes end the session inside od_get_key, which then does not return. Only
      // the last case, where the caller types q, leaves the loop and reaches the door's own
      // od_exit.
      while (od_get_key(TRUE) != 'q') {
      }
      od_exit(10, FALSE);
    });
    EXPECT_EQ(before, -1) << c.what;
    EXPECT_EQ(r.exit_code, c.code) << c.what;
    EXPECT_EQ(told, c.code) << c.what;
  }
}
