/*
 * Picks the terminal for the sysop's console and hooks one static presenter and one static
 * keyboard into the shared platform object. Opening settles the console kind, finds usable
 * descriptors and passes them to attach(), which fills only empty platform slots. Closing and the
 * accessors compare the platform's pointers with these two objects, so a presenter or keyboard
 * installed by other code is left alone.
 */
#include "doorkit/platform/linux/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "doorkit/platform/linux/fd_io.h"
#include "doorkit/platform/linux/options.h"
#include "doorkit/platform/linux/sysop_log.h"
#include "doorkit/platform/linux/term_mode.h"
#include "doorkit/platform/linux/terminal_keyboard.h"
#include "doorkit/platform/linux/terminal_presenter.h"
#include "doorkit/platform/log.h"
#include "doorkit/platform/platform.h"

namespace odp {

namespace {

TerminalPresenter g_presenter;
TerminalKeyboard g_keyboard;
int g_in = -1;
int g_out = -1;
int g_opened = -1;  // another terminal, opened for the console

// Each half stands alone: a descriptor of -1 or a slot already taken skips that half, and its g_in
// or g_out stays -1.
void attach(int in, int out) {
  if (out >= 0 && platform.presenter == nullptr) {
    g_presenter.attach(out);
    platform.presenter = &g_presenter;
    g_out = out;
  }
  if (in >= 0 && platform.keyboard == nullptr) {
    g_keyboard.attach(in);
    platform.keyboard = &g_keyboard;
    g_in = in;
  }
}

// True when the caller's line uses descriptor fd.
bool line_uses(int fd) {
  int in = -1, out = -1;
  return line_descriptors(linux_options, in, out) && (fd == in || fd == out);
}

}  // namespace

void open_linux_console(bool local_session) {
  sysop_log_session_local(local_session);
  ConsoleKind kind = linux_options.console;
  if (kind == ConsoleKind::automatic) kind = local_session ? ConsoleKind::tty : ConsoleKind::none;
  switch (kind) {
    case ConsoleKind::automatic:
    case ConsoleKind::none:
      return;
    case ConsoleKind::tty: {
      // In a remote session the door's terminal may be the caller's own
      // connection; then there is no console to show.
      bool line_in_use = !local_session;
      // Output must be a terminal, while input need only be open. In a remote session each is also
      // refused if the caller's line uses it.
      int out = ::isatty(1) != 0 && !(line_in_use && line_uses(1)) ? 1 : -1;
      int in = fd_io::is_open(0) && !(line_in_use && line_uses(0)) ? 0 : -1;
      attach(in, out);
      return;
    }
    case ConsoleKind::device: {
      // O_NOCTTY keeps this terminal from becoming the door's controlling one.
      int fd = ::open(linux_options.console_path, O_RDWR | O_NOCTTY | O_CLOEXEC);
      const char* why = fd < 0 ? std::strerror(errno) : nullptr;
      if (fd >= 0 && ::isatty(fd) == 0) {
        ::close(fd);
        fd = -1;
        why = "not a terminal";
      }
      if (fd < 0) {
        odp::log_line("cannot use %s as the console: %s",
                     linux_options.console_path, why);
        return;
      }
      // Kept even if attach() fills neither slot, so that closing still finds the descriptor.
      g_opened = fd;
      attach(fd, fd);
      return;
    }
  }
}

void close_linux_console() {
  if (platform.presenter == &g_presenter) platform.presenter = nullptr;
  if (platform.keyboard == &g_keyboard) platform.keyboard = nullptr;
  if (g_opened >= 0) {
    // Must come before the close, while the descriptor is still valid.
    term_mode::release(g_opened);
    ::close(g_opened);
  }
  g_presenter = TerminalPresenter{};
  g_keyboard = TerminalKeyboard{};
  g_in = g_out = g_opened = -1;
}

int console_in_fd() { return platform.keyboard == &g_keyboard ? g_in : -1; }
int console_out_fd() { return platform.presenter == &g_presenter ? g_out : -1; }
TerminalPresenter* console_presenter() {
  return platform.presenter == &g_presenter ? &g_presenter : nullptr;
}

}  // namespace odp
