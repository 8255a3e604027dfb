// The door kit's public interface: the control record shared by a door
// program and the kit, the kit's operations, and the key and colour codes.
//
// A door program includes this header and nothing else of the kit.
#pragma once

#include <cstdint>

// Widths of the record's numbers, as drop files and the sysop's keys use them.
using od_int = std::int16_t;    // int: 16-bit signed
using od_uint = std::uint16_t;  // unsigned int: 16-bit unsigned
using od_long = std::int32_t;   // long: 32-bit signed
using od_hook = void (*)();     // a routine without arguments or result

constexpr int TRUE = 1;
constexpr int FALSE = 0;

// Values of od_control.od_info_type: which drop file the session came from.
enum : char {
  OD_INFO_DORINFO = 0,
  OD_INFO_EXITINFO = 1,
  OD_INFO_RA_EXITINFO = 2,
  OD_INFO_CHAINTXT = 3,
  OD_INFO_SFDOORS = 4,
  OD_INFO_CALLINFO = 5,
  OD_INFO_DOORSYS = 6,
  OD_INFO_DOORSYS_SHORT = 7,
  // DOOR32.SYS: the kind of line and its descriptor, the rate, the caller's
  // name, alias, security, minutes and terminal. Tried after CALLINFO.BBS;
  // read only, never written back (EXITINFO.BBS on top still is).
  OD_INFO_DOOR32 = 8,
  OD_INFO_NONE = static_cast<char>(255),
};

// Bits of od_control.od_disable.
constexpr unsigned char DIS_INFOFILE = 1;     // read no drop file
constexpr unsigned char DIS_CARRIERDETECT = 2;  // do not watch the carrier
constexpr unsigned char DIS_TIMEOUT = 4;      // no time-limit warning or end

// The door control record. One instance, od_control, all zero at process start.
struct od_control_t {
  char info_path[60];
  char port;
  od_uint baud;
  char system_name[40];
  char sysop_name[40];
  od_long system_calls;
  char system_last_caller[36];
  char timelog_start_date[9];
  od_int timelog_busyperhour[24];
  od_int timelog_busyperday[7];
  char user_name[36];
  char user_location[26];
  char user_password[16];
  char user_dataphone[13];
  char user_homephone[13];
  char user_lasttime[6];
  char user_lastdate[9];
  char user_attribute;
  char user_flags[4];
  od_uint user_credit;
  od_uint user_pending;
  od_uint user_messages;
  od_uint user_lastread;
  od_uint user_security;
  od_uint user_numcalls;
  od_uint user_uploads;
  od_uint user_downloads;
  od_uint user_upk;
  od_uint user_downk;
  od_uint user_todayk;
  od_uint user_time_used;
  od_uint user_screen_length;
  char user_last_pwdchange;
  char user_attrib2;
  char event_status;
  char event_starttime[6];
  char event_errorlevel;
  char event_days;
  char event_force;
  char event_last_run[9];
  char caller_netmailentered;
  char caller_echomailentered;
  char caller_logintime[6];
  char caller_logindate[9];
  od_int caller_timelimit;
  od_long caller_loginsec;
  od_long caller_credit;
  od_int caller_userrecord;
  od_int caller_readthru;
  od_int caller_numpages;
  od_int caller_downlimit;
  char caller_timeofcreation[6];
  char caller_logonpassword[16];
  char caller_wantchat;
  char caller_ansi;
  od_int ra_deducted_time;
  char ra_menustack[50][9];
  char ra_menustackpointer;
  char ra_userhandle[36];
  char ra_comment[81];
  char ra_firstcall[9];
  char ra_combinedrecord[25];
  char ra_birthday[9];
  char ra_subdate[9];
  char ra_screenwidth;
  char ra_error_free;
  char ra_sysop_next;
  char ra_emsi_session;
  char ra_emsi_crtdef[41];
  char ra_emsi_protocols[41];
  char ra_emsi_capabilities[41];
  char ra_emsi_requests[41];
  char ra_emsi_software[41];
  char ra_hold_attr1;
  char ra_hold_attr2;
  char ra_hold_len;
  char od_status_on;
  char od_okaytopage;
  od_int od_pagestartmin;
  od_int od_pageendmin;
  od_hook od_before_exit;
  od_hook od_cbefore_chat;
  od_hook od_cafter_chat;
  od_hook od_cbefore_shell;
  od_hook od_cafter_shell;
  char od_extended_info;
  char od_ra_info;
  od_int od_inactivity;
  char od_clear_on_exit;
  char od_user_keyboard_on;
  char od_chat_color1;
  char od_chat_color2;
  char od_list_title_col;
  char od_list_name_col;
  char od_list_size_col;
  char od_list_comment_col;
  char od_list_offline_col;
  char od_num_keys;
  od_int od_hot_key[16];
  od_int od_last_hot;
  const char* od_before_shell;
  const char* od_after_shell;
  const char* od_help_text;
  const char* od_before_chat;
  const char* od_after_chat;
  char od_avatar;
  char od_info_type;
  char od_page_len;
  unsigned char od_disable;
  char od_rbbs_node;
  od_int caller_usernum;
  char caller_callsign[12];
  char caller_sex;
  od_uint key_hangup;
  od_uint key_drop2bbs;
  od_uint key_dosshell;
  od_uint key_chat;
  od_uint key_sysopnext;
  od_uint key_lockout;
  od_uint key_help;
  od_uint key_nohelp;
  od_uint key_keyboardoff;
  od_uint key_moretime;
  od_uint key_lesstime;
};

