// The door's command line: the kit's own options, taken from the front of
// the arguments before the session opens; the door's own are left to it.
#include "doorkit/cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "doorkit/kit.h"
#include "doorkit/od.h"
#include "doorkit/platform/platform.h"
#include "doorkit/usage_text.h"
#include "doorkit/text/copy.h"
#include "doorkit/text/number.h"

namespace {

constexpr const char* kDefaultUsage = "[options] [drop-file-directory]";

// The usage under the door's name: its usage line, the kit's options, the
// door's own.
void print_usage(std::FILE* out) {
  std::fprintf(out, "Usage: %s %s\n\nOptions (before the directory):\n%s%s%s", odp::door_name(),
               od_program_usage != nullptr ? od_program_usage : kDefaultUsage, odk::kKitOptions,
               od_program_help != nullptr ? od_program_help : "", odk::kHelpAndVersion);
}

[[noreturn]] void end(int code) {
  std::fflush(nullptr);
  if (odp::platform.end_process != nullptr) odp::platform.end_process(code);
  std::exit(code);
}

[[noreturn]] void refuse(const char* what, const char* arg) {
  std::fprintf(stderr, "%s: %s '%s'\n", odp::door_name(), what, arg);
  print_usage(stderr);
  end(2);
}

// The last part of a program's path: how the door is called when it has not
// named itself.
const char* base_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != 0; ++p)
    if (*p == '/' && p[1] != 0) base = p + 1;
  return base;
}

// The value of "--name=value" when arg is that option, else null.
const char* value_of(const char* arg, const char* name) {
  std::size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return nullptr;
  return arg + n + 1;
}

// A whole decimal number from 0 to max, with neither blank nor sign before
// it; -1 when text is not one.
int number(const char* text, const char** end_at, int max) {
  if (*text < '0' || *text > '9') return -1;
  const odt::Number n = odt::read_number(text, odt::Sign::refused);
  if (n.value > max) return -1;
  *end_at = n.end;
  return static_cast<int>(n.value);
}

bool copy_path(const char* value, char* out) {
  std::size_t n = std::strlen(value);
  if (value[0] != '/' || n >= odk::CmdLine::path_cap) return false;
  std::memcpy(out, value, n + 1);
  return true;
}

// tcp:HOST:PORT, the host a name or an address, an IPv6 one in brackets.
bool parse_tcp(const char* value, odk::CmdLine& o) {
  const char* host = value;
  const char* colon = nullptr;
  std::size_t host_len = 0;
  if (*host == '[') {
    const char* close = std::strchr(host, ']');
    if (close == nullptr || close[1] != ':') return false;
    ++host;
    host_len = static_cast<std::size_t>(close - host);
    colon = close + 1;
  } else {
    colon = std::strrchr(host, ':');
    if (colon == nullptr) return false;
    host_len = static_cast<std::size_t>(colon - host);
  }
  if (host_len == 0 || host_len >= odk::CmdLine::path_cap) return false;
  const char* e = colon + 1;
  int port = number(colon + 1, &e, 65535);
  if (port < 1 || *e != 0) return false;
  std::memcpy(o.tcp_host, host, host_len);
  o.tcp_host[host_len] = 0;
  o.tcp_port = port;
  o.tcp = true;
  return true;
}

bool parse_line(const char* value, odk::CmdLine& o) {
  using Kind = odk::CmdLine::line_kind;
  o.tcp = false;
  if (std::strncmp(value, "tcp:", 4) == 0) {
    o.line = Kind::stdio;
    return parse_tcp(value + 4, o);
  }
  if (std::strcmp(value, "stdio") == 0) {
    o.line = Kind::stdio;
    return true;
  }
  if (std::strncmp(value, "fd:", 3) == 0) {
    const char* p = value + 3;
    int in = number(p, &p, 65535);
    if (in < 0) return false;
    int out = in;
    if (*p == ',') {
      out = number(p + 1, &p, 65535);
      if (out < 0) return false;
    }
    if (*p != 0) return false;
    o.line = Kind::fds, o.line_in = in, o.line_out = out;
    return true;
  }
  if (!copy_path(value, o.line_path)) return false;
  o.line = Kind::device;
  return true;
}

bool parse_console(const char* value, odk::CmdLine& o) {
  using Kind = odk::CmdLine::console_kind;
  if (std::strcmp(value, "none") == 0) o.console = Kind::none;
  else if (std::strcmp(value, "tty") == 0) o.console = Kind::tty;
  else if (copy_path(value, o.console_path)) o.console = Kind::device;
  else return false;
  return true;
}

bool parse_charset(const char* value, odk::CmdLine& o) {
  using Kind = odk::CmdLine::charset_kind;
  if (std::strcmp(value, "cp437") == 0) o.charset = Kind::cp437;
  else if (std::strcmp(value, "utf8") == 0) o.charset = Kind::utf8;
  else if (std::strcmp(value, "auto") == 0) o.charset = Kind::automatic;
  else return false;
  return true;
}

