#include "doorkit/platform/linux/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "doorkit/platform/linux/term_mode.h"

namespace odp {

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_kernel_listens = 0;
bool g_installed = false;
std::array<int, 2> g_wake = {-1, -1};

constexpr std::array<int, 3> kStopSignals = {SIGHUP, SIGTERM, SIGINT};
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Every signal the handlers take, and what each did before they took it: a
// crash hands the signal on to that, and the uninstall puts it back.
constexpr std::array<int, 10> kTaken = {SIGPIPE, SIGWINCH, SIGHUP,  SIGTERM, SIGINT,
                                        SIGSEGV, SIGBUS,   SIGFPE,  SIGILL,  SIGABRT};
std::array<struct sigaction, kTaken.size()> g_previous{};

const struct sigaction* previous_of(int sig) {
  for (std::size_t i = 0; i < kTaken.size(); ++i)
    if (kTaken[i] == sig) return &g_previous[i];
  return nullptr;
}

void take(int sig, const struct sigaction& action) {
  for (std::size_t i = 0; i < kTaken.size(); ++i)
    if (kTaken[i] == sig) ::sigaction(sig, &action, &g_previous[i]);
}

// Restores the terminals, then lets the signal act as it did before.
void die_by(int sig, const struct sigaction* previous) {
  term_mode::restore_all();
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, previous != nullptr ? previous : &dfl, nullptr);
  ::raise(sig);
}

void on_stop(int sig) {
  g_stop = 1;
  if (g_kernel_listens == 0) {
    die_by(sig, nullptr);
    return;
  }
  if (g_wake[1] >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &b, 1);
  }
}

void on_resize(int) {
  int saved = errno;
  if (g_wake[1] >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &b, 1);
  }
  errno = saved;
}

void on_fatal(int sig) {
  for (int fatal : kFatalSignals)
    if (fatal == sig) die_by(sig, previous_of(sig));
}

}  // namespace

bool stop_requested() {
  g_kernel_listens = 1;
  return g_stop != 0;
}

bool stop_requested_raw() { return g_stop != 0; }

void install_signal_handlers() {
  if (g_installed) return;
  g_installed = true;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) g_wake = {fds[0], fds[1]};

  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  take(SIGPIPE, ignore);

  // No SA_RESTART: a write stuck on a caller who takes nothing returns, so
  // the session can still end.
  struct sigaction stop{};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  for (int sig : kStopSignals) take(sig, stop);

  // Restarted calls: a resize interrupts nothing but the waiter's poll.
  struct sigaction resize{};
  resize.sa_handler = on_resize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  take(SIGWINCH, resize);

  struct sigaction fatal{};
  fatal.sa_handler = on_fatal;
  sigemptyset(&fatal.sa_mask);
  for (int sig : kFatalSignals) take(sig, fatal);
}

void uninstall_signal_handlers() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < kTaken.size(); ++i) ::sigaction(kTaken[i], &g_previous[i], nullptr);
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_stop = 0;
  g_kernel_listens = 0;
  g_installed = false;
}

int signal_wake_fd() { return g_wake[0]; }

void drain_signal_wake() {
  if (g_wake[0] < 0) return;
  char buf[64];
  while (::read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace odp
