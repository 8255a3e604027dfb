// Every piece of the kit's own state, in one object: the door's session.
//
// od_init begins a fresh session and od_exit ends it; start_fresh puts the
// whole kit back as at process start, for tests and fuzzing that run many
// sessions in one process. Each member starts at its default initialiser, so
// a fresh session is a new object made in place.
//
// What is not here lives with its owner:
// - the door's face, which a door fills before od_init and which no session
//   start touches: od_control, od_program_name and the door's other names,
//   and default_path (od.h);
// - the installed platform and the in-memory local screen: odp::platform
//   and odp::screen (platform/platform.h);
// - the Linux platform's own process state (its devices, options, signal
//   handlers, saved terminal modes, the descriptors the board handed over):
//   platform/linux/, put back by the process's end (and by
//   odp::uninstall_linux_platform for tests that install it in their own
//   process);
// - a door's own state, which is the door's: the voting booth keeps all of
//   its own in one ballotry::Booth (poll/booth.h), made fresh as each run
//   of the door starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "doorkit/caller_keys.h"
#include "doorkit/cmdline.h"
#include "doorkit/dropfiles/drop_image.h"
#include "doorkit/emulator/emulator.h"
#include "doorkit/od.h"
#include "doorkit/platform/files.h"
#include "doorkit/platform/platform.h"
#include "doorkit/platform/screen.h"

namespace odk {

// Room for the drop-file directory: every drop file's path in it fits the
// kit's 256-byte path buffers.
constexpr std::size_t kDirCap = 240;

// What the door asked for before the session opened; kept when od_init
// begins the session.
struct Asked {
  // The drop-file directory as the program named it in full
  // (od_set_info_path); info_dir_too_long when it did not fit kDirCap.
  char info_dir[kDirCap] = {};
  bool info_dir_too_long = false;
  // The sysop's name given on the command line; empty when none.
  char sysop_name_given[40] = {};
  // The board's name given on the command line; empty when none.
  char board_name_given[40] = {};
  // The time of a caller whom the line names (rlogin), in minutes.
  int line_minutes = 60;
  // What the kit's options on the command line asked for; the session
  // opens on the platform by them.
  CmdLine cmd_line{};
};

// Start-up: whether the session is open, where its drop file is, the line.
struct Startup {
  char inited = 0;
  // The drop-file directory in use.
  char ipath[kDirCap] = {};
  // Set once the caller's line has been opened at start-up.
  char line_open = 0;
  // Set when asking the terminal turned ANSI on for a caller whose drop file
  // said no ANSI.
  char ansi_detected = 0;
  // makepath's result, shared by every call.
  char made_path[256] = {};
};

// Keys waiting for the door: a ring of 63 (one slot stays free).
struct KeyBuffer {
  static constexpr int kSize = 64;
  unsigned char keys[kSize] = {};
  od_int head = 0;
  od_int tail = 0;
};

// The caller's bytes on their way to the key buffer: the escape sequences
// taken out, and when the last byte of one that is still open came.
struct CallerInput {
  CallerKeys keys{};
  od_long last_byte = 0;
};

// The kernel's clocks, in ticks of the tick clock, and its flags.
struct Kernel {
  od_long last_activity = 0;
  od_long last_minute = 0;
  od_long last_statup = 0;
  char active = 0;  // a pass is running, or the session is ending
  char warned = 0;
  char last_status = 0;
  char in_chat = 0;
  char help_line = 0;
  char sysop_key = 0;
};

// The caller's window, colour and cursor while the status line is drawn.
// One copy: drawings never nest.
struct StatusLine {
  odp::TextInfo user_text{};
  bool user_scroll = true;
};

// The sysop's chat.
struct Chat {
  static constexpr int kWordMax = 70;
  // The characters typed since the last blank or line break.
  std::array<char, kWordMax + 1> word{};
  std::int8_t word_len = 0;
  // Characters standing on the current line.
  std::int8_t column = 0;
  // Backspaces and blanks that erase a carried word, and the closing zero.
  std::array<char, 2 * kWordMax + 1> erase{};
  // The colour in use is the sysop's.
  char sysop_color = 0;
};

// The sysop's shell.
struct Shell {
  // The whole local screen while the shell runs.
  std::array<odp::Cell, odp::Screen::kCols * odp::Screen::kRows> screen{};
  // The working directory when the shell started, with room for the longest
  // path a system hands out.
  char start_dir[4096] = {};
};

// Display files, the local emulator and formatted text.
struct Display {
  emu::Emulator emulator{};
  emu::ScreenEffects local_screen{odp::screen};
  // A display file's lines come in pieces of at most this many bytes, each
  // counted as a line; the buffer holds a candidate file name while the
  // kinds are tried.
  static constexpr std::size_t kLineMax = 255;
  char line[kLineMax + 1] = {};
  // A display file's bytes, read a large block at a time.
  std::array<std::uint8_t, 128 * 1024> block{};
  // od_printf's expanded text, cut at 254 characters.
  char printed[255] = {};
  // The runs of a display file whose local effect waits for someone to use
  // the screen (emu::send_held_back): where each lies in the file, in order.
  struct HeldRun {
    std::uint64_t offset;
    std::size_t length;
  };
  static constexpr std::size_t kHeldMax = 64;
  // Every run's local effect done before it is sent, none held back: the
  // screen drawn as it goes, which the held-back work must match.
  bool draw_as_it_goes = false;
  std::array<HeldRun, kHeldMax> held{};
  std::size_t held_count = 0;
  int held_file = -1;
  bool held_file_kept = false;  // the file is the held-back work's to close
  // The held-back runs, read again a piece at a time.
  std::array<std::uint8_t, 16 * 1024> reread{};
};

// The line input that runs, if any: what the caller typed into it so far
// (LineInputScope, kit.h).
struct LineInput {
  const char* text = nullptr;
  const od_int* length = nullptr;
};

// The door's line being edited (od_edit_line): the door's buffer is
// changed only when Enter ends the edit.
struct LineEdit {
  static constexpr std::size_t kMax = 32767;  // the most an od_int size leaves
  std::array<char, kMax> text{};
};

// Ending the session: the exit code od_exit was given, for the exit hook;
// -1 while the session is not ending.
struct Ending {
  int exit_code = -1;
};

// Files every node of the door shares (od_read_shared, od_update_shared).
struct SharedFiles {
  // How long the last lock took to get, or to give up on.
  long long last_lock_wait_us = 0;
  // The last fault written in the sysop's log, until a call succeeds: the
  // same one again (a file that stays unreadable, read for every menu; a
  // lock that stays held) is not.
  char last_fault[odp::kLogLineCap] = {};
};

// The colour last sent to the caller.
struct Colour {
  static constexpr unsigned char kUnknown = 255;
  unsigned char cur_attrib = kUnknown;
};

struct Session {
  Asked asked;
  Startup start;
  DropImage drop;
  KeyBuffer keys;
  Kernel kernel;
  StatusLine status;
  Chat chat;
  Shell shell;
  Display display;
  Colour colour;
  CallerInput caller_input;
  LineInput line_input;
  LineEdit line_edit;
  Ending ending;
  SharedFiles shared_files;
};

// The one session of the process.
[[nodiscard]] Session& session();

// A fresh session in place of the one there, keeping what the door asked for
// before it opened; od_init begins with it.
void begin_session();
// The session over: every piece back to its start. od_exit ends with it,
// just before the process ends.
void end_session();

// The kit as at process start: the session, od_control, od_program_name,
// default_path, the local screen and the installed platform. For tests and
// fuzzing that run many sessions in one process; a door never needs it.
void start_fresh();

}  // namespace odk
