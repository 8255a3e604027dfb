// Which signals the kit takes as the session opens: those still doing what
// they do by default, and the board's stops it handed over ignored. A
// signal the door handles or ignores itself stays the door's.
#include "doorkit/platform/linux/signals.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_door_alarms = 0;
void door_alarm(int) { g_door_alarms = g_door_alarms + 1; }

using Handler = void (*)(int);

Handler handler_of(int sig) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

// What a signal does, put back when the test ends.
class Kept {
 public:
  explicit Kept(int sig) : sig_(sig) { ::sigaction(sig, nullptr, &old_); }
  ~Kept() { ::sigaction(sig_, &old_, nullptr); }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

 private:
  int sig_;
  struct sigaction old_ {};
};

void set(int sig, Handler h) {
  struct sigaction a {};
  a.sa_handler = h;
  sigemptyset(&a.sa_mask);
  ::sigaction(sig, &a, nullptr);
}

// The handlers installed as a session opens, on a process whose start saw
// the board's stops as they are now.
struct Opened {
  Opened() {
    odp::forget_handed_over_signals();
    odp::note_handed_over_signals();
  }
  void open() { odp::install_signal_handlers(); }
  ~Opened() {
    odp::uninstall_signal_handlers();
    odp::forget_handed_over_signals();
  }
};

bool taken(int sig) {
  Handler h = handler_of(sig);
  return h != SIG_DFL && h != SIG_IGN && h != door_alarm;
}

}  // namespace

TEST(Signals_Taken, ADoorsOwnHandlerStaysTheDoors) {
  Kept alarm_kept(SIGALRM), usr1_kept(SIGUSR1);
  set(SIGALRM, door_alarm);
  set(SIGUSR1, SIG_DFL);
  Opened session;
  session.open();
  EXPECT_EQ(handler_of(SIGALRM), door_alarm);
  EXPECT_TRUE(taken(SIGUSR1)) << "a signal left as it was is the kit's";
  ASSERT_FALSE(odp::stop_requested());  // the kernel listens from here on
  g_door_alarms = 0;
  ::raise(SIGALRM);
  EXPECT_EQ(g_door_alarms, 1);
  EXPECT_FALSE(odp::stop_requested()) << "the door's alarm is no stop";
  ::raise(SIGUSR1);
  EXPECT_TRUE(odp::stop_requested());
}

TEST(Signals_Taken, EachKindOfSignalByWhatItDidWhenTheSessionOpened) {
  struct Case {
    const char* what;
    int sig;
    Handler at_start;    // as the process started (the board's hand-over)
    Handler at_open;     // as the session opens (the door's own doing)
    bool kit_takes;
  };
  const Case cases[] = {
      {"SIGHUP as it was", SIGHUP, SIG_DFL, SIG_DFL, true},
      {"SIGHUP the board ignores", SIGHUP, SIG_IGN, SIG_IGN, true},
      {"SIGHUP the door ignores", SIGHUP, SIG_DFL, SIG_IGN, false},
      {"SIGTERM the door handles", SIGTERM, SIG_DFL, door_alarm, false},
      {"SIGUSR2 the board ignores", SIGUSR2, SIG_IGN, SIG_IGN, false},
      {"SIGRTMIN the door handles", SIGRTMIN, SIG_DFL, door_alarm, false},
      {"SIGWINCH the door handles", SIGWINCH, SIG_DFL, door_alarm, false},
      {"SIGWINCH as it was", SIGWINCH, SIG_DFL, SIG_DFL, true},
  };
  for (const Case& c : cases) {
    Kept kept(c.sig);
    set(c.sig, c.at_start);
    Opened session;
    set(c.sig, c.at_open);
    session.open();
    EXPECT_EQ(taken(c.sig), c.kit_takes) << c.what;
    if (!c.kit_takes) {
      EXPECT_EQ(handler_of(c.sig), c.at_open) << c.what;
    }
  }
}

TEST(Signals_Taken, APipeTheDoorHandlesIsLeftToIt) {
  Kept pipe_kept(SIGPIPE);
  set(SIGPIPE, door_alarm);
  {
    Opened session;
    session.open();
    EXPECT_EQ(handler_of(SIGPIPE), door_alarm);
  }
  set(SIGPIPE, SIG_DFL);
  Opened session;
  session.open();
  EXPECT_EQ(handler_of(SIGPIPE), SIG_IGN);
}
