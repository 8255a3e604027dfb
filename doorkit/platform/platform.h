// The machine the kit runs on: one set of platform pieces for the process.
// A door's main installs them before the session opens (the Linux ones fill
// it with real devices); tests fill it with fakes.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "doorkit/platform/log.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/file_system.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/line.h"
#include "doorkit/platform/presenter.h"
#include "doorkit/platform/screen.h"
#include "doorkit/platform/waiter.h"

namespace odp {

// A caller whom the line itself names (a door server's handshake), with no
// drop file.
struct LineCaller {
  char name[36] = {};
  bool ansi = false;   // the caller's terminal shows ANSI
  unsigned rate = 0;   // the speed the caller's side told, 0 when none
};
enum class LineCallerFound { none, caller, refused };

struct Platform {
  Line* line = nullptr;            // the caller's line; used only when baud != 0
  Keyboard* keyboard = nullptr;    // the sysop's keys; null when headless
  Presenter* presenter = nullptr;  // mirrors the screen; null when headless
  Clock* clock = nullptr;
  Waiter* waiter = nullptr;
  FileSystem* files = nullptr;     // drop files, display files, directories
  // Called once the drop file has told whether the session is local, before
  // the screen is first drawn: lets the platform attach the local console.
  void (*open_console)(bool local_session) = nullptr;
  // Lets the drop file name where the caller is: descriptor fd, or standard
  // input and output when fd is -1; telnet when asked and the line is a
  // socket. A line named on the command line wins over the drop file.
  void (*drop_file_line)(int fd, bool telnet_if_socket) = nullptr;
  // Says in the sysop's log why the caller's line did not open: which device
  // or descriptor, and the system's reason err (an errno value, 0 if none).
  void (*report_line_failure)(int err) = nullptr;
  // Tells the line what the caller's terminal takes, once the drop file is
  // read: AVATAR codes carry raw parameter bytes, so no character-set
  // translation may touch them.
  void (*caller_modes)(bool avatar) = nullptr;
  // Asks the caller's terminal what it takes, once the line is open and
  // before the first screen, and sets the line's character set by the
  // answer. True when the terminal answered: it understands ANSI.
  bool (*probe_terminal)() = nullptr;
  // Ends the process with the exit code; the platform restores what it took.
  // Never returns. (Standard C++ lets no pointer carry [[noreturn]]; the
  // kit's callers end with an abort that is never reached.)
  void (*end_process)(int code) = nullptr;
  // Runs the sysop's command interpreter and waits for it; false when none.
  bool (*run_shell)() = nullptr;
  // True once the system or the board asked the door to stop (a hang-up or
  // termination signal); the kernel then ends the session as for carrier loss.
  bool (*stop_requested)() = nullptr;
  // Called while output waits for a caller who takes none, so the kit can
  // serve its clocks, the signals and the carrier meanwhile (a kernel pass,
  // which may end the session). Sets next to the tick by which it wants to
  // be called again; false when it could serve nothing (a pass is already
  // running, or the session is ending), and the line then waits only
  // briefly before it gives the caller up.
  bool (*output_blocked)(Ticks& next) = nullptr;
  // Takes one line of the sysop's log (no line end); standard error when
  // null.
  void (*write_log)(const char* line) = nullptr;
  // Asks the line who the caller is, before any drop file is looked for:
  // none when the line does not say (the drop file does), refused when it
  // may not carry a caller (the platform has logged why, and nothing was
  // written to the line).
  LineCallerFound (*caller_from_line)(LineCaller& caller) = nullptr;
  // True when the caller is on a line of its own (a connection, a terminal
  // that is not the sysop's, a line named on the command line), whatever a
  // drop file says; what names that line for the log goes into what.
  bool (*line_is_remote)(char* what, std::size_t cap) = nullptr;
  // The index of the first byte of bytes that is one of targets (at most
  // kMostTargets), or bytes.size(): the processor's fastest way, where the
  // platform has one (see byte_search.h).
  std::size_t (*first_of)(std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> targets) = nullptr;
};

// The most byte values Platform::first_of is asked for at once.
inline constexpr std::size_t kMostTargets = 5;

// The process-wide platform and the in-memory local screen.
extern Platform platform;
extern Screen screen;

// Flushes the line and pushes the local screen to the presenter, if any.
void flush_all();
// Lets the presenter, if any, draw a frame of the local screen when one is due.
inline void frame_due() {
  if (platform.presenter != nullptr) platform.presenter->frame(screen);
}

}  // namespace odp

