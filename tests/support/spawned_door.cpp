/*
 * Forks a child onto the slave side of a pseudo-terminal and keeps the master side as the caller's
 * end. Output is collected only by pump, which read_until and wait_exit call in short turns while
 * they watch the clock.
 */
#include "tests/support/spawned_door.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace testing_support {

SpawnedDoor::SpawnedDoor(const std::string& program, const std::filesystem::path& dir,
                         const std::vector<std::string>& args, const std::string& stderr_path) {
  int slave = -1;
  struct termios raw {};
  // Raw mode passes bytes unchanged: no echo of what is sent, no newline translation.
  cfmakeraw(&raw);
  if (::openpty(&master_, &slave, nullptr, &raw, nullptr) != 0) return;
  pid_ = ::fork();
  // The child drops its copy of the master, which would otherwise keep the line open after
  // hang_up. setsid comes before TIOCSCTTY because only a session leader can take a controlling
  // terminal.
  if (pid_ == 0) {
    ::close(master_);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    if (!stderr_path.empty()) {
      int e = ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(e, 2);
    } else {
      ::dup2(slave, 2);
    }
    // A slave numbered 0 to 2 is itself a standard descriptor and has to stay open.
    if (slave > 2) ::close(slave);
    if (::chdir(dir.c_str()) != 0) std::_Exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // _Exit skips the exit handlers and stdio buffers copied from the parent; wait_exit then
    // reports 127.
    std::_Exit(127);
  }
  ::close(slave);
}

SpawnedDoor::~SpawnedDoor() {
  // A child already reaped is left alone, as its pid may belong to another process.
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void SpawnedDoor::pump(int timeout_ms) {
  if (master_ < 0) return;
  struct pollfd p {master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  ssize_t n = ::read(master_, buf, sizeof buf);
  if (n > 0) output_.append(buf, static_cast<size_t>(n));
}

bool SpawnedDoor::read_until(const std::string& text, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  // Searches everything received so far, so text from an earlier step matches at once.
  while (output_.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pump(static_cast<int>(left.count() < 100 ? left.count() : 100));
  }
  return true;
}

void SpawnedDoor::send(const std::string& bytes) {
  if (master_ < 0) return;
  size_t at = 0;
  // A write may take only part of the bytes; the loop sends the rest.
  while (at < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

void SpawnedDoor::hang_up() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

int SpawnedDoor::wait_exit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1000;
  auto end = std::chrono::steady_clock::now() + limit;
  while (!exited_) {
    pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() > end) return -1000;
    // Keeps draining, since a child blocked on a full terminal buffer would never exit.
    pump(20);
  }
  if (WIFSIGNALED(status_)) return -WTERMSIG(status_);
  return WEXITSTATUS(status_);
}

}  // namespace testing_support
