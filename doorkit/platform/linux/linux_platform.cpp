// The Linux machine: the pieces the kit runs on when nothing else (a test's
// fakes) has been installed, and the one way the process ends.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "doorkit/cmdline.h"
#include "doorkit/platform/default_platform.h"
#include "doorkit/platform/linux/byte_search_wide.h"
#include "doorkit/platform/linux/charset.h"
#include "doorkit/platform/linux/console.h"
#include "doorkit/platform/linux/fd_line.h"
#include "doorkit/platform/linux/file_system.h"
#include "doorkit/platform/linux/inherited.h"
#include "doorkit/platform/linux/linux_platform.h"
#include "doorkit/platform/linux/monotonic_clock.h"
#include "doorkit/platform/linux/poll_waiter.h"
#include "doorkit/platform/linux/remote_line.h"
#include "doorkit/platform/linux/rlogin_line.h"
#include "doorkit/platform/linux/serial_line.h"
#include "doorkit/platform/linux/shell.h"
#include "doorkit/platform/linux/signals.h"
#include "doorkit/platform/linux/sysop_log.h"
#include "doorkit/platform/linux/tcp_line.h"
#include "doorkit/platform/linux/term_mode.h"
#include "doorkit/platform/linux/terminal_presenter.h"
#include "doorkit/platform/linux/terminal_probe.h"
#include "doorkit/platform/log.h"
#include "doorkit/platform/platform.h"

