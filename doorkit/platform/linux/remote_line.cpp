/*
 * Decides whether the caller sits on a line apart from the sysop's console and writes a phrase
 * naming that line. The options are judged first; only when they settle nothing is the input
 * descriptor itself examined, where a socket counts as remote and a terminal depends on where the
 * console is. The phrase is written only when the answer is true.
 */
#include "doorkit/platform/linux/remote_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "doorkit/platform/linux/inherited.h"
#include "doorkit/platform/linux/options.h"

namespace odp {

bool line_is_remote(char* what, std::size_t cap) {
  const LinuxOptions& o = linux_options;
  switch (o.line) {
    case LineKind::tcp:
      std::snprintf(what, cap, "the connection to %s port %d (--line)", o.tcp_host, o.tcp_port);
      return true;
    case LineKind::device:
      std::snprintf(what, cap, "the serial line %s (--line)", o.line_path);
      return true;
    case LineKind::fds:
    case LineKind::stdio:
      break;
  }
  if (o.line_given || o.telnet || o.rlogin) {
    std::snprintf(what, cap, "the line named on the command line (%s)",
                  o.line_given ? "--line" : o.telnet ? "--telnet" : "--rlogin");
    return true;
  }
  const int fd = o.line == LineKind::fds ? o.line_in : 0;
  struct stat st {};
  if (!inherited::was_open(fd) || ::fstat(fd, &st) != 0) return false;
  if (S_ISSOCK(st.st_mode)) {
    std::snprintf(what, cap, "a network connection on descriptor %d", fd);
    return true;
  }
  if (::isatty(fd) == 0) return false;
  // A terminal is the console's unless the sysop's console is elsewhere.
  if (o.console == ConsoleKind::none) {
    std::snprintf(what, cap, "the terminal on descriptor %d (--console=none)", fd);
    return true;
  }
  if (o.console == ConsoleKind::device) {
    struct stat console {};
    // st_rdev identifies the device itself, so a console path that is a symlink to this terminal
    // still compares equal.
    if (::stat(o.console_path, &console) == 0 && console.st_rdev == st.st_rdev) return false;
    std::snprintf(what, cap, "the terminal on descriptor %d, not the console %s", fd,
                  o.console_path);
    return true;
  }
  return false;
}

}  // namespace odp
