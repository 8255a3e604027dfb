// The door's face (the control record, the program's name, the default
// drop-file directory), all zero at process start, and the one session.
#include "doorkit/session.h"

#include <cstring>
#include <memory>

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
// fresh one is made in place, never on the stack.
Session the_session;

void remake() {
  std::destroy_at(&the_session);
  std::construct_at(&the_session);
}

}  // namespace

Session& session() { return the_session; }

void begin_session() {
  emu::catch_up();
  const Asked asked = the_session.asked;
  remake();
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
