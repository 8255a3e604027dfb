// How fast a display file reaches the caller: the real door sends a 1 MB
// opening screen into a Unix socket pair, and a plain buffered writer sends
// the same bytes into another; each is timed from the file's first line
// reaching the caller to its last, the median of several runs, and the ratio printed.
// The caller's EXITINFO.BBS asks for no page pauses. Never fails a build: it
// prints what it measured and exits 0.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileSize = 1 << 20;
constexpr int kRuns = 15;
// The file's first and last lines: the caller starts timing when the first
// has arrived and stops when the last has (so the line's own opening, such
// as telnet's offers, is not counted).
const std::string kStartMark = "The art begins here.\r\n";
const std::string kEndMark = "End of the art, thank you for watching.\r\n";

// Colour art as a pack holds it: SGR changes, block and shade characters,
// spaces and a little text, about 80 bytes a line.
std::string make_ansi_art() {
  std::mt19937 rng(1994);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  std::string art = kStartMark + "\x1b[2J\x1b[H";
  while (art.size() + kEndMark.size() < kFileSize) {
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

std::string make_plain_text() {
  std::mt19937 rng(1995);
  static const char* const words[] = {"the", "caller", "votes", "on", "a", "question",
                                      "of", "board", "sysop", "answers", "today", "node"};
  std::string text = kStartMark;
  while (text.size() + kEndMark.size() < kFileSize) {
    std::string line;
    while (line.size() < 70) line += std::string(words[rng() % 12]) + " ";
    text += line + "\r\n";
  }
  return text + kEndMark;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The caller's side: reads fd until the end mark arrived (or the peer is
// gone, or 20 s passed); milliseconds from the start mark to the end mark,
// or -1.
double receive_until_mark(int fd) {
  std::vector<char> buf(1 << 16);
  std::string tail;
  Clock::time_point first{};
  bool started = false;
  auto give_up = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) {
      if (Clock::now() > give_up) return -1;
      continue;
    }
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) return -1;
    tail.append(buf.data(), static_cast<std::size_t>(n));
    if (!started) {
      if (tail.find(kStartMark) == std::string::npos) continue;
      started = true;
      first = Clock::now();
    }
    if (tail.find(kEndMark) != std::string::npos)
      return std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    if (tail.size() > 4 * kEndMark.size()) tail.erase(0, tail.size() - 2 * kEndMark.size());
  }
}

// The plain writer: a child that copies the file into the socket through
// stdio buffers, as cat or any buffered program would.
double plain_run(const std::string& path) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[1]);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::FILE* out = ::fdopen(fds[0], "wb");
    if (in == nullptr || out == nullptr) std::_Exit(1);
    char buf[BUFSIZ];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
    std::fflush(out);
    std::_Exit(0);
  }
  ::close(fds[0]);
  double ms = receive_until_mark(fds[1]);
  ::close(fds[1]);
  ::waitpid(pid, nullptr, 0);
  return ms;
}

double door_run(const std::string& dir, const std::vector<std::string>& options) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) std::_Exit(120);
    ::dup2(fds[0], 3);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (int fd = 4; fd < 64; ++fd) ::close(fd);
    std::vector<char*> argv;
    static char name[] = BALLOTRY_BIN;
    static char line[] = "--line=fd:3";
    argv.push_back(name);
    argv.push_back(line);
    for (const auto& o : options) argv.push_back(const_cast<char*>(o.c_str()));
    argv.push_back(nullptr);
    ::execv(BALLOTRY_BIN, argv.data());
    std::_Exit(127);
  }
  ::close(fds[0]);
  double ms = receive_until_mark(fds[1]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(fds[1]);
  return ms;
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

struct Case {
  const char* label;
  const char* file;  // the opening screen's name in the node
  bool ansi;
  std::vector<std::string> options;
};

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string art = make_ansi_art();
  const std::string text = make_plain_text();
  const Case cases[] = {
      {"1 MB ANSI art", "ballotry.ANS", true, {}},
      {"1 MB plain text", "ballotry.ASC", false, {}},
      {"1 MB ANSI art, --charset=utf8", "ballotry.ANS", true, {"--charset=utf8"}},
      {"1 MB ANSI art, --telnet", "ballotry.ANS", true, {"--telnet"}},
  };
  std::printf("display file to a caller on a Unix socket, median of %d runs, from the file's "
              "first line received to its last\n",
              kRuns);
  for (const Case& c : cases) {
    const std::string& bytes = c.ansi ? art : text;
    std::string dir = make_node(c.file, bytes);
    std::string path = dir + "/" + c.file;
    std::vector<double> door, plain;
    // Interleaved, so that a busy moment of the machine falls on both.
    for (int i = 0; i < kRuns; ++i) {
      plain.push_back(plain_run(path));
      door.push_back(door_run(dir, c.options));
    }
    double d = median(door), p = median(plain);
    if (d < 0 || p <= 0)
      std::printf("  %-32s  could not be measured (door %.2f ms, plain %.2f ms)\n", c.label, d, p);
    else
      std::printf("  %-32s  door %7.2f ms  plain writer %6.2f ms  ratio %5.1fx\n", c.label, d, p,
                  d / p);
    std::string cleanup = "rm -rf " + dir;
    (void)std::system(cleanup.c_str());
  }
  return 0;
}
