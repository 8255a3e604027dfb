// The real door as a child process with the descriptors a test chooses: a
// socket, a pipe pair, a pseudo-terminal as the caller's line or as the
// sysop's console. The test is the caller (and the sysop).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace line_e2e {

// One end of a connection the test holds, with what arrived on it.
class Peer {
 public:
  explicit Peer(int fd = -1) : fd_(fd) {}
  ~Peer() { close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  [[nodiscard]] int fd() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void send(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  // Reads until text has arrived after position from (true), or the time is up.
  bool read_until(const std::string& text, std::size_t from = 0, int limit_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (got_.find(text, from) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      end - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0 || !pump(static_cast<int>(left))) return false;
    }
    return true;
  }
  // Takes in whatever arrives within ms.
  void settle(int ms = 200) {
    while (pump(ms)) {
    }
  }
  [[nodiscard]] const std::string& got() const { return got_; }

 private:
  bool pump(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    got_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  int fd_;
  std::string got_;
};

// The door run in dir with args; each {child, parent} pair puts the parent's
// descriptor at the child's number. Standard input not given is /dev/null;
// standard output and error not given go to stdout.txt and stderr.txt in dir.
class Door {
 public:
  Door(const std::filesystem::path& dir, std::vector<std::string> args,
       std::vector<std::pair<int, int>> fds) {
    std::vector<char*> argv;
    static char name[] = BALLOTRY_BIN;
    argv.push_back(name);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    // Move the parent's descriptors out of the way, then into place.
    std::vector<std::pair<int, int>> moved;
    for (auto [child, parent] : fds) moved.emplace_back(child, ::fcntl(parent, F_DUPFD, 100));
    auto has = [&](int n) {
      for (auto& m : moved)
        if (m.first == n) return true;
      return false;
    };
    if (!has(0)) moved.emplace_back(0, ::open("/dev/null", O_RDONLY));
    if (!has(1)) moved.emplace_back(1, ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (!has(2)) moved.emplace_back(2, ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    for (auto [child, high] : moved) ::dup2(high, child);
    for (int fd = 3; fd < 1024; ++fd)
      if (!has(fd)) ::close(fd);
    ::setsid();  // away from the test's terminal, as a door under a BBS is
    ::execv(BALLOTRY_BIN, argv.data());
    ::_exit(127);
  }
  ~Door() {
    if (!exited_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;
  // The exit code, -signal, or -1000 when the door is still running.
  int wait_exit(int limit_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!exited_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        code_ = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
        break;
      }
      if (std::chrono::steady_clock::now() > end) return -1000;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return code_;
  }
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

// A pseudo-terminal: the test holds the master, the door opens the slave.
struct Pty {
  int master = -1;
  std::string slave_path;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    slave_path = ::ptsname(master);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
};

// The modes of a terminal that say how it reads and echoes.
struct Modes {
  tcflag_t local = 0, input = 0, output = 0;
  bool operator==(const Modes&) const = default;
};

inline Modes modes_of(int fd) {
  termios t{};
  ::tcgetattr(fd, &t);
  return {t.c_lflag, t.c_iflag, t.c_oflag};
}

// The door run in dir with args, standard input and output on a new
// pseudo-terminal; the test holds the terminal's side (the caller, or the
// sysop) and a descriptor of the door's side to read its modes by, as they
// were before the door started.
struct DoorOnPty {
  Pty pty;
  int slave;
  Modes before;
  Door door;
  Peer peer;
  DoorOnPty(const std::filesystem::path& dir, std::vector<std::string> args)
      : slave(::open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY)),
        before(modes_of(slave)),
        door(dir, std::move(args), {{0, slave}, {1, slave}}),
        peer(::dup(pty.master)) {}
  ~DoorOnPty() { ::close(slave); }
  DoorOnPty(const DoorOnPty&) = delete;
  DoorOnPty& operator=(const DoorOnPty&) = delete;
};

}  // namespace line_e2e
