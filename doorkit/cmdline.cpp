// The door's command line: the kit's own options, taken from the front of
// the arguments before the session opens.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "doorkit/dropfiles/fields.h"
#include "doorkit/kit.h"
#include "doorkit/od.h"
#include "doorkit/platform/platform.h"
#include "doorkit/text/number.h"

namespace {

constexpr const char* kVersion = "ballotry 1.31";

constexpr const char* kUsage =
    "Usage: ballotry [options] [drop-file-directory]\n"
    "\n"
    "Options (before the directory):\n"
    "  --line=stdio        the caller is on standard input and output (default)\n"
    "  --line=fd:N         the caller is on inherited descriptor N (socket, terminal)\n"
    "  --line=fd:N,M       the caller is read from descriptor N, written to M (pipes)\n"
    "  --line=/dev/PATH    the caller is on a serial port with a modem\n"
    "  --telnet            the line speaks the telnet protocol\n"
    "  --console=none|tty|/dev/PATH\n"
    "                      where the sysop's screen and keys are (default: this\n"
    "                      terminal in a local session, none in a remote one)\n"
    "  --charset=cp437|utf8|auto\n"
    "                      what the caller's terminal shows (default cp437); auto\n"
    "                      asks the terminal at start-up\n"
    "  --node=N            node number 1 to 9: reads DORINFON.DEF\n"
    "  --sysop=NAME        the sysop's name, spelt as the caller's name reads; in\n"
    "                      place of the drop file's (DOOR.SYS and most name none)\n"
    "  --log=FILE          the sysop's log goes to FILE (appended), not to standard\n"
    "                      error or the system log\n"
    "  --results[=text|ans|json] [--charset=utf8]\n"
    "                      writes the polls of BALLOTRY.DAT in this directory to\n"
    "                      standard output and ends: no session, no drop file\n"
    "  -h, --help          shows this text\n"
    "  -V, --version       shows the program's version\n";

[[noreturn]] void end(int code) {
  std::fflush(nullptr);
  if (odp::platform.end_process != nullptr) odp::platform.end_process(code);
  std::exit(code);
}

[[noreturn]] void refuse(const char* what, const char* arg) {
  std::fprintf(stderr, "ballotry: %s '%s'\n%s", what, arg, kUsage);
  end(2);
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
  if (value[0] != '/' || n >= od_cmd_line::path_cap) return false;
  std::memcpy(out, value, n + 1);
  return true;
}

bool parse_line(const char* value, od_cmd_line& o) {
  using Kind = od_cmd_line::line_kind;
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

bool parse_console(const char* value, od_cmd_line& o) {
  using Kind = od_cmd_line::console_kind;
  if (std::strcmp(value, "none") == 0) o.console = Kind::none;
  else if (std::strcmp(value, "tty") == 0) o.console = Kind::tty;
  else if (copy_path(value, o.console_path)) o.console = Kind::device;
  else return false;
  return true;
}

bool parse_charset(const char* value, od_cmd_line& o) {
  using Kind = od_cmd_line::charset_kind;
  if (std::strcmp(value, "cp437") == 0) o.charset = Kind::cp437;
  else if (std::strcmp(value, "utf8") == 0) o.charset = Kind::utf8;
  else if (std::strcmp(value, "auto") == 0) o.charset = Kind::automatic;
  else return false;
  return true;
}

}  // namespace

od_cmd_line od_parse_cmd_line(int argc, char* argv[]) {
  // Everything is read first and the kit's own part applied only when all
  // of it is good, so a bad command line changes nothing.
  od_cmd_line o;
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
      std::fputs(kUsage, stdout);
      end(0);
    } else if (version || std::strcmp(arg, "--version") == 0) {
      std::printf("%s\n", kVersion);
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
      o.node = number(v, &e, 9);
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
    } else {
      refuse("unknown option", arg);
    }
  }
  o.first_arg = i;
  if (o.node != 0) od_control.od_rbbs_node = static_cast<char>(o.node);
  if (o.sysop != nullptr)
    odk::copy_text(odk::session().asked.sysop_name_given,
                  sizeof odk::session().asked.sysop_name_given, o.sysop);
  return o;
}
