/*
 * Runs a program on a new pseudo-terminal and acts as the caller at its other end. The constructor
 * forks the child and keeps the master side, which send writes to. Both read_until and wait_exit
 * collect output through pump into output_, which is never emptied, so a search also finds text
 * that came before the call.
 */
#include "bench/support/door_on_pty.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {

DoorOnPty::DoorOnPty(const std::string& program, const std::string& dir) {
  int slave = -1;
  struct termios raw {};
  cfmakeraw(&raw);
  if (::openpty(&master_, &slave, nullptr, &raw, nullptr) != 0) return;
  pid_ = ::fork();
  // setsid must precede TIOCSCTTY: only a session leader without a controlling terminal can take
  // one.
  if (pid_ == 0) {
    ::close(master_);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
    // A slave numbered 0 to 2 is itself a standard stream and must stay open.
    if (slave > 2) ::close(slave);
    if (::chdir(dir.c_str()) != 0) std::_Exit(127);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execv(program.c_str(), argv);
    std::_Exit(127);
  }
  ::close(slave);
}

DoorOnPty::~DoorOnPty() {
  // Once exited_ is set the child is reaped, and its pid may belong to another process.
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void DoorOnPty::pump(int timeout_ms) {
  if (master_ < 0) return;
  struct pollfd p {master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  ssize_t n = ::read(master_, buf, sizeof buf);
  if (n > 0) output_.append(buf, static_cast<size_t>(n));
}

bool DoorOnPty::read_until(const std::string& text, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (output_.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // With 250 ms left and a silent door, the waits are about 100, 100 and 50 ms.
    pump(static_cast<int>(left.count() < 100 ? left.count() : 100));
  }
  return true;
}

void DoorOnPty::send(const std::string& bytes) {
  size_t at = 0;
  while (master_ >= 0 && at < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

int DoorOnPty::wait_exit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1000;
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (!exited_) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() > end) return -1000;
    // Output is drained while waiting, since a door blocked on a full terminal could not exit.
    pump(20);
  }
  // Death by signal 9 gives -9; exit code 3 gives 3.
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace bench
