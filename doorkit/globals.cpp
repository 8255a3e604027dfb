// The control record and the session globals, all zero at process start.
#include <cstring>

#include "doorkit/kit.h"

// Starting at zero matters here: od_exit calls od_before_exit only when it is not null, and
// neither startup_values_one nor startup_values_two sets it.
od_control_t od_control;
char od_program_name[40];
// Room for 59 characters and the zero; od_init fills it only while it is empty and the chosen
// directory fits.
char default_path[60];

namespace odk {

char inited;
char ipath[kDirCap];
char info_dir[kDirCap];
bool info_dir_too_long;
char sysop_name_given[40];
char storestr[15][81];
std::uint8_t exitinfo[476];
std::uint8_t ext_exitinfo[1017];
od_int is_sysop;
od_int is_cosys;
odp::LineEnd drop_line_end = odp::LineEnd::crlf;

od_long last_activity;
od_long last_minute;
od_long last_statup;

char kernal_active;
char warned;
char last_status;
char in_chat;
char help_line;
char sysop_key;
char line_open;
char ansi_detected;

// Starts at 255 rather than zero; reset_globals repeats the value, so change both together.
unsigned char cur_attrib = 255;

// Puts every variable defined above back to its starting value; a new one needs its own line here,
// or its old value outlives the reset.
void reset_globals() {
  od_control = od_control_t{};
  std::memset(od_program_name, 0, sizeof od_program_name);
  std::memset(default_path, 0, sizeof default_path);
  inited = 0;
  std::memset(ipath, 0, sizeof ipath);
  std::memset(info_dir, 0, sizeof info_dir);
  info_dir_too_long = false;
  std::memset(sysop_name_given, 0, sizeof sysop_name_given);
  std::memset(storestr, 0, sizeof storestr);
  std::memset(exitinfo, 0, sizeof exitinfo);
  std::memset(ext_exitinfo, 0, sizeof ext_exitinfo);
  is_sysop = is_cosys = 0;
  drop_line_end = odp::LineEnd::crlf;
  last_activity = last_minute = last_statup = 0;
  kernal_active = warned = last_status = in_chat = help_line = sysop_key = 0;
  line_open = 0;
  ansi_detected = 0;
  cur_attrib = 255;
}

}  // namespace odk
