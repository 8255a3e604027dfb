// The benchmarks' caller: a real door started with its standard input and
// output on a pseudo-terminal, read from and typed at.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace bench {

class DoorOnPty {
 public:
  // Starts program in dir; standard input, output and error on the pty.
  DoorOnPty(const std::string& program, const std::string& dir);
  ~DoorOnPty();
  DoorOnPty(const DoorOnPty&) = delete;
  DoorOnPty& operator=(const DoorOnPty&) = delete;

  // Reads until text has arrived (true) or the time is up (false).
  bool read_until(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  void send(const std::string& bytes);
  // Waits for the door to end; its exit code, -signal, or -1000 on time-out.
  int wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  void pump(int timeout_ms);

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string output_;
};

}  // namespace bench
