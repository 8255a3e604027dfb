#include "doorkit/platform/linux/term_mode.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>

namespace odp::term_mode {

namespace {

struct Saved {
  int fd = -1;
  bool raw = false;
  dev_t device = 0;  // the terminal, shared by every descriptor open on it
  termios mode{};
};

// The console, the line and a serial port, each with up to two descriptors.
std::array<Saved, 6> g_saved;
volatile int g_screen_fd = -1;

Saved* find(int fd) {
  for (Saved& s : g_saved)
    if (s.fd == fd) return &s;
  return nullptr;
}

dev_t device_of(int fd) {
  struct stat st{};
  return ::fstat(fd, &st) == 0 ? st.st_rdev : 0;
}

// A descriptor already recorded for the same terminal: its first mode is the
// terminal's first mode (the second descriptor would see it raw already).
const Saved* same_terminal(dev_t device) {
  for (const Saved& s : g_saved)
    if (s.fd >= 0 && device != 0 && s.device == device) return &s;
  return nullptr;
}

}  // namespace

bool make_raw(int fd) {
  termios now{};
  if (fd < 0 || ::tcgetattr(fd, &now) != 0) return false;
  Saved* s = find(fd);
  if (s == nullptr) {
    s = find(-1);
    if (s == nullptr) return false;  // more terminals than the door ever opens
    dev_t device = device_of(fd);
    const Saved* twin = same_terminal(device);
    s->mode = twin != nullptr ? twin->mode : now;
    s->device = device;
    s->fd = fd;
  }
  termios raw = s->mode;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  s->raw = true;
  return true;
}

void restore(int fd) {
  Saved* s = find(fd);
  if (s == nullptr || !s->raw) return;
  ::tcsetattr(fd, TCSANOW, &s->mode);
  s->raw = false;
}

void release(int fd) {
  restore(fd);
  if (Saved* s = find(fd)) s->fd = -1;
}

void note_screen(int fd) { g_screen_fd = fd; }

void restore_all() {
  if (g_screen_fd >= 0) {
    static constexpr char kReset[] = "\x1b[0m\x1b[?25h";
    [[maybe_unused]] ssize_t n = ::write(g_screen_fd, kReset, sizeof kReset - 1);
  }
  // Last taken, first given back.
  for (auto s = g_saved.rbegin(); s != g_saved.rend(); ++s)
    if (s->fd >= 0 && s->raw) {
      ::tcsetattr(s->fd, TCSANOW, &s->mode);
      s->raw = false;
    }
}

void release_all() {
  restore_all();
  g_saved.fill(Saved{});
  g_screen_fd = -1;
}

}  // namespace odp::term_mode
