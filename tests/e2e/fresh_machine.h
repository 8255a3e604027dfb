// A fresh root of this machine, for running the README's recipes as a sysop
// runs them: the system as installed, seen through an overlay whose changes
// vanish with it, with this build installed under /usr/local as the install
// step puts it, in namespaces of its own (mounts; a network with loopback
// and, on it, the documentation addresses 192.0.2.1, .2 and .10 for peers
// that look remote; processes, so that every daemon a recipe starts ends
// with it). A recipe may make users, write /etc and take any port there
// without touching this machine. Needs root, and a kernel that lets it make
// namespaces and overlays (a container may not).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/installed_tree.h"
#include "tests/support/door_run.h"

namespace recipes {

namespace fs = std::filesystem;

// The shell's quoting of text as one word.
inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The first code block of README.md after the first line holding after
// (lines set off by an empty line and indented deeper than the text before
// them), its indent taken off: the commands a sysop copies from it.
inline std::string readme_block(const std::string& after) {
  std::istringstream in(installed::read_file(fs::path(SOURCE_DIR) / "README.md"));
  std::string line, block;
  std::size_t text_indent = 0, block_indent = std::string::npos;
  bool found = false, blank_before = false;
  while (std::getline(in, line)) {
    std::size_t indent = line.find_first_not_of(' ');
    if (!found) {
      found = line.find(after) != std::string::npos;
      if (found) text_indent = indent;
      continue;
    }
    if (block_indent == std::string::npos) {
      if (indent != std::string::npos && blank_before && indent >= text_indent + 4)
        block_indent = indent;
      else
        blank_before = indent == std::string::npos;
      if (block_indent == std::string::npos) continue;
    }
    if (indent == std::string::npos) {
      block += "\n";
      continue;
    }
    if (indent < block_indent) break;
    block += line.substr(block_indent) + "\n";
  }
  while (block.size() >= 2 && block.back() == '\n' && block[block.size() - 2] == '\n')
    block.pop_back();
  return block;
}

class FreshMachine {
 public:
  FreshMachine() {
    if (::geteuid() != 0) {
      why_not_ = "needs root, to make namespaces and an overlay of the system";
      return;
    }
    for (const char* tool : {"unshare", "nsenter", "ip", "chroot"})
      if (!installed::have(tool)) {
        why_not_ = std::string(tool) + " is not installed (util-linux, iproute2, coreutils)";
        return;
      }
    root_ = dir_.path() / "root";
    fs::create_directories(root_);
    fs::create_directories(dir_.path() / "layer");
    if (!start_holder()) return;
    installed::Ran made = run("cmake --install " + quoted(BUILD_DIR) + " --prefix /usr/local");
    if (made.code != 0) why_not_ = "the build does not install there: " + made.out + made.err;
  }
  ~FreshMachine() {
    // The machine's first process: its end ends every process in there.
    if (holder_ > 0) ::kill(holder_, SIGKILL);
    for (pid_t p : children_) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
  }
  FreshMachine(const FreshMachine&) = delete;
  FreshMachine& operator=(const FreshMachine&) = delete;

  // Why the machine cannot be had here; empty when it is ready.
  [[nodiscard]] const std::string& why_not() const { return why_not_; }

  // Runs script in the machine's shell as root, in /, and waits for it.
  installed::Ran run(const std::string& script) {
    return installed::run(entered({"/bin/sh", "-ec", script}), dir_.path());
  }

  // Starts script in the machine's shell as root, its output and errors to
  // the machine's file log; it ends with the machine.
  void start(const std::string& script, const std::string& log) {
    pid_t pid = ::fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      exec_entered({"/bin/sh", "-c", "exec >" + quoted(log) + " 2>&1; " + script});
    }
    children_.push_back(pid);
  }

  // A program started in the machine on a terminal of its own (a caller's
  // terminal program, or a board starting the door): the test holds the
  // terminal's side. env: "NAME=value" settings.
  struct Terminal {
    pid_t pid = -1;
    int master = -1;
  };
  Terminal on_terminal(const std::vector<std::string>& argv,
                       const std::vector<std::string>& env = {}) {
    Terminal t;
    t.pid = ::forkpty(&t.master, nullptr, nullptr, nullptr);
    if (t.pid == 0) {
      std::vector<std::string> all = {"/usr/bin/env"};
      for (const auto& e : env) all.push_back(e);
      for (const auto& a : argv) all.push_back(a);
      exec_entered(all);
    }
    children_.push_back(t.pid);
    return t;
  }
  // The exit status of a program started on a terminal (-signal), or
  // -1000 when it has not ended within limit_ms; what arrives on its
  // terminal meanwhile is taken into caller.
  int wait_exit(const Terminal& t, line_e2e::Peer& caller, int limit_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(t.pid, &status, WNOHANG) == t.pid) {
        std::erase(children_, t.pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      caller.settle(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1000;
  }

  // A TCP connection made in the machine's network from the address from
  // to to:port; -1 when it fails.
  [[nodiscard]] int connect(const char* from, const char* to, int port) const {
    int here = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    int there = ::open(("/proc/" + std::to_string(holder_) + "/ns/net").c_str(),
                       O_RDONLY | O_CLOEXEC);
    int fd = -1;
    if (here >= 0 && there >= 0 && ::setns(there, CLONE_NEWNET) == 0) {
      fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in own{}, peer{};
      own.sin_family = peer.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &own.sin_addr);
      ::inet_pton(AF_INET, to, &peer.sin_addr);
      peer.sin_port = htons(static_cast<std::uint16_t>(port));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
          ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        fd = -1;
      }
      (void)::setns(here, CLONE_NEWNET);
    }
    if (here >= 0) ::close(here);
    if (there >= 0) ::close(there);
    return fd;
  }