// Moves argv[at], an option of the door's own, to just after the door's
// options before it (argv[1] to argv[door]); the kit's between move up one.
void put_with_door_options(char* argv[], int at, int door) {
  char* own = argv[at];
  for (int j = at; j > 1 + door; --j) argv[j] = argv[j - 1];
  argv[1 + door] = own;
}

}  // namespace

void od_refuse_option(const char* what, const char* arg) { refuse(what, arg); }

od_cmd_line od_parse_cmd_line(int argc, char* argv[]) {
  if (od_program_name[0] == 0 && argc > 0 && argv[0] != nullptr)
    odt::copy_text(od_program_name, sizeof od_program_name, base_name(argv[0]));
  // Everything is read first and the kit's own part applied only when all
  // of it is good, so a bad command line changes nothing.
  odk::CmdLine o;
  int i = 1;
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    bool help = std::strcmp(arg, "-h") == 0, version = std::strcmp(arg, "-V") == 0;
    if (!help && !version && std::strncmp(arg, "--", 2) != 0) break;
    if (arg[0] == '-' && arg[1] == '-' && arg[2] == 0) {  // "--" ends the options
      ++i;
      break;
    }
    const char* v = nullptr;
    if (help || std::strcmp(arg, "--help") == 0) {
      print_usage(stdout);
      end(0);
    } else if (version || std::strcmp(arg, "--version") == 0) {
      if (od_program_version != nullptr)
        std::printf("%s %s\n", odp::door_name(), od_program_version);
      else
        std::printf("%s\n", odp::door_name());
      end(0);
    } else if (std::strcmp(arg, "--telnet") == 0) {
      o.telnet = true;
    } else if ((v = value_of(arg, "--line")) != nullptr) {
      if (!parse_line(v, o)) refuse("bad line", arg);
      o.line_given = true;
    } else if ((v = value_of(arg, "--console")) != nullptr) {
      if (!parse_console(v, o)) refuse("bad console", arg);
    } else if ((v = value_of(arg, "--charset")) != nullptr) {
      if (!parse_charset(v, o)) refuse("bad charset", arg);
    } else if ((v = value_of(arg, "--node")) != nullptr) {
      const char* e = v;
      o.node = number(v, &e, 36);
      if (o.node < 1 || *e != 0) refuse("bad node number", arg);
    } else if ((v = value_of(arg, "--sysop")) != nullptr) {
      // A name cut to fit could be a caller's; an empty one would be
      // anyone's.
      if (v[0] == 0 || std::strlen(v) >= sizeof od_control.sysop_name)
        refuse("bad sysop name", arg);
      o.sysop = v;
    } else if ((v = value_of(arg, "--log")) != nullptr) {
      if (v[0] == 0 || std::strlen(v) >= sizeof o.log_path) refuse("bad log file", arg);
      std::memcpy(o.log_path, v, std::strlen(v) + 1);
    } else if (std::strcmp(arg, "--rlogin") == 0) {
      o.rlogin = true;
    } else if ((v = value_of(arg, "--allow")) != nullptr) {
      // The addresses themselves are the platform's to read.
      if (v[0] == 0) refuse("bad allow list", arg);
      o.allow = v;
    } else if ((v = value_of(arg, "--rlogin-secret")) != nullptr) {
      if (v[0] == 0) refuse("bad secret file", arg);
      o.rlogin_secret = v;
    } else if ((v = value_of(arg, "--minutes")) != nullptr) {
      const char* e = v;
      o.minutes = number(v, &e, 1440);
      if (o.minutes < 1 || *e != 0) refuse("bad minutes", arg);
    } else if ((v = value_of(arg, "--board")) != nullptr) {
      if (v[0] == 0 || std::strlen(v) >= sizeof od_control.system_name)
        refuse("bad board name", arg);
      o.board = v;
    } else {
      // The door's own: they come first, in their order.
      put_with_door_options(argv, i, o.door_options++);
    }
  }
  // The handshake is the line's own protocol; telnet's would read it as keys.
  if (o.rlogin && o.telnet) refuse("does not go with --rlogin", "--telnet");
  o.first_arg = i;
  if (o.node != 0) od_control.od_rbbs_node = static_cast<char>(o.node);
  if (o.sysop != nullptr)
    odt::copy_text(odk::session().asked.sysop_name_given,
                   sizeof odk::session().asked.sysop_name_given, o.sysop);
  if (o.board != nullptr)
    odt::copy_text(odk::session().asked.board_name_given,
                   sizeof odk::session().asked.board_name_given, o.board);
  if (o.minutes != 0) odk::session().asked.line_minutes = o.minutes;
  odk::session().asked.cmd_line = o;
  return od_cmd_line{o.first_arg, o.door_options};
}
