/*
 * Runs a piece of kit code against a fake world inside the test process and gathers the results
 * into a DoorRun. run_session resets the kit, enters the test's directory, installs the world and
 * turns the two fake-platform exceptions it catches into exit codes; remote_session wraps it with
 * a drop file and an opened session. Captured streams wait in a global list, which run_session
 * empties before it goes back to the old directory. The other helpers build files a door reads and
 * make bytes readable.
 */
#include "tests/support/door_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "doorkit/platform/linux/file_system.h"
#include "doorkit/platform/platform.h"
#include "doorkit/session.h"

namespace testing_support {

namespace {

// Streams captured during the run, with descriptors that put them back.
struct Captured {
  std::FILE* stream;
  int saved;
};
std::vector<Captured> g_captured;

// Undoes captures newest first: when one stream was captured twice, the second saved descriptor is
// the first file, so only the reverse order ends on the original destination.
void end_captures() {
  ::alarm(0);
  for (auto it = g_captured.rbegin(); it != g_captured.rend(); ++it) {
    // Text still buffered belongs to the capture file, so it has to go out before the descriptor
    // is switched back.
    std::fflush(it->stream);
    ::dup2(it->saved, ::fileno(it->stream));
    ::close(it->saved);
  }
  g_captured.clear();
}

}  // namespace

void capture_stream(std::FILE* stream, const char* file) {
  // Anything buffered earlier goes to the old destination; otherwise it would turn up in the
  // capture file.
  std::fflush(stream);
  const int fd = ::fileno(stream);
  const int to = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (to < 0) return;
  g_captured.push_back({stream, ::dup(fd)});
  ::dup2(to, fd);
  ::close(to);
}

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

DoorRun run_session(const std::filesystem::path& dir, odp::fake::World& world,
                    const std::function<void()>& body) {
  DoorRun run;
  std::error_code ec;
  const std::filesystem::path back = std::filesystem::current_path(ec);
  odk::start_fresh();
  std::filesystem::current_path(dir, ec);
  if (ec) {
    run.exit_code = 98;
    return run;
  }
  // The tests' drop files, display files and shared files lie on the real
  // disk, in the test's own directory.
  world.install(odp::linux_file_system());
  int code = 200;  // the body returned without the kit ending the session
  try {
    body();
    odp::flush_all();
  } catch (const odp::fake::ProcessEnd& end) {
    code = end.code;
  } catch (const odp::fake::WaitsForever&) {
    end_captures();
    std::filesystem::current_path(back, ec);
    odk::start_fresh();
    // A hung run reports only this code; the caller's bytes, the screen and the counts keep their
    // defaults.
    run.exit_code = 99;
    return run;
  }
  end_captures();
  std::filesystem::current_path(back, ec);
  run.ended_by_seam = true;
  run.exit_code = code;
  run.caller = world.line.tx;
  run.services = world.line.services;
  run.transmit_calls = world.line.transmit_calls;
  run.waits = world.waiter.waits;
  run.writes = world.line.writes;
  run.unflushed_waits = world.waiter.unflushed_waits;
  run.ticks = world.clock.ticks;
  // Copied before the start_fresh below, since the screen is global state of the kit and not part
  // of world.
  run.screen = odp::screen;
  // Nothing of the run stays behind for code the test runs afterwards: the
  // world the platform points at goes with the test.
  odk::start_fresh();
  return run;
}

DoorRun remote_session(const TempDir& dir, odp::fake::World& world,
                       const std::function<void()>& body, bool ansi, int minutes) {
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, ansi, minutes));
  return run_session(dir.path(), world, [&] {
    od_init();
    // Only the received bytes are forgotten; whatever od_init added to the services and counts
    // stays in the run's totals.
    world.line.tx.clear();
    body();
    od_exit(10, FALSE);
  });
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

std::string avatar_exitinfo(const std::string& name, int minutes) {
  std::string record(476, '\0');
  // For "Ann Lee" byte 241 holds 7 and the text fills 242 to 248; a name has to fit in 35 bytes,
  // or it would run on past its field.
  record[241] = static_cast<char>(name.size());  // the name, a Pascal string of 35
  record.replace(242, name.size(), name);
  record[360] = 8 | 6;  // ANSI, screen clearing, page pauses
  record[392] = 2;      // AVATAR
  record[435] = static_cast<char>(minutes);
  return record;
}

std::string visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) out += "\\e";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 32 || c >= 127) {
      // Byte 7 becomes \x07: four characters and the terminator, within the 8 bytes.
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else out += static_cast<char>(c);
  }
  return out;
}

}  // namespace testing_support
