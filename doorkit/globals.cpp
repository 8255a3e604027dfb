// The control record and the session globals, all zero at process start.
#include "doorkit/kit.h"

od_control_t od_control;
char od_program_name[40];
char default_path[60];

namespace odk {

char inited;
char ipath[80];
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

unsigned char cur_attrib = 255;

}  // namespace odk
