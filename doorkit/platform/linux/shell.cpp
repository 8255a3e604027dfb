#include "doorkit/platform/linux/shell.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "doorkit/platform/linux/console.h"
#include "doorkit/platform/linux/term_mode.h"
#include "doorkit/platform/linux/terminal_presenter.h"
#include "doorkit/platform/platform.h"

namespace odp {

namespace {

[[noreturn]] void exec_shell(const char* shell, int in, int out) {
  // The shell gets ordinary signal handling back.
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTSTP, SIGTTOU, SIGTTIN})
    ::sigaction(sig, &dfl, nullptr);
  if (in != 0) {
    // Another terminal than the door's own: the shell runs in a session of
    // its own there, with that terminal as its controlling terminal when
    // it is free.
    ::setsid();
    ::ioctl(in, TIOCSCTTY, 0);
    ::dup2(in, 0);
  }
  if (out != 1) ::dup2(out, 1);
  ::dup2(out, 2);
  ::execl(shell, shell, static_cast<char*>(nullptr));
  ::_exit(127);
}

// Takes the terminal back to the door's process group if the shell left it
// elsewhere, so that the door does not stop when it writes there.
void reclaim_terminal(int fd) {
  if (::isatty(fd) == 0 || ::tcgetpgrp(fd) == ::getpgrp()) return;
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTTOU, &ignore, &old);
  ::tcsetpgrp(fd, ::getpgrp());
  ::sigaction(SIGTTOU, &old, nullptr);
}

}  // namespace

const char* shell_command() {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec != nullptr && comspec[0] != 0) return comspec;
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr && shell[0] != 0) return shell;
  return nullptr;
}

bool run_linux_shell() {
  TerminalPresenter* presenter = console_presenter();
  int in = console_in_fd();
  int out = console_out_fd();
  const char* shell = shell_command();
  if (presenter == nullptr || in < 0 || shell == nullptr) return false;

  flush_all();
  presenter->suspend();
  term_mode::restore(in);
  pid_t pid = ::fork();
  if (pid == 0) exec_shell(shell, in, out);
  if (pid > 0) {
    // Keys such as Ctrl-C belong to the shell while it runs.
    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
  }
  if (in == 0) reclaim_terminal(in);
  if (::isatty(in) != 0) term_mode::make_raw(in);
  presenter->resume(screen);
  return pid > 0;
}

}  // namespace odp
