// Runs a whole door session, or any piece of kit code, in the test's own
// process on the fake platform, and brings back what the caller received, the
// local screen, the line services called and the exit code.
//
// Each run starts from a fresh kit (odk::start_fresh), so its state is as at
// process start, as it is for a real door.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "doorkit/platform/fake/fake_world.h"
#include "doorkit/platform/screen.h"

namespace testing_support {

struct DoorRun {
  int exit_code = -1;       // the code given to the process end; 99 for a hung door
  bool ended_by_seam = false;  // true unless the door hung or the directory was missing
  std::string caller;       // bytes the caller received
  std::string services;     // line services, in order
  odp::Screen screen;       // the local screen at the end
  int transmit_calls = 0;
  int writes = 0;            // flushes that carried bytes (a write() each on a real line)
  long waits = 0;
  long unflushed_waits = 0;  // waits begun with output still held back
  odp::Ticks ticks = 0;     // the clock at the end

  // Screen row y (1-based) as text, trailing blanks kept.
  [[nodiscard]] std::string row(int y) const;
};

// A scratch directory removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  [[nodiscard]] std::string read(const std::string& name) const;
  [[nodiscard]] bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Starts a fresh kit, makes dir the current directory (the test's own is put
// back afterwards), installs world as the platform and runs body, which runs
// kit code, until the kit ends the session through the world's process end.
// When body returns without that, the run ends with exit code 200; when the
// door waits with nothing left to happen, with 99 (98: dir cannot be entered).
DoorRun run_session(const std::filesystem::path& dir, odp::fake::World& world,
                    const std::function<void()>& body);

// A remote caller (2400 baud, ANSI unless told otherwise, minutes left) on
// a DORINFO1.DEF written into dir: the session opens, what the caller
// received so far is forgotten, body runs, and the door ends with exit
// code 10 (unless the session ended inside body).
DoorRun remote_session(const TempDir& dir, odp::fake::World& world,
                       const std::function<void()>& body, bool ansi = true, int minutes = 60);

// Sends a standard stream (stdout or stderr) into file, named from the
// current directory, for the rest of the run: for a body that checks what the
// kit writes there. The run puts the stream back when it ends, and calls off
// a watchdog alarm (::alarm) the body set.
void capture_stream(std::FILE* stream, const char* file);

// A DORINFO1.DEF for a caller; rate 0 is a local session.
std::string dorinfo(const std::string& first, const std::string& last, int rate,
                    bool ansi = true, int minutes = 60,
                    const std::string& bbs = "Test BBS",
                    const std::string& sysop_first = "Sam",
                    const std::string& sysop_last = "Sysop");

// An EXITINFO.BBS record (no extension) for an AVATAR caller named name
// (none when empty): ANSI, screen clearing and page pauses, AVATAR, and
// minutes left in the call.
std::string avatar_exitinfo(const std::string& name, int minutes);

// Escapes control bytes for readable test failures.
std::string visible(const std::string& bytes);

}  // namespace testing_support
