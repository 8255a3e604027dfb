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

// The board's own ways to stop a door: taken even when handed over ignored.
constexpr std::array<int, 3> kBoardStops = {SIGHUP, SIGTERM, SIGINT};
// Every other signal whose default ends the process and that comes from
// outside it (the real-time signals are added as the system numbers them).
constexpr std::array<int, 10> kOtherStops = {SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                                             SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL,
                                             SIGSTKFLT, SIGPWR};
// A fault of the program itself: the terminals are restored and the signal
// goes on to what handled it before (the default, or a sanitizer).
constexpr std::array<int, 7> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                              SIGABRT, SIGSYS, SIGTRAP};
// Met by a write, which fails and says so instead.
constexpr std::array<int, 2> kIgnored = {SIGPIPE, SIGXFSZ};

// Which of kBoardStops the board handed over ignored, as the process
// started.
std::array<bool, kBoardStops.size()> g_handed_over_ignored{};
bool g_noted = false;

// Every signal the handlers took, and what it did before they took it: a
// crash hands the signal on to that, and the uninstall puts it back.
struct Taken {
  int sig = 0;
  struct sigaction previous {};
};
constexpr std::size_t kTakenCap = 96;
std::array<Taken, kTakenCap> g_taken{};
std::size_t g_taken_count = 0;

const struct sigaction* previous_of(int sig) {
  for (std::size_t i = 0; i < g_taken_count; ++i)
    if (g_taken[i].sig == sig) return &g_taken[i].previous;
  return nullptr;
}

// What a signal does now.
struct sigaction current_action(int sig) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now;
}

bool is_default(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) == 0 && a.sa_handler == SIG_DFL;
}
bool is_ignored(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) == 0 && a.sa_handler == SIG_IGN;
}

// Sets the handlers' action for sig and keeps what was there before.
void take(int sig, const struct sigaction& action) {
  if (g_taken_count == kTakenCap) return;
  Taken& t = g_taken[g_taken_count];
  if (::sigaction(sig, &action, &t.previous) != 0) return;
  t.sig = sig;
  ++g_taken_count;
}

// As take, only while sig still does what it does by default: a handler
// of the door's own, or an ignoring, is the door's (or the board's) and
// stays. The signals are held back meanwhile (install_signal_handlers), so
// none comes between the look and the change.
void take_if_default(int sig, const struct sigaction& action) {
  if (is_default(current_action(sig))) take(sig, action);
}

// The board's stops: taken while they do what they do by default, and also
// when the board handed them over ignored (ignored as the process started,
// and still ignored), since the board stops its doors with them whatever it
// did to the others; a door that handles or ignores one itself keeps it.
void take_board_stop(int sig, std::size_t index, const struct sigaction& action) {
  const struct sigaction now = current_action(sig);
  if (is_default(now) || (is_ignored(now) && g_handed_over_ignored[index])) take(sig, action);
}

// Restores the terminals, then lets the signal act as it did before.
void die_by(int sig, const struct sigaction* previous) {
  term_mode::restore_all();
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, previous != nullptr ? previous : &dfl, nullptr);
  ::raise(sig);
}

void wake() {
  if (g_wake[1] >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &b, 1);
  }
}

void on_stop(int sig) {
  int saved = errno;
  g_stop = 1;
  if (g_kernel_listens == 0) die_by(sig, nullptr);
  else wake();
  errno = saved;
}

void on_resize(int) {
  int saved = errno;
  wake();
  errno = saved;
}

void on_wait_over(int) {}

// Whether the wait's handler is in, and whether the installation put it in
// (the uninstall then takes it out again).
bool g_wait_taken = false;
bool g_wait_taken_by_install = false;
struct sigaction g_wait_previous {};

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

void note_handed_over_signals() {
  if (g_noted) return;
  g_noted = true;
  for (std::size_t i = 0; i < kBoardStops.size(); ++i)
    g_handed_over_ignored[i] = is_ignored(current_action(kBoardStops[i]));
}

void forget_handed_over_signals() {
  g_noted = false;
  g_handed_over_ignored = {};
}

void install_signal_handlers() {
  if (g_installed) return;
  note_handed_over_signals();
  g_installed = true;
  g_taken_count = 0;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) g_wake = {fds[0], fds[1]};
  // Held back while the handlers go in: a signal that comes meanwhile is
  // taken once they all are (or dropped, when it stays ignored).
  sigset_t all, before;
  sigfillset(&all);
  const bool held = ::sigprocmask(SIG_SETMASK, &all, &before) == 0;

  // A handler of the door's own keeps the process alive as well.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  for (int sig : kIgnored) take_if_default(sig, ignore);

  // No SA_RESTART: a write stuck on a caller who takes nothing returns, so
  // the session can still end.
  struct sigaction stop{};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  for (std::size_t i = 0; i < kBoardStops.size(); ++i) take_board_stop(kBoardStops[i], i, stop);
  for (int sig : kOtherStops) take_if_default(sig, stop);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    if (sig != wait_over_signal()) take_if_default(sig, stop);
  g_wait_taken_by_install = !g_wait_taken;
  take_wait_over_signal();

  // Restarted calls: a resize interrupts nothing but the waiter's poll.
  struct sigaction resize{};
  resize.sa_handler = on_resize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  take_if_default(SIGWINCH, resize);

  struct sigaction fatal{};
  fatal.sa_handler = on_fatal;
  sigemptyset(&fatal.sa_mask);
  for (int sig : kFatalSignals) take(sig, fatal);
  if (held) ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void uninstall_signal_handlers() {
  if (!g_installed) return;
  for (std::size_t i = g_taken_count; i > 0; --i)
    ::sigaction(g_taken[i - 1].sig, &g_taken[i - 1].previous, nullptr);
  g_taken_count = 0;
  if (g_wait_taken_by_install) {
    ::sigaction(wait_over_signal(), &g_wait_previous, nullptr);
    g_wait_taken = g_wait_taken_by_install = false;
  }
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_stop = 0;
  g_kernel_listens = 0;
  g_installed = false;
}

int signal_wake_fd() { return g_wake[0]; }

int wait_over_signal() { return SIGRTMIN + 2; }

void take_wait_over_signal() {
  if (g_wait_taken) return;
  struct sigaction over{};
  over.sa_handler = on_wait_over;
  sigemptyset(&over.sa_mask);  // no SA_RESTART: the signal ends the wait
  if (::sigaction(wait_over_signal(), &over, &g_wait_previous) == 0) g_wait_taken = true;
}

void drain_signal_wake() {
  if (g_wake[0] < 0) return;
  char buf[64];
  while (::read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace odp
