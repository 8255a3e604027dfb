/* The door kit's public interface: the control record shared by a door
 * program and the kit, the kit's operations, and the key and colour codes.
 *
 * A door program includes this header and nothing else of the kit, and links
 * the kit's one library (-ldoorkit; pkg-config doorkit; CMake's
 * find_package(doorkit), target doorkit::doorkit). It compiles as C (C11 and
 * later) and as C++ (C++17 and later); every name has C linkage.
 *
 * A door names itself (od_program_name, and od_program_version if it likes),
 * may hand its command line to od_parse_cmd_line and name the drop-file
 * directory with od_set_info_path, and then makes its first kit call: that
 * opens the session on the caller's line as the command line asked (every
 * operation that sends, reads, waits or sets a colour does).
 *
 * The kit is for one thread: a door calls it from one thread only, and the
 * kit starts none of its own.
 */
#ifndef DOORKIT_OD_H
#define DOORKIT_OD_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#endif

#if defined(__cplusplus)
#define OD_NORETURN [[noreturn]]
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 202311L
#define OD_NORETURN [[noreturn]]
#else
#define OD_NORETURN _Noreturn
#endif

#if defined(__GNUC__) || defined(__clang__)
#define OD_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define OD_PRINTF(fmt, args)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Widths of the record's numbers, as drop files and the sysop's keys use them. */
typedef int16_t od_int;    /* int: 16-bit signed */
typedef uint16_t od_uint;  /* unsigned int: 16-bit unsigned */
typedef int32_t od_long;   /* long: 32-bit signed */
typedef void (*od_hook)(void); /* a routine without arguments or result */

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Values of od_control.od_info_type: which drop file the session came from. */
#define OD_INFO_DORINFO 0
#define OD_INFO_EXITINFO 1
#define OD_INFO_RA_EXITINFO 2
#define OD_INFO_CHAINTXT 3
#define OD_INFO_SFDOORS 4
#define OD_INFO_CALLINFO 5
#define OD_INFO_DOORSYS 6
#define OD_INFO_DOORSYS_SHORT 7
/* DOOR32.SYS: the kind of line and its descriptor, the rate, the caller's
 * name, alias, security, minutes and terminal. Tried after CALLINFO.BBS;
 * read only, never written back (EXITINFO.BBS on top still is). */
#define OD_INFO_DOOR32 8
/* No drop file read (DIS_INFOFILE); the field's char holds it as 255 does. */
#define OD_INFO_NONE ((char)255)

/* Bits of od_control.od_disable. */
#define DIS_INFOFILE ((unsigned char)1)      /* read no drop file */
#define DIS_CARRIERDETECT ((unsigned char)2) /* do not watch the carrier */
#define DIS_TIMEOUT ((unsigned char)4)       /* no time-limit warning or end */

/* The door control record. One instance, od_control, all zero at process start. */
typedef struct od_control_t {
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
} od_control_t;

extern od_control_t od_control;

/* The door's name: how it calls itself on its command line (the usage line,
 * --version) and in the sysop's log, where each line starts "<name>: ".
 * Set before od_parse_cmd_line; when it is empty there, od_parse_cmd_line
 * names the door after the last part of argv[0]. */
extern char od_program_name[40];
/* The door's version, shown by --version after the name; null shows the
 * name alone. */
extern const char* od_program_version;
/* What follows the name on the usage line of --help; null gives
 * "[options] [drop-file-directory]". */
extern const char* od_program_usage;
/* The door's own options as --help lists them, one or more whole lines
 * after the kit's; null lists none. */
extern const char* od_program_help;
/* A second place for the drop-file directory (see od_init). */
extern char default_path[60];

/* Session. */
void od_init(void);
OD_NORETURN void od_exit(int exit_code, char hang_up);
void od_kernal(void);
/* Waits about milliseconds (in whole clock ticks) while the kernel keeps
 * serving the session, which may end meanwhile; the first call opens the
 * session, as any waiting one does. 0 runs one kernel pass. */
