#include "doorkit/platform/linux/sysop_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "doorkit/platform/linux/fd_io.h"
#include "doorkit/platform/linux/inherited.h"
#include "doorkit/platform/linux/options.h"
#include "doorkit/platform/log.h"

namespace odp {

namespace {

int g_file = -1;
// The system log keeps the name it is opened with, so it keeps its own copy.
char g_ident[64] = {};
bool g_syslog_open = false;
// Until the drop file says, the session may have a caller.
bool g_session_local = false;

bool same_file(const struct stat& a, const struct stat& b) {
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  // The same terminal reached through another node of it.
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

bool fd_is(int fd, const struct stat& err) {
  struct stat st{};
  return fd >= 0 && inherited::was_open(fd) && ::fstat(fd, &st) == 0 && same_file(st, err);
}

// The line itself says who the log is from; syslog says it again.
const char* without_ident(const char* line) {
  std::size_t n = std::strlen(g_ident);
  if (std::strncmp(line, g_ident, n) == 0 && line[n] == ':' && line[n + 1] == ' ')
    return line + n + 2;
  return line;
}

void to_system_log(const char* line) {
  if (!g_syslog_open) {
    // With no logger to take it, the line goes to the system console.
    std::snprintf(g_ident, sizeof g_ident, "%s", door_name());
    ::openlog(g_ident, LOG_PID | LOG_CONS, LOG_USER);
    g_syslog_open = true;
  }
  ::syslog(LOG_ERR, "%s", without_ident(line));
}

// One write per line, so that the lines of nodes sharing the file stay whole.
void to_file(const char* line) {
  char stamp[32] = {};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr)
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char text[1200];
  int n = std::snprintf(text, sizeof text, "%s [%ld] %s\n", stamp, static_cast<long>(::getpid()),
                        line);
  if (n < 0) return;
  std::size_t len = static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n)
                                                               : sizeof text - 1;
  if (len > 0 && text[len - 1] != '\n') text[len - 1] = '\n';
  if (!fd_io::write_all(g_file, reinterpret_cast<const std::uint8_t*>(text), len)) {
    // A log that cannot be written any more: what it would have held goes
    // where it would have gone without it, with the reason.
    int err = errno;
    int file = g_file;
    g_file = -1;
    char why[400];
    std::snprintf(why, sizeof why, "%s: the log file cannot be written: %s", door_name(),
                  std::strerror(err));
    write_linux_log(why);
    write_linux_log(line);
    ::close(file);
  }
}

}  // namespace

LogSink choose_log_sink(bool file_open, bool stderr_open, bool stderr_is_line,
                        bool session_local) {
  if (file_open) return LogSink::file;
  if (!stderr_open || (stderr_is_line && !session_local)) return LogSink::system_log;
  return LogSink::standard_error;
}

bool stderr_is_callers_line() {
  struct stat err{};
  if (::fstat(2, &err) != 0) return false;
  const LinuxOptions& o = linux_options;
  int in = -1, out = -1;
  if (line_descriptors(o, in, out)) return fd_is(in, err) || fd_is(out, err);
  if (o.line == LineKind::device) {
    struct stat dev{};
    return ::stat(o.line_path, &dev) == 0 && same_file(dev, err);
  }
  return false;  // a connection of the door's own, made after it started
}

void sysop_log_session_local(bool local) { g_session_local = local; }

void open_sysop_log(const char* path) {
  close_sysop_log();
  if (path == nullptr || path[0] == 0) return;
  // Never through a link, and never waiting: a FIFO with no reader refuses
  // at once (ENXIO), one with a reader is found by its type below.
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW |
                            O_NONBLOCK,
                  0640);
  int err = errno;
  struct stat st {};
  const char* fault = nullptr;
  if (fd < 0)
    fault = err == ELOOP   ? "it is a symbolic link (name the file itself)"
            : err == ENXIO ? "not a regular file (a FIFO or a device)"
                           : std::strerror(err);
  else if (::fstat(fd, &st) != 0)
    fault = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    fault = "not a regular file (a FIFO or a device)";
  if (fault != nullptr) {
    if (fd >= 0) ::close(fd);
    char why[400];
    std::snprintf(why, sizeof why, "%s: cannot open the log file %s: %s", door_name(), path,
                  fault);
    write_linux_log(why);
    return;
  }
  g_file = fd;
}

void close_sysop_log() {
  if (g_file >= 0) ::close(g_file);
  g_file = -1;
  if (g_syslog_open) ::closelog();
  g_syslog_open = false;
  g_session_local = false;
}

void write_linux_log(const char* line) {
  switch (choose_log_sink(g_file >= 0, inherited::was_open(2), stderr_is_callers_line(),
                          g_session_local)) {
    case LogSink::file: to_file(line); return;
    case LogSink::system_log: to_system_log(line); return;
    case LogSink::standard_error: log_to_standard_error(line); return;
  }
}

}  // namespace odp
