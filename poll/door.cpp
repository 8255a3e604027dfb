// The booth's start-up and its command loop.
#include "doorkit/od.h"
#include "doorkit/text/copy.h"
#include "poll/author.h"
#include "poll/booth.h"
#include "poll/menu.h"
#include "poll/record.h"
#include "poll/results.h"
#include "poll/results_export.h"
#include "poll/screens.h"
#include "poll/session.h"
#include "poll/sysop.h"
#include "poll/vote.h"

namespace ballotry {

namespace {

// True when the name holds more than blanks. A caller without a name is no
// one's, so it is never the sysop's either, however empty that one is.
bool has_name(const char* name, std::size_t size) {
  for (std::size_t i = 0; i < size && name[i] != 0; ++i)
    if (name[i] != ' ') return true;
  return false;
}

[[noreturn]] void command_loop() {
  // A booth that cannot save says so once, above the first menu.
  bool cannot_save = !booth_can_save();
  for (bool first = true;; first = false) {
    // The first menu shows the file as the session's start read it a
    // moment ago; each later one, as the file is then.
    if (!first) reload_record();
    main_menu(user_stats(), cannot_save);
    cannot_save = false;
    od_int key = od_get_key(TRUE);
    if (key == '?') helpme();
    switch (key) {
      case 'V':
      case 'v':
        vote_command();
        break;
      case 'R':
      case 'r':
        results_command();
        break;
      case 'A':
      case 'a':
        add_command();
        break;
      case 'D':
      case 'd':
        delete_command();
        break;
      case 'I':
      case 'i':
        author_info();
        break;
      case 'K':
      case 'k':
        kill_command();
        break;
      case 'E':
      case 'e':
        sysop_edit_command();
        break;
      case 'Q':
      case 'q':
        closing_line();
        od_exit(10, FALSE);
      default:
        break;
    }
  }
}

// The booth's own option, listed by --help after the kit's.
constexpr const char* kBoothOptions =
    "  --results[=text|ans|json|html] [--charset=utf8] [--callers]\n"
    "                      writes the polls of BALLOTRY.DAT in this directory to\n"
    "                      standard output and ends: no session, no drop file\n";

int booth_main(int argc, char** argv, bool booth_fresh) {
  if (!booth_fresh) fresh_booth();
  odt::copy_text(od_program_name, sizeof od_program_name, "ballotry");
  od_program_version = "1.31";
  od_program_help = kBoothOptions;
  // The results for a bulletin or a web page: no session, no drop file.
  if (results_wanted(argc, argv)) return results_main(argc, argv);
  const od_cmd_line asked = od_parse_cmd_line(argc, argv);
  // A session takes no option of the booth's own.
  if (asked.door_options > 0) od_refuse_option("unknown option", argv[1]);
  const int first = asked.first_arg;

  if (first < argc) od_set_info_path(argv[first]);

  // The opening screen, which opens the session; the key that ends it is
  // waited for only when there was a screen to look at.
  if (od_send_file("ballotry")) (void)od_get_key(TRUE);

  // No kit call lies between installing the hook and loading the record, so
  // the hook never writes a record that has not been read.
  od_control.od_before_exit = save_file;
  load_file(od_control.user_name);
  if (enter_caller(od_control.user_name) < 0 && !last_change_unsaved()) od_exit(12, FALSE);
  booth.sysop = has_name(od_control.user_name, sizeof od_control.user_name) &&
                same_name(od_control.user_name, sizeof od_control.user_name, od_control.sysop_name,
                          sizeof od_control.sysop_name);

  command_loop();
}

}  // namespace

}  // namespace ballotry

int ballotry_main(int argc, char** argv) { return ballotry::booth_main(argc, argv, false); }

int ballotry_main_at_process_start(int argc, char** argv) {
  return ballotry::booth_main(argc, argv, true);
}
