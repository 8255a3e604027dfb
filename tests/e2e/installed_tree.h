// The install step's tree under a scratch DESTDIR, and the tools the install,
// service and package tests share: running a program to its end, reading the
// service examples' settings, and starting an example's command line on a
// connection the way its server does.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

namespace installed {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string out, err;
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs argv in dir with extra environment settings ("NAME=value"), standard
// input on /dev/null, standard output and error to files there; waits for it.
inline Ran run(const std::vector<std::string>& argv, const fs::path& dir,
               const std::vector<std::string>& env = {}) {
  fs::path out = dir / "run.out", err = dir / "run.err";
  pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0), ::dup2(o, 1), ::dup2(e, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Ran r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  r.out = read_file(out), r.err = read_file(err);
  fs::remove(out), fs::remove(err);
  return r;
}

inline bool have(const char* program) {
  testing_support::TempDir d;
  return run({"sh", "-c", std::string("command -v ") + program}, d.path()).code == 0;
}

inline bool executable(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

// This build installed under a scratch DESTDIR with the given prefix.
struct Tree {
  testing_support::TempDir dest;
  std::string prefix;
  Ran ran;
  explicit Tree(const std::string& prefix_ = "/usr/local") : prefix(prefix_) {
    ran = run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, dest.path(),
              {"DESTDIR=" + dest.path().string()});
  }
  // Where a path of the installed system lies in the scratch tree.
  [[nodiscard]] fs::path at(const std::string& path) const {
    return fs::path(dest.path().string() + path);
  }
  [[nodiscard]] fs::path under_prefix(const std::string& rel) const {
    return at(prefix + "/" + rel);
  }
  [[nodiscard]] fs::path examples() const { return under_prefix("share/doc/ballotry/examples"); }
  // The remote example node, as the installed examples name it.
  [[nodiscard]] std::string remote_node() const { return prefix + "/share/ballotry/remote"; }
};

// Arguments split at blanks, as systemd's ExecStart and xinetd's
// server_args are for these examples (no quoting in them).
inline std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// The value of "key=value" (systemd) or "key = value" (xinetd) in a file:
// the first one.
inline std::string setting(const std::string& file, const std::string& key) {
  std::istringstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
    std::size_t eq = line.find_first_not_of(" \t", at + key.size());
    if (eq == std::string::npos || line[eq] != '=') continue;
    std::size_t value = line.find_first_not_of(" \t", eq + 1);
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "";
}

// A service example's command line started the way its server starts it:
// the connection as standard input and output, and as standard error too
// when err is empty (xinetd), else err a file (systemd's journal); in dir,
// or in / when dir is empty. env: extra "NAME=value" settings.
class Served {
 public:
  Served(std::vector<std::string> argv, const fs::path& dir, int connection, const fs::path& err,
         const std::vector<std::string>& env = {}) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::dup2(connection, 0), ::dup2(connection, 1);
    if (err.empty())
      ::dup2(connection, 2);
    else
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    if (::chdir(dir.empty() ? "/" : dir.c_str()) != 0) ::_exit(120);
    ::setsid();
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ~Served() {
    if (pid_ > 0 && code_ == kRunning) ::kill(pid_, SIGKILL), ::waitpid(pid_, nullptr, 0);
  }
  Served(const Served&) = delete;
  Served& operator=(const Served&) = delete;
  static constexpr int kRunning = -1000;
  // The exit code (-signal), or kRunning when it has not ended within
  // limit_ms; the caller's side takes in what arrives meanwhile.
  int wait_exit(line_e2e::Peer& caller, int limit_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (code_ == kRunning && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        break;
      }
      caller.settle(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return code_;
  }

 private:
  pid_t pid_ = -1;
  int code_ = kRunning;
};

}  // namespace installed
