/* hello: a small door on the door kit. It greets the caller in colour, asks
 * for a line of text, shows the display file "hello" (hello.ANS, hello.AVT
 * or hello.ASC, whichever the caller's terminal takes best), asks whether to
 * go back, and hands the caller back to the board with exit code 10.
 *
 *   hello [kit options] [--shout] [drop-file-directory]
 *
 * Build it against the installed kit:
 *   cc -o hello hello.c $(pkg-config --cflags --libs doorkit)
 * (doorkit-static for the static library), or with CMake (CMakeLists.txt
 * beside it: find_package(doorkit)).
 */
#include <doorkit/od.h>
#include <string.h>

/* Exit code for the board: the caller chose to go back. */
#define HELLO_DONE 10

static void shout(char* text) {
  for (; *text != 0; ++text)
    if (*text >= 'a' && *text <= 'z') *text = (char)(*text - 'a' + 'A');
}

int main(int argc, char* argv[]) {
  struct od_cmd_line asked;
  char answer[41];
  int loud = 0;
  int i;

  /* The door's name and its own option, for --help, --version and the log. */
  strcpy(od_program_name, "hello");
  od_program_version = "1.0";
  od_program_help = "  --shout             answers the caller in capitals\n";

  /* The kit takes its own options (the caller's line, the console, ...);
   * the door's come first in argv. */
  asked = od_parse_cmd_line(argc, argv);
  for (i = 1; i <= asked.door_options; ++i) {
    if (strcmp(argv[i], "--shout") == 0) loud = 1;
    else od_refuse_option("unknown option", argv[i]);
  }
  if (asked.first_arg < argc) od_set_info_path(argv[asked.first_arg]);

  /* The first kit call opens the session: the drop file is read, the
   * caller's line opened. */
  od_clr_scr();
  od_set_attrib(od_colour(OD_BROWN | OD_BRIGHT, OD_BLUE));
  od_printf("Hello, %s, and welcome to %s!", od_control.user_name, od_control.system_name);
  od_set_attrib(OD_GREY);
  od_disp_str("\n\r\n\rWhat brings you here today? ");
  od_input_str(answer, (od_int)(sizeof answer - 1), ' ', '~');
  if (loud) shout(answer);
  od_set_attrib(od_colour(OD_GREEN | OD_BRIGHT, OD_BLACK));
  od_printf("You said: %s\n\r\n\r", answer);
  od_set_attrib(OD_GREY);

  if (!od_send_file("hello")) od_disp_str("(This board has no hello screen.)\n\r");
  od_printf("You have %d minutes left. Back to the board? [Y/n] ", od_control.caller_timelimit);
  /* Y or N in either case, or Enter, which says yes as the capital Y
   * promises; any other key is passed over. */
  while (od_pick_key("YN\r") == 'N') {
    od_disp_str("n\n\rStill here, then. Back to the board? [Y/n] ");
  }
  od_disp_str("Y\n\r");
  od_exit(HELLO_DONE, FALSE);
}
