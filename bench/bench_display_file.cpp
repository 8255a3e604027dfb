// How fast a display file reaches the caller. The real door sends its
// opening screen into a Unix socket pair; cat sends the same bytes into
// another, and so does a plain loop of 64 KiB reads and writes. Each is
// timed from the file's first line reaching the caller to its last, the
// median of interleaved runs, and printed as ratios. The cases: dense ANSI
// art of 10 MB and 1 MB and plain text, on a code page 437, UTF-8 and telnet
// line, with no console and with the sysop's console on a pseudo-terminal;
// on a UTF-8 line also against cat of the file as the caller receives it,
// already in UTF-8, which tells the line's extra bytes from the door's work;
// with a console also when the console had drawn the file's end (the local
// screen's work is done after the caller has the file, or at a frame);
// and the start-up, from the door's start to the first byte the caller
// receives, against cat's. The caller's EXITINFO.BBS asks for no page
// pauses. Never fails a build: it prints what it measured and exits 0.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/caller_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMB = 1 << 20;
// The file's first and last lines: the caller starts timing when the first
// has arrived and stops when the last has (so the line's own opening, such
// as telnet's offers, is not counted).
const std::string kStartMark = "The art begins here.\r\n";
const std::string kEndMark = "End of the art, thank you for watching.\r\n";

// Dense colour art as a pack holds it: an SGR change every few cells, block
// and shade characters, spaces and a little text, about 80 bytes a line.
std::string make_ansi_art(std::size_t size) {
  std::mt19937 rng(1994);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  std::string art = kStartMark + "\x1b[2J\x1b[H";
  while (art.size() + kEndMark.size() < size) {
    std::string line;
    while (line.size() < 72) {
      switch (pick(4)) {
        case 0:
          line += "\x1b[" + std::to_string(pick(2)) + ";" + std::to_string(30 + pick(8)) + ";" +
                  std::to_string(40 + pick(8)) + "m";
          break;
        case 1:
          line.append(1 + pick(8), static_cast<char>(0xB0 + pick(4)));
          break;
        case 2:
          line.append(1 + pick(6), static_cast<char>(0xDB + pick(5)));
          break;
        case 3:
          line.append(1 + pick(4), ' ');
          line += "ballotry";
          break;
      }
    }
    art += line + "\x1b[0m\r\n";
  }
  return art + kEndMark;
}

std::string make_plain_text(std::size_t size) {
  std::mt19937 rng(1995);
  static const char* const words[] = {"the", "caller", "votes", "on", "a", "question",
                                      "of", "board", "sysop", "answers", "today", "node"};
  std::string text = kStartMark;
  while (text.size() + kEndMark.size() < size) {
    std::string line;
    while (line.size() < 70) line += std::string(words[rng() % 12]) + " ";
    text += line + "\r\n";
  }
  return text + kEndMark;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Times {
  double first_ms = -1;  // from the start of the writer to the start mark
  double body_ms = -1;   // from the start mark to the end mark
  Clock::time_point first_at{};  // when the start mark arrived
  double console_ms = -1;  // from the start mark to the console's drawing of the end mark
};

// The caller's side: reads fd until the end mark arrived (or the peer is
// gone, or 60 s passed).
Times receive_until_mark(int fd, Clock::time_point started) {
  std::vector<char> buf(1 << 16);
  std::string tail;
  Clock::time_point first{};
  bool seen_start = false;
  auto give_up = Clock::now() + std::chrono::seconds(60);
  Times t;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) {
      if (Clock::now() > give_up) return Times{};
      continue;
    }
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) return Times{};
    tail.append(buf.data(), static_cast<std::size_t>(n));
    if (!seen_start) {
      if (tail.find(kStartMark) == std::string::npos) continue;
      seen_start = true;
      first = Clock::now();
      t.first_at = first;
      t.first_ms = std::chrono::duration<double, std::milli>(first - started).count();
    }
    if (tail.find(kEndMark) != std::string::npos) {
      t.body_ms = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
      return t;
    }
    if (tail.size() > 4 * kEndMark.size()) tail.erase(0, tail.size() - 2 * kEndMark.size());
  }
}

// Runs child() in a process whose descriptor 3 is one end of a socket pair,
// and times what arrives at the other end.
template <class Child>
Times socket_run(Child&& child) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return Times{};
  Clock::time_point started = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[1]);
    if (fds[0] != 3) {
      ::dup2(fds[0], 3);
      ::close(fds[0]);
    }
    child();
    std::_Exit(127);
  }
  ::close(fds[0]);
  Times t = receive_until_mark(fds[1], started);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(fds[1]);
  return t;
}

