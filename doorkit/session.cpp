// The door's face (the control record, the program's name, the default
// drop-file directory), all zero at process start, and the one session.
#include "doorkit/session.h"

#include <cstring>
#include <memory>
#include <span>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

od_control_t od_control;
char od_program_name[40];
const char* od_program_version;
const char* od_program_usage;
const char* od_program_help;
char default_path[60];

namespace odk {

namespace {

// Static storage: the session is large (a drop file's whole image), and a
// fresh one is made in place, never on the stack. Constant-initialised: no
// code writes it as the process starts, and its pages come into memory only
// as the session uses them.
constinit Session the_session;
// A fresh session, to tell whether the_session still is one.
constexpr Session kFresh{};

void remake() {
  std::destroy_at(&the_session);
  std::construct_at(&the_session);
}

// True when the session holds, byte for byte, what a fresh one holds.
bool still_fresh() {
  std::span<const std::byte> now = std::as_bytes(std::span(&the_session, 1));
  std::span<const std::byte> fresh = std::as_bytes(std::span(&kFresh, 1));
  return std::memcmp(now.data(), fresh.data(), now.size()) == 0;
}

}  // namespace

Session& session() { return the_session; }

void begin_session() {
  emu::catch_up();
  const Asked asked = the_session.asked;
  // A session still fresh (the process's first, or the one after
  // end_session) is left as it is: making it again would write, and so
  // bring into memory, every page of it as the door starts, where the
  // comparison only reads them.
  the_session.asked = kFresh.asked;
  if (!still_fresh()) remake();
  the_session.asked = asked;
}

void end_session() {
  emu::catch_up();
  remake();
}

void start_fresh() {
  emu::catch_up();
  remake();
  od_control = od_control_t{};
  std::memset(od_program_name, 0, sizeof od_program_name);
  od_program_version = od_program_usage = od_program_help = nullptr;
  std::memset(default_path, 0, sizeof default_path);
  odp::screen.reset();
  odp::platform = odp::Platform{};
}

}  // namespace odk