namespace odp {

LinuxOptions linux_options;

namespace {

MonotonicClock g_clock;
PollWaiter g_waiter;
FdLine g_fd_line;
SerialLine g_serial_line;
TcpLine g_tcp_line;
ProbeLine g_probe_line;
bool g_installed = false;
bool g_exit_restore_registered = false;

[[noreturn]] void end_linux_process(int code) {
  flush_all();
  if (TerminalPresenter* p = console_presenter()) p->suspend();
  term_mode::restore_all();
  std::fflush(nullptr);
  std::exit(code);
}

void restore_at_exit() {
  if (g_installed) term_mode::restore_all();
}

void tell_line_caller_modes(bool avatar) { line_charset_allowed(!avatar); }

// A descriptor of the caller's line as the line may use it: one the door
// was not started with is no line (-1), whatever the door has opened there
// since.
int handed_over(int fd) { return inherited::was_open(fd) ? fd : -1; }

// Names a descriptor of the line for the sysop.
void describe_fd(int fd, char* out, std::size_t cap) {
  static constexpr const char* kStandard[] = {"standard input", "standard output",
                                              "standard error"};
  if (fd >= 0 && fd <= 2) std::snprintf(out, cap, "descriptor %d (%s)", fd, kStandard[fd]);
  else std::snprintf(out, cap, "descriptor %d", fd);
}

// The sysop's log's account of a line that did not open: which line, and why.
void report_line_failure(int err) {
  const LinuxOptions& o = linux_options;
  if (o.line == LineKind::tcp) {
    odp::log_line("cannot connect to the board at %s port %d: %s", o.tcp_host, o.tcp_port,
                  g_tcp_line.why()[0] != 0 ? g_tcp_line.why() : "no reason given");
    return;
  }
  if (o.line == LineKind::device) {
    const char* why = err == ENOTTY ? "not a terminal"
                      : err != 0    ? std::strerror(err)
                                    : "no reason given";
    odp::log_line("cannot open the caller's line %s: %s", o.line_path, why);
    return;
  }
  int in = 0, out = 1;
  (void)line_descriptors(o, in, out);  // the other kinds are told above
  for (int fd : {in, out}) {
    char name[48];
    describe_fd(fd, name, sizeof name);
    if (!inherited::was_open(fd)) {
      odp::log_line("no caller's line: %s was not open when the door started",
                   name);
      return;
    }
  }
  char name[48];
  describe_fd(in, name, sizeof name);
  odp::log_line("cannot use %s as the caller's line: %s", name,
               err != 0 ? std::strerror(err) : "no reason given");
}

// The probe's bytes go out untranslated; the answer then decides whether the
// line turns code page 437 into UTF-8.
bool probe_linux_terminal() {
  if (!linux_options.charset_auto || platform.line != &g_probe_line || platform.clock == nullptr ||
      platform.waiter == nullptr)
    return false;
  line_charset_allowed(false);
  ProbeResult r = g_probe_line.probe(*platform.clock, *platform.waiter);
  line_charset_allowed(r == ProbeResult::utf8);
  return r != ProbeResult::none;
}

}  // namespace

void apply_line_options() {
  if (platform.line != nullptr && platform.line != &g_fd_line && platform.line != &g_serial_line &&
      platform.line != &g_probe_line && platform.line != &g_tcp_line)
    return;
  const LinuxOptions& o = linux_options;
  switch (o.line) {
    case LineKind::stdio:
      g_fd_line.configure(handed_over(0), handed_over(1), o.telnet, o.charset, o.telnet_offers);
      platform.line = &g_fd_line;
      break;
    case LineKind::fds:
      g_fd_line.configure(handed_over(o.line_in), handed_over(o.line_out), o.telnet, o.charset,
                          o.telnet_offers);
      platform.line = &g_fd_line;
      break;
    case LineKind::device:
      g_serial_line.configure_device(o.line_path, o.telnet, o.charset);
      platform.line = &g_serial_line;
      break;
    case LineKind::tcp:
      g_tcp_line.configure_tcp(o.tcp_host, o.tcp_port, o.allow, o.telnet, o.charset);
      platform.line = &g_tcp_line;
      break;
  }
  if (o.charset_auto) {
    g_probe_line.wrap(platform.line);
    platform.line = &g_probe_line;
  }
}

// The line a drop file names, unless the command line named one.
void use_drop_file_line(int fd, bool telnet_if_socket) {
  LinuxOptions& o = linux_options;
  if (o.line_given) return;
  struct stat st {};
  // Judged by what the door was started with: by now the door's own files
  // (the drop file itself, as it is read) may sit on the number named.
  bool open_fd = inherited::was_open(fd) && ::fstat(fd, &st) == 0;
  if (open_fd) {
    o.line = LineKind::fds;
    o.line_in = o.line_out = fd;
  } else {
    o.line = LineKind::stdio;
  }
  int probe = open_fd ? fd : 0;
  // The board has negotiated on its socket already: the door takes the
  // caller's telnet commands out of their keys and starts none of its own,
  // unless --telnet asked for telnet.
  if (!o.telnet && telnet_if_socket && ::fstat(probe, &st) == 0 && S_ISSOCK(st.st_mode)) {
    o.telnet = true;
    o.telnet_offers = false;
  }
  apply_line_options();
}

void start_linux_process() {
  inherited::note();
  note_handed_over_signals();
}

namespace {

// Before the door's main runs, and so before it opens anything: a file of
// the door's own would otherwise sit where a closed standard descriptor was
// and be taken for the caller's line.
__attribute__((constructor)) void note_at_process_start() { start_linux_process(); }

}  // namespace

// The paths are copied whole.
static_assert(LinuxOptions::kPathCap >= odk::CmdLine::path_cap);

LinuxOptions linux_options_for(const odk::CmdLine& asked) {
  using Line = odk::CmdLine::line_kind;
  using Console = odk::CmdLine::console_kind;
  using Set = odk::CmdLine::charset_kind;
  LinuxOptions o;
  o.line = asked.line == Line::fds      ? LineKind::fds
           : asked.line == Line::device ? LineKind::device
                                        : LineKind::stdio;
  o.line_given = asked.line_given;
  o.line_in = asked.line_in;
  o.line_out = asked.line_out;
  std::snprintf(o.line_path, sizeof o.line_path, "%s", asked.line_path);
  o.telnet = asked.telnet;
  switch (asked.console) {
    case Console::automatic: o.console = ConsoleKind::automatic; break;
    case Console::none: o.console = ConsoleKind::none; break;
    case Console::tty: o.console = ConsoleKind::tty; break;
    case Console::device: o.console = ConsoleKind::device; break;
  }
  std::snprintf(o.console_path, sizeof o.console_path, "%s", asked.console_path);
  // Asking the terminal sets the line up for UTF-8; the answer decides
  // whether it translates.
  o.charset = asked.charset == Set::cp437 ? Charset::cp437 : Charset::utf8;
  o.charset_auto = asked.charset == Set::automatic;
  o.rlogin = asked.rlogin;
  if (asked.allow != nullptr && !parse_allow_list(asked.allow, o.allow)) {
    odp::log_line("bad allow list '--allow=%s': give addresses with an optional /BITS, "
                  "separated by commas",
                  asked.allow);
    std::exit(2);
  }
  if (asked.rlogin_secret != nullptr)
    std::snprintf(o.rlogin_secret_path, sizeof o.rlogin_secret_path, "%s", asked.rlogin_secret);
  if (asked.tcp) {
    o.line = LineKind::tcp;
    std::snprintf(o.tcp_host, sizeof o.tcp_host, "%s", asked.tcp_host);
    o.tcp_port = asked.tcp_port;
  }
  std::snprintf(o.log_path, sizeof o.log_path, "%s", asked.log_path);
  return o;
}

void install_linux_platform(const LinuxOptions& options) {
  start_linux_process();
  linux_options = options;
  if (platform.clock == nullptr) platform.clock = &g_clock;
  if (platform.waiter == nullptr) platform.waiter = &g_waiter;
  apply_line_options();
  // A console given from outside (a test's keyboard) is left as it is.
  if (platform.open_console == nullptr && platform.keyboard == nullptr &&
      platform.presenter == nullptr)
    platform.open_console = open_linux_console;
  if (platform.end_process == nullptr) platform.end_process = end_linux_process;
  if (platform.run_shell == nullptr) platform.run_shell = run_linux_shell;
  if (platform.stop_requested == nullptr) platform.stop_requested = stop_requested;
  if (platform.drop_file_line == nullptr) platform.drop_file_line = use_drop_file_line;
  if (platform.report_line_failure == nullptr) platform.report_line_failure = report_line_failure;
  if (platform.files == nullptr) platform.files = &linux_file_system();
  if (platform.probe_terminal == nullptr) platform.probe_terminal = probe_linux_terminal;
  if (platform.caller_modes == nullptr) platform.caller_modes = tell_line_caller_modes;
  if (platform.caller_from_line == nullptr) platform.caller_from_line = caller_from_rlogin;
  if (platform.line_is_remote == nullptr) platform.line_is_remote = line_is_remote;
  if (platform.first_of == nullptr && first_of_wide_usable()) platform.first_of = first_of_wide;
  if (platform.write_log == nullptr) platform.write_log = write_linux_log;
  open_sysop_log(linux_options.log_path);
  if (!g_installed) {
    g_installed = true;
    install_signal_handlers();
    if (!g_exit_restore_registered) {
      g_exit_restore_registered = true;
      std::atexit(restore_at_exit);
    }
  }
}

void install_default_platform(const odk::CmdLine& asked) {
  install_linux_platform(linux_options_for(asked));
}

FileSystem& default_file_system() { return linux_file_system(); }

void uninstall_linux_platform() {
  // Output still queued goes out while the terminals are as the door had
  // them; a serial port is closed. The console's own terminal is closed
  // only once its mode is back.
  g_serial_line.deinit();
  g_fd_line.deinit();
  g_tcp_line.deinit();
  term_mode::release_all();
  close_linux_console();
  uninstall_signal_handlers();

  auto drop = [](auto*& piece, auto* ours) {
    if (piece == ours) piece = nullptr;
  };
  if (platform.line == &g_fd_line || platform.line == &g_serial_line ||
      platform.line == &g_probe_line || platform.line == &g_tcp_line)
    platform.line = nullptr;
  drop(platform.clock, &g_clock);
  drop(platform.waiter, &g_waiter);
  drop(platform.files, &linux_file_system());
  drop(platform.open_console, open_linux_console);
  drop(platform.end_process, end_linux_process);
  drop(platform.run_shell, run_linux_shell);
  drop(platform.stop_requested, stop_requested);
  drop(platform.drop_file_line, use_drop_file_line);
  drop(platform.report_line_failure, report_line_failure);
  drop(platform.probe_terminal, probe_linux_terminal);
  drop(platform.caller_modes, tell_line_caller_modes);
  drop(platform.caller_from_line, caller_from_rlogin);
  drop(platform.line_is_remote, line_is_remote);
  drop(platform.first_of, first_of_wide);
  drop(platform.write_log, write_linux_log);
  close_sysop_log();

  g_clock = MonotonicClock{};
  g_fd_line = FdLine{};
  g_serial_line = SerialLine{};
  g_tcp_line = TcpLine{};
  g_probe_line = ProbeLine{};
  linux_options = LinuxOptions{};
  line_charset_allowed(true);
  inherited::forget();
  forget_handed_over_signals();
  g_installed = false;
}

}  // namespace odp
