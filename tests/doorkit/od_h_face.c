/* A door's use of the kit's public header, compiled as C (C11 and later) and
 * as C++ (C++17 and later) with every warning an error: each name of the
 * face is reached as a door reaches it, and nothing else of the kit is
 * visible. Compiled only, never run. */
#include <doorkit/od.h>

#ifdef DOORKIT_OD_H_TWICE
#include <doorkit/od.h>
#endif

static void on_exit_hook(void) { od_disp_str("bye\n\r"); }

static char the_name[] = "face";

int face_door(int argc, char* argv[]);

int face_door(int argc, char* argv[]) {
  struct od_cmd_line asked;
  od_control_t* c = &od_control;
  char line[21];
  od_int key;
  od_uint keys[] = {KEY_ALT_C, KEY_ALT_D, KEY_ALT_H, KEY_ALT_J, KEY_ALT_K, KEY_ALT_L,
                    KEY_ALT_N, KEY_F1,    KEY_F9,    KEY_UP,    KEY_DOWN};
  int colours[] = {OD_BLACK, OD_BLUE,    OD_GREEN,  OD_CYAN, OD_RED,
                   OD_MAGENTA, OD_BROWN, OD_GREY, OD_BRIGHT, OD_BLINK};
  od_long ms = 250;

  od_program_name[0] = the_name[0];
  od_program_version = "0.1";
  od_program_usage = "[options] [drop-file-directory]";
  od_program_help = "  --own               the door's own option\n";
  default_path[0] = 0;
  asked = od_parse_cmd_line(argc, argv);
  if (asked.door_options > 0) od_refuse_option("unknown option", argv[1]);
  if (asked.first_arg < argc) od_set_info_path(argv[asked.first_arg]);
  c->od_disable = (unsigned char)(DIS_CARRIERDETECT | DIS_TIMEOUT);
  if (c->od_disable & DIS_INFOFILE) return 1;
  c->od_rbbs_node = 2;

  od_init();
  c->od_before_exit = on_exit_hook;
  c->od_hot_key[0] = (od_int)keys[0];
  c->od_num_keys = 1;
  od_kernal();
  od_sleep(ms);
  od_clr_scr();
  od_set_attrib(od_colour(OD_CYAN | OD_BRIGHT, OD_BLUE));
  od_set_attrib(colours[7]);
  od_disp("abc", 3, TRUE);
  od_printf("%s has %d minutes\n\r", c->user_name, c->caller_timelimit);
  od_input_str(line, (od_int)(sizeof line - 1), ' ', '~');
  od_clear_keybuffer();
  key = od_get_key(FALSE);
  if (od_send_file("face") == 0 && key == 0) return 2;
  switch (c->od_info_type) {
    case OD_INFO_DORINFO:
    case OD_INFO_EXITINFO:
    case OD_INFO_RA_EXITINFO:
    case OD_INFO_CHAINTXT:
    case OD_INFO_SFDOORS:
    case OD_INFO_CALLINFO:
    case OD_INFO_DOORSYS:
    case OD_INFO_DOORSYS_SHORT:
    case OD_INFO_DOOR32:
    case OD_INFO_NONE:
      break;
    default:
      return 3;
  }
  od_exit(10, FALSE);
}