// Starts argv with posix_spawn (no copy of the bench's large memory, so the
// start-up is the program's own): one end of a socket pair on descriptor
// 3, or on standard output for cat; in dir when given, /dev/null on the rest
// of 0 to 2. Times what arrives at the other end.
Times spawn_run(std::vector<std::string> args, const char* dir, bool socket_on_stdout,
                const std::function<void(Times&)>& before_kill = {}) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return Times{};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (dir != nullptr) posix_spawn_file_actions_addchdir_np(&fa, dir);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_RDWR, 0);
  if (socket_on_stdout) {
    posix_spawn_file_actions_adddup2(&fa, fds[0], 1);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[0], 3);
  }
  posix_spawn_file_actions_addclosefrom_np(&fa, 4);
  Clock::time_point started = Clock::now();
  pid_t pid = -1;
  int err = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[0]);
  Times t;
  if (err == 0) t = receive_until_mark(fds[1], started);
  if (err == 0 && t.body_ms >= 0 && before_kill) before_kill(t);
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(fds[1]);
  return t;
}

Times cat_run(const std::string& path) { return spawn_run({"cat", path}, nullptr, true); }

Times loop_run(const std::string& path) {
  return socket_run([&] {
    int in = ::open(path.c_str(), O_RDONLY);
    if (in < 0) std::_Exit(1);
    static char buf[64 * 1024];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0) {
      for (ssize_t done = 0; done < n;) {
        ssize_t w = ::write(3, buf + done, static_cast<std::size_t>(n - done));
        if (w <= 0) std::_Exit(1);
        done += w;
      }
    }
    std::_Exit(0);
  });
}

// The sysop's console: a pseudo-terminal whose other side is read all the
// time, as a terminal emulator would; it notes when the end mark's words
// were last drawn there.
class Console {
 public:
  Console() {
    int slave = -1;
    if (::openpty(&master_, &slave, name_, nullptr, nullptr) != 0) return;
    ::close(slave);
    reader_ = std::thread([this] {
      char buf[65536];
      std::string tail;
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n < 0) {
          // The door's end closes the last slave: wait for the next.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        tail.append(buf, static_cast<std::size_t>(n));
        if (tail.find(kConsoleMark) != std::string::npos) {
          drawn_at_ = Clock::now().time_since_epoch().count();
          tail.clear();
        }
        if (tail.size() > 2 * kConsoleMark.size())
          tail.erase(0, tail.size() - kConsoleMark.size());
      }
    });
  }
  ~Console() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
  }
  [[nodiscard]] bool ok() const { return master_ >= 0; }
  [[nodiscard]] const char* path() const { return name_; }
  // Waits up to 10 s for the end mark to be drawn after since; the time
  // from since, in ms, or -1.
  [[nodiscard]] double wait_drawn(Clock::time_point since) const {
    auto give_up = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < give_up) {
      Clock::time_point at{Clock::duration(drawn_at_.load())};
      if (at > since) return std::chrono::duration<double, std::milli>(at - since).count();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
  }

 private:
  // The end mark's last words, as the console draws them (a row of text in
  // one colour goes out in one piece).
  inline static const std::string kConsoleMark = "thank you for watching";
  int master_ = -1;
  char name_[128] = {};
  std::atomic<bool> stop_{false};
  std::atomic<Clock::rep> drawn_at_{0};
  std::thread reader_;
};

