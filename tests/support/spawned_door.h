// Runs a real program (the door, chaincvt) as a child with its standard
// input and output on a pseudo-terminal, as a caller's connection would be,
// and lets a test or a benchmark read what it sends and type at it. It holds
// no GoogleTest: the benchmarks link it too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class SpawnedDoor {
 public:
  // Starts program in dir with args; stdin and stdout on a new pty's slave
  // side, stderr too unless stderr_path is given.
  SpawnedDoor(const std::string& program, const std::filesystem::path& dir,
              const std::vector<std::string>& args, const std::string& stderr_path = "");
  ~SpawnedDoor();
  SpawnedDoor(const SpawnedDoor&) = delete;
  SpawnedDoor& operator=(const SpawnedDoor&) = delete;

  // Reads until text has arrived (true) or the time is up (false).
  bool read_until(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  void send(const std::string& bytes);
  // Closes our side: the caller hangs up.
  void hang_up();
  // Waits for the program to end; its exit code, -signal, or -1000 on time-out.
  int wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  [[nodiscard]] pid_t pid() const { return pid_; }
  // Everything received so far.
  [[nodiscard]] const std::string& output() const { return output_; }
  // Takes what the program sent within timeout_ms into output().
  void pump(int timeout_ms);

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  std::string output_;
};

}  // namespace testing_support