void od_sleep(od_long milliseconds);

/* Output to the caller and the local screen. */
void od_disp(const char* buffer, od_int length, char local_echo);
void od_disp_str(const char* text);
void od_printf(const char* format, ...) OD_PRINTF(1, 2);
void od_clr_scr(void);
void od_set_attrib(int attribute);

/* Input from the key buffer. */
od_int od_get_key(int wait);
void od_clear_keybuffer(void);
void od_input_str(char* buffer, od_int max_length, unsigned char min_char,
                  unsigned char max_char);

/* Display files. */
od_int od_send_file(const char* name);

/* The sysop's log and files shared by every node of the door. */

/* Writes one line to the sysop's log, where the kit's own lines go: the
 * file named with --log, else standard error when it is not the caller's
 * line, else the system log. The line starts "<door name>: " as the kit's
 * do; every control byte of the text shows as '?'. Before the session opens
 * it goes to standard error. */
void od_log(const char* format, ...) OD_PRINTF(1, 2);

/* A file that every node of the door shares (a poll file, a wall of lines),
 * named by path, a name found in its directory in any case. Read whole under
 * a shared lock and changed whole under an exclusive one, taken on the lock
 * file beside it (the name with the extension LCK, or lck for a lower-case
 * one); while waiting for a lock the kit goes on serving the session (the
 * caller hanging up, the time limit, the sysop's keys), which may end
 * inside the call, and no node waits behind more than the nodes that came
 * before it. A change waits about four and a half seconds for the lock, a
 * read about one; a node that holds it longer is stopped or stuck. Neither
 * opens the session; before it opens they only wait.
 *
 * Both return 0 or the system's error number (EAGAIN: the lock stayed held;
 * EFBIG: the file holds more than capacity bytes), and write the file, the
 * step and the reason to the sysop's log; the same fault again (a file that
 * stays unreadable, a lock that stays held) is written once, until a call
 * succeeds. A file is used only when it is a regular file, never through a
 * link. */

/* Reads the whole file into data, which holds capacity bytes; *length takes
 * its length. ENOENT, without a line in the log, when there is no such file.
 * Where the lock cannot be had the file is read all the same: it is only
 * ever replaced whole, so it is never seen half written. */
int od_read_shared(const char* path, void* data, size_t capacity, size_t* length);

/* Reads the file, as od_read_shared does but under the exclusive lock, and
 * hands its bytes to change (data holds capacity bytes, *length of them the
 * file's, 0 when there is no file yet; zeros follow them). change may change
 * them and *length, up to capacity, and returns 0 to have them written, or
 * anything else to leave the file as it is: od_update_shared then returns
 * that value and writes nothing to the log. change is called only once the
 * new file can be made, and must not call the kit. The new bytes are written
 * beside the file (the extension TMP), brought to the disk, given the old
 * file's owner and mode, and renamed over it: a crash at any moment leaves
 * the old file or the new one. Returns once the rename is on the disk too;
 * capacity is at most 1 MiB. */
int od_update_shared(const char* path, size_t capacity,
                     int (*change)(void* data, size_t* length, void* context), void* context);

/* Names the drop-file directory. info_path keeps its first 59 characters
 * (the field's size is part of the record); the kit looks for the drop files
 * in the whole directory, up to 239 characters, and refuses a longer one at
 * start-up rather than use a cut one. */
void od_set_info_path(const char* dir);

/* Where the door's part of a command line is, once the kit has taken its
 * own. The kit keeps what its options asked for (the caller's line, the
 * sysop's console, the character set, the node, the sysop's name) and opens
 * the session by them. */
struct od_cmd_line {
  /* The first argument that is not an option (argc when none): the
   * drop-file directory, by the kit's convention. */
  int first_arg;
  /* How many options are the door's own: od_parse_cmd_line puts them first,
   * at argv[1] to argv[door_options], in the order given. */
  int door_options;
};