// With a console, the door runs on until the console has drawn the file's
// end, which is timed too.
Times door_run(const std::string& dir, const std::vector<std::string>& options,
               const Console* console) {
  // BENCH_DOOR names another build of the door, to compare two builds.
  const char* other = std::getenv("BENCH_DOOR");
  std::vector<std::string> args = {other != nullptr ? other : BALLOTRY_BIN, "--line=fd:3"};
  if (console != nullptr) args.push_back(std::string("--console=") + console->path());
  for (const auto& o : options) args.push_back(o);
  return spawn_run(args, dir.c_str(), false, [console](Times& t) {
    if (console != nullptr) t.console_ms = console->wait_drawn(t.first_at);
  });
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// A node directory whose caller takes ANSI and asked for no page pauses.
std::string make_node(const std::string& opening_name, const std::string& opening) {
  char tmpl[] = "/tmp/ballotry-bench-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::ofstream(dir + "/DORINFO1.DEF", std::ios::binary)
      << "Bench BBS\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nArt\r\nLover\r\n"
         "Here\r\n1\r\n10\r\n60\r\n";
  std::string exitinfo(476, '\0');
  exitinfo[241] = 9;
  exitinfo.replace(242, 9, "Art Lover");
  exitinfo[360] = 8 | 2;  // ANSI and screen clearing, no page pauses
  exitinfo[435] = 60;
  write_file(dir + "/EXITINFO.BBS", exitinfo);
  write_file(dir + "/" + opening_name, opening);
  return dir;
}

constexpr int kStartupRuns = 61;

struct Case {
  const char* label;
  const std::string* bytes;
  bool ansi;
  std::vector<std::string> options;
  bool console;
  int runs;
};

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string art10 = make_ansi_art(10 * kMB);
  const std::string art1 = make_ansi_art(kMB);
  const std::string text10 = make_plain_text(10 * kMB);
  const std::string text1 = make_plain_text(kMB);
  const std::vector<std::string> utf8 = {"--charset=utf8"}, telnet = {"--telnet"};
  const Case cases[] = {
      {"10 MB art, cp437", &art10, true, {}, false, 11},
      {"10 MB art, cp437, console", &art10, true, {}, true, 5},
      {"10 MB art, utf8", &art10, true, utf8, false, 11},
      {"10 MB art, utf8, console", &art10, true, utf8, true, 5},
      {"10 MB art, telnet", &art10, true, telnet, false, 11},
      {"10 MB art, telnet, console", &art10, true, telnet, true, 5},
      {"10 MB text, cp437", &text10, false, {}, false, 7},
      {"10 MB text, utf8", &text10, false, utf8, false, 7},
      {"1 MB art, cp437", &art1, true, {}, false, 15},
      {"1 MB art, cp437, console", &art1, true, {}, true, 9},
      {"1 MB art, utf8", &art1, true, utf8, false, 15},
      {"1 MB art, telnet", &art1, true, telnet, false, 15},
      {"1 MB text, cp437", &text1, false, {}, false, 15},
  };
  Console console;
  std::printf("display file to a caller on a Unix socket, medians of interleaved runs, from the "
              "file's first line received to its last; ratios to cat and to a 64 KiB "
              "read/write loop of the same file\n");
  // BENCH_ONLY=text runs only the cases whose label holds text (for perf).
  const char* only = std::getenv("BENCH_ONLY");
  for (const Case& c : cases) {
    if (only != nullptr && std::strstr(c.label, only) == nullptr) continue;
    if (c.console && !console.ok()) {
      std::printf("  %-28s  no pseudo-terminal for the console\n", c.label);
      continue;
    }
    const char* file = c.ansi ? "ballotry.ANS" : "ballotry.ASC";
    std::string dir = make_node(file, *c.bytes);
    std::string path = dir + "/" + file;
    const bool utf8_line =
        std::find(c.options.begin(), c.options.end(), "--charset=utf8") != c.options.end();
    const std::string received = dir + "/received.utf8";
    if (utf8_line) write_file(received, testing_support::caller_bytes(*c.bytes, false, true));
    std::vector<double> door, cat, loop, cat_received, drawn;
    // Interleaved, so that a busy moment of the machine falls on all of them.
    for (int i = 0; i < c.runs; ++i) {
      if (utf8_line) cat_received.push_back(cat_run(received).body_ms);
      Times tc = cat_run(path);
      Times tl = loop_run(path);
      Times td = door_run(dir, c.options, c.console ? &console : nullptr);
      cat.push_back(tc.body_ms);
      loop.push_back(tl.body_ms);
      door.push_back(td.body_ms);
      if (c.console) drawn.push_back(td.console_ms);
    }
    double d = median(door), k = median(cat), l = median(loop), r = median(cat_received);
    if (d < 0 || k <= 0 || l <= 0) {
      std::printf("  %-28s  could not be measured (door %.2f ms, cat %.2f ms, loop %.2f ms)\n",
                  c.label, d, k, l);
    } else {
      std::printf("  %-28s  door %8.2f ms  cat %7.2f ms  loop %7.2f ms  %5.2fx cat  %5.2fx loop",
                  c.label, d, k, l, d / k, d / l);
      // The same bytes the caller receives, sent by cat: the floor of the line.
      if (utf8_line && r > 0)
        std::printf("  cat of UTF-8 %7.2f ms  %5.2fx it", r, d / r);
      // When the sysop's console showed the file's end: its held-back work
      // done after the caller had the file.
      if (c.console) std::printf("  console drawn %7.2f ms", median(drawn));
      std::printf("\n");
    }
    std::error_code gone;
    std::filesystem::remove_all(dir, gone);
  }
  // The start-up, in many short runs: a start takes about 2 ms, so one
  // busy moment moves a median of few.
  const char* startup_label = "start-up to first byte";
  if (only == nullptr || std::strstr(startup_label, only) != nullptr) {
    std::string dir = make_node("ballotry.ANS", art1);
    std::vector<double> startup_door, startup_cat;
    for (int i = 0; i < kStartupRuns; ++i) {
      startup_cat.push_back(cat_run(dir + "/ballotry.ANS").first_ms);
      startup_door.push_back(door_run(dir, {}, nullptr).first_ms);
    }
    double sd = median(startup_door), sc = median(startup_cat);
    if (sd > 0 && sc > 0)
      std::printf("  %-28s  door %8.2f ms  cat %7.2f ms  %5.2fx cat  (%d runs)\n", startup_label,
                  sd, sc, sd / sc, kStartupRuns);
    std::error_code gone;
    std::filesystem::remove_all(dir, gone);
  }
  return 0;
}
