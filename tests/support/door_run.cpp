#include "tests/support/door_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "doorkit/platform/platform.h"

namespace testing_support {

namespace {

int g_result_fd = -1;

void write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void put_u32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void put_str(std::string& s, const std::string& v) {
  put_u32(s, static_cast<uint32_t>(v.size()));
  s += v;
}

[[noreturn]] void report_and_exit(int code) {
  auto* w = odp::fake::current_world();
  std::string out;
  put_u32(out, static_cast<uint32_t>(code));
  put_str(out, w->line.tx);
  put_str(out, w->line.services);
  put_u32(out, static_cast<uint32_t>(w->line.transmit_calls));
  put_u32(out, static_cast<uint32_t>(w->waiter.waits));
  put_u32(out, static_cast<uint32_t>(w->line.writes));
  put_u32(out, static_cast<uint32_t>(w->waiter.unflushed_waits));
  put_u32(out, static_cast<uint32_t>(w->clock.ticks));
  for (int y = 1; y <= odp::Screen::kRows; ++y)
    for (int x = 1; x <= odp::Screen::kCols; ++x) {
      out += static_cast<char>(odp::screen.at(x, y).ch);
      out += static_cast<char>(odp::screen.at(x, y).attr);
    }
  auto ti = odp::screen.gettextinfo();
  out.append(reinterpret_cast<const char*>(&ti), sizeof ti);
  write_all(g_result_fd, out.data(), out.size());
  ::close(g_result_fd);
  std::_Exit(code & 0xFF);
}

uint32_t get_u32(const std::string& s, size_t& at) {
  uint32_t v = 0;
  if (at + 4 <= s.size()) std::memcpy(&v, s.data() + at, 4);
  at += 4;
  return v;
}

std::string get_str(const std::string& s, size_t& at) {
  uint32_t n = get_u32(s, at);
  std::string v = at + n <= s.size() ? s.substr(at, n) : std::string();
  at += n;
  return v;
}

}  // namespace

std::string DoorRun::row(int y) const {
  char buf[odp::Screen::kCols + 1];
  screen.row_text(y, 1, odp::Screen::kCols, buf);
  return buf;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ballotry-test-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  path_ = made != nullptr ? made : tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(path_ / name, std::ios::binary);
  f << bytes;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream f(path_ / name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

DoorRun run_in_child(const std::filesystem::path& dir, odp::fake::World& world,
                     const std::function<void()>& body) {
  int fds[2];
  DoorRun run;
  if (::pipe(fds) != 0) return run;
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    g_result_fd = fds[1];
    if (::chdir(dir.c_str()) != 0) std::_Exit(98);
    world.install();
    odp::platform.end_process = report_and_exit;
    body();
    odp::flush_all();
    report_and_exit(200);
  }
  ::close(fds[1]);
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (data.empty()) {
    run.exit_code = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    return run;
  }
  size_t at = 0;
  run.ended_by_seam = true;
  run.exit_code = static_cast<int>(get_u32(data, at));
  run.caller = get_str(data, at);
  run.services = get_str(data, at);
  run.transmit_calls = static_cast<int>(get_u32(data, at));
  run.waits = get_u32(data, at);
  run.writes = static_cast<int>(get_u32(data, at));
  run.unflushed_waits = get_u32(data, at);
  run.ticks = static_cast<odp::Ticks>(get_u32(data, at));
  for (int y = 1; y <= odp::Screen::kRows; ++y)
    for (int x = 1; x <= odp::Screen::kCols; ++x) {
      odp::Cell c{static_cast<uint8_t>(data[at]), static_cast<uint8_t>(data[at + 1])};
      at += 2;
      run.screen.puttext(x, y, x, y, std::span<const odp::Cell>(&c, 1));
    }
  odp::TextInfo ti{};
  if (at + sizeof ti <= data.size()) std::memcpy(&ti, data.data() + at, sizeof ti);
  run.screen.window(ti.winleft, ti.wintop, ti.winright, ti.winbottom);
  run.screen.gotoxy(ti.curx, ti.cury);
  run.screen.textattr(ti.attribute);
  return run;
}

std::string dorinfo(const std::string& first, const std::string& last, int rate, bool ansi,
                    int minutes, const std::string& bbs, const std::string& sysop_first,
                    const std::string& sysop_last) {
  std::string s;
  s += bbs + "\r\n";
  s += sysop_first + "\r\n";
  s += sysop_last + "\r\n";
  s += rate == 0 ? "COM0\r\n" : "COM1\r\n";
  s += std::to_string(rate) + " BAUD,N,8,1\r\n";
  s += "0\r\n";
  s += first + "\r\n";
  s += last + "\r\n";
  s += "Springfield\r\n";
  s += ansi ? "1\r\n" : "0\r\n";
  s += "100\r\n";
  s += std::to_string(minutes) + "\r\n";
  return s;
}

std::string visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) out += "\\e";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 32 || c >= 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else out += static_cast<char>(c);
  }
  return out;
}

}  // namespace testing_support