/* Takes the kit's own options ("--line=...", "--console=...", "--help", ...)
 * from the front of a command line, before the session opens. Options begin
 * with "--" (or are -h or -V) and come before the first other argument; "--"
 * ends them. An option the kit does not know is left to the door. Ends the
 * process for --help and --version (0) and for a bad value of one of the
 * kit's options (2); a bad command line changes nothing. */
struct od_cmd_line od_parse_cmd_line(int argc, char* argv[]);

/* Ends the process as for a bad option of the kit's: one line
 * "<name>: <what> '<arg>'" and the usage on standard error, exit code 2.
 * For a door's own option it does not take. */
OD_NORETURN void od_refuse_option(const char* what, const char* arg);

/* The kit's version. The major number is the ABI's, the shared library's
 * soname (libdoorkit.so.1): the record's size and layout, every field's
 * place in it, and the size of every object and the arguments of every
 * function declared here stay the same as long as it does. The minor
 * number grows when operations are added. od_kit_version() gives the
 * library's own, "MAJOR.MINOR", which may be newer than the header the
 * door was built with. */
#define OD_KIT_VERSION_MAJOR 1
#define OD_KIT_VERSION_MINOR 32
const char* od_kit_version(void);

/* A line input that starts from the text in buffer (size bytes, the text
 * up to its zero or size - 1 characters), shown to both sides. Backspace
 * and DEL erase, characters from min_char to max_char are taken while
 * the text is shorter than size - 1. Enter ends it: buffer holds the text
 * and the result is its length. Escape alone ends it with -1 and buffer
 * as it was. */
od_int od_edit_line(char* buffer, od_int size, unsigned char min_char,
                    unsigned char max_char);
/* Waits until the caller presses one of keys (letters in either case) and
 * returns it as keys writes it; 0 at once when keys is empty. */
char od_pick_key(const char* keys);
/* The kit's "Press any key to continue..." prompt, erased after the key. */
void od_pause(void);
/* Moves the cursor to row and column, from 1 (at most 255), on an ANSI or
 * AVATAR caller's screen and the sysop's; nothing for a plain-ASCII
 * caller. */
void od_move_to(int row, int column);
/* The exit code od_exit was given, for od_before_exit to tell why the
 * session ends (1 carrier lost, 2 sysop hang-up, 3 time used up, 4
 * inactivity, ...); -1 while the session is not ending. */
od_int od_ending_code(void);

/* Local key codes of the sysop's keyboard: scan code high, character low. */
#define KEY_ALT_C ((od_uint)0x2E00)
#define KEY_ALT_D ((od_uint)0x2000)
#define KEY_ALT_H ((od_uint)0x2300)
#define KEY_ALT_J ((od_uint)0x2400)
#define KEY_ALT_K ((od_uint)0x2500)
#define KEY_ALT_L ((od_uint)0x2600)
#define KEY_ALT_N ((od_uint)0x3100)
#define KEY_F1 ((od_uint)0x3B00)
#define KEY_F9 ((od_uint)0x4300)
#define KEY_UP ((od_uint)0x4800)
#define KEY_DOWN ((od_uint)0x5000)

/* Colour attribute bytes: foreground | background << 4 | bright | blink. */
enum {
  OD_BLACK = 0,
  OD_BLUE = 1,
  OD_GREEN = 2,
  OD_CYAN = 3,
  OD_RED = 4,
  OD_MAGENTA = 5,
  OD_BROWN = 6,
  OD_GREY = 7,
  OD_BRIGHT = 0x08,
  OD_BLINK = 0x80
};

#ifdef __cplusplus
}  /* extern "C" */

constexpr unsigned char od_colour(unsigned char fg, unsigned char bg) {
  return static_cast<unsigned char>((fg & 0x0F) | ((bg & 0x07) << 4));
}
#else
static inline unsigned char od_colour(unsigned char fg, unsigned char bg) {
  return (unsigned char)((fg & 0x0F) | ((bg & 0x07) << 4));
}
#endif

#endif /* DOORKIT_OD_H */