  // True once something in the machine listens on TCP port, waiting up to
  // limit_ms for it.
  bool listening(int port, int limit_ms = 10000) const {
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    do {
      for (const char* table : {"tcp", "tcp6"}) {
        std::ifstream in("/proc/" + std::to_string(holder_) + "/net/" + table);
        std::string line;
        while (std::getline(in, line)) {
          std::istringstream fields(line);
          std::string slot, local, remote, state;
          fields >> slot >> local >> remote >> state;
          if (local.size() > 5 && local.substr(local.size() - 5) == want && state == "0A")
            return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // A file of the machine, by its path there; empty when there is none.
  [[nodiscard]] std::string read(const std::string& path) const {
    return installed::read_file(seen(path));
  }
  [[nodiscard]] bool exists(const std::string& path) const { return fs::exists(seen(path)); }

 private:
  // The machine's path as this process reaches it: through the first
  // process's view of the mounts.
  [[nodiscard]] fs::path seen(const std::string& path) const {
    return "/proc/" + std::to_string(holder_) + "/root" + root_.string() + path;
  }

  // The machine's first process: it makes the mounts and the network, says
  // its number on this machine, and waits.
  bool start_holder() {
    const std::string layer = (dir_.path() / "layer").string(), root = root_.string();
    std::string script =
        "read self rest </proc/self/stat\n"
        "mount -t tmpfs -o mode=0755 tmpfs " + quoted(layer) + "\n"
        "cd " + quoted(layer) + " && mkdir -p up work src/up src/work build/up build/work\n"
        "mount -t overlay overlay -o lowerdir=/,upperdir=up,workdir=work " + quoted(root) + "\n";
    // The tree and the build as the install step reads them, wherever
    // they lie, and written to in the machine alone.
    for (const auto& [part, path] : {std::pair<std::string, std::string>{"src", SOURCE_DIR},
                                     std::pair<std::string, std::string>{"build", BUILD_DIR}})
      script += "mkdir -p " + quoted(root + path) + " && mount -t overlay overlay -o lowerdir=" +
                path + ",upperdir=" + part + "/up,workdir=" + part + "/work " +
                quoted(root + path) + "\n";
    script +=
        "mount --rbind /dev " + quoted(root + "/dev") + "\n"
        "mount -t proc proc " + quoted(root + "/proc") + "\n"
        "mount -t tmpfs tmpfs " + quoted(root + "/run") + "\n"
        "mount -t tmpfs -o mode=1777 tmpfs " + quoted(root + "/tmp") + "\n"
        "ip link set lo up\n"
        "for a in 192.0.2.1 192.0.2.2 192.0.2.10; do ip addr add $a/32 dev lo; done\n"
        "echo $self\n"
        "exec sleep infinity\n";
    int out[2];
    if (::pipe(out) != 0) return false;
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execlp("unshare", "unshare", "--mount", "--net", "--pid", "--fork", "--propagation",
               "private", "/bin/sh", "-ec", script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    children_.push_back(pid);
    std::string said;
    pollfd p{out[0], POLLIN, 0};
    char buf[64];
    while (said.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    holder_ = std::atoi(said.c_str());
    if (holder_ <= 0) {
      why_not_ = "this system lets no namespaces or overlays be made here";
      return false;
    }
    return true;
  }

  // The command that runs argv in the machine: its namespaces, its root, a
  // clean environment.
  [[nodiscard]] std::vector<std::string> entered(const std::vector<std::string>& argv) const {
    std::vector<std::string> all = {"nsenter",  "--target",
                                    std::to_string(holder_), "--mount",
                                    "--net",    "--pid",
                                    "--",       "chroot",
                                    root_.string(), "/usr/bin/env",
                                    "-i",       "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:"
                                                "/usr/bin:/sbin:/bin",
                                    "HOME=/root", "LANG=C.UTF-8"};
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
  }
  [[noreturn]] void exec_entered(const std::vector<std::string>& argv) const {
    std::vector<std::string> all = entered(argv);
    std::vector<char*> args;
    for (auto& a : all) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }

  testing_support::TempDir dir_;
  fs::path root_;
  pid_t holder_ = -1;
  std::vector<pid_t> children_;
  std::string why_not_;
};

}  // namespace recipes