extern od_control_t od_control;

// Name of the door program; the kit stores it and reads it nowhere.
extern char od_program_name[40];
// A second place for the drop-file directory (see od_init).
extern char default_path[60];

// Session.
void od_init();
[[noreturn]] void od_exit(int exit_code, char hang_up);
void od_kernal();
// Waits about milliseconds (in whole clock ticks) while the kernel keeps
// serving the session, which may end meanwhile. Before the session is open
// it only waits. 0 runs one kernel pass.
void od_sleep(od_long milliseconds);

// Output to the caller and the local screen.
void od_disp(const char* buffer, od_int length, char local_echo);
void od_disp_str(const char* text);
void od_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void od_clr_scr();
void od_set_attrib(int attribute);

// Input from the key buffer.
od_int od_get_key(int wait);
void od_clear_keybuffer();
void od_input_str(char* buffer, od_int max_length, unsigned char min_char,
                  unsigned char max_char);

// Display files.
od_int od_send_file(const char* name);

// Names the drop-file directory. info_path keeps its first 59 characters
// (the field's size is part of the record); the kit looks for the drop files
// in the whole directory, up to 239 characters, and refuses a longer one at
// start-up rather than use a cut one.
void od_set_info_path(const char* dir);

// What the kit's options on a command line asked for. The kit takes the node
// and the sysop's name itself; where the caller's line and the sysop's
// console are, and what the caller's terminal speaks, are for the platform
// the program installs.
struct od_cmd_line {
  static constexpr int path_cap = 256;
  enum class line_kind : char { stdio, fds, device };
  enum class console_kind : char { automatic, none, tty, device };
  enum class charset_kind : char { cp437, utf8, automatic };

  int first_arg = 0;  // the first argument that is not an option (argc when none)
  bool line_given = false;
  line_kind line = line_kind::stdio;
  int line_in = 0, line_out = 1;   // fd:N or fd:N,M
  char line_path[path_cap] = {};   // a serial device
  bool telnet = false;
  console_kind console = console_kind::automatic;
  char console_path[path_cap] = {};
  charset_kind charset = charset_kind::cp437;
  int node = 0;                 // 1 to 9; 0 when not given
  const char* sysop = nullptr;  // the argument's own text; null when not given
  char log_path[path_cap] = {};  // --log=FILE: the sysop's log; empty when not given
};

// Takes the kit's own options ("--line=...", "--console=...", "--help", ...)
// from the front of a command line, before the session opens, and says what
// they asked for. Ends the process for --help and --version (0) and for a
// bad option (2); a bad command line changes nothing.
od_cmd_line od_parse_cmd_line(int argc, char* argv[]);


// Local key codes of the sysop's keyboard: scan code high, character low.
constexpr od_uint KEY_ALT_C = 0x2E00;
constexpr od_uint KEY_ALT_D = 0x2000;
constexpr od_uint KEY_ALT_H = 0x2300;
constexpr od_uint KEY_ALT_J = 0x2400;
constexpr od_uint KEY_ALT_K = 0x2500;
constexpr od_uint KEY_ALT_L = 0x2600;
constexpr od_uint KEY_ALT_N = 0x3100;
constexpr od_uint KEY_F1 = 0x3B00;
constexpr od_uint KEY_F9 = 0x4300;
constexpr od_uint KEY_UP = 0x4800;
constexpr od_uint KEY_DOWN = 0x5000;

// Colour attribute bytes: foreground | background << 4 | bright | blink.
enum : unsigned char {
  OD_BLACK = 0,
  OD_BLUE = 1,
  OD_GREEN = 2,
  OD_CYAN = 3,
  OD_RED = 4,
  OD_MAGENTA = 5,
  OD_BROWN = 6,
  OD_GREY = 7,
  OD_BRIGHT = 0x08,
  OD_BLINK = 0x80,
};
constexpr unsigned char od_colour(unsigned char fg, unsigned char bg) {
  return static_cast<unsigned char>((fg & 0x0F) | ((bg & 0x07) << 4));
}
