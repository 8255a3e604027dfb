// The kit's internal operations: the entry points that the session, kernel,
// key buffer, status line, chat, colour and display-file parts use of each
// other. Their state is the session's (session.h). Door programs use od.h
// instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "doorkit/od.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/files.h"
#include "doorkit/session.h"

namespace odk {

// The exit code of a session that could not start (no drop file, a drop file
// cut short, no line to the caller, an rlogin caller refused): apart from
// every code a session that ran ends with, so the board, a socket server or
// systemd sees the failure.
inline constexpr int kStartupFailed = 6;

// Opens the session when it is not open yet: every operation of the door's
// face that sends, reads, waits or sets a colour begins with it.
void open_session();

// Bytes to the caller and, with local_echo, to the local screen, with no
// kernel pass: what od_disp sends between its two passes.
void put_out(const char* bytes, std::size_t n, bool local_echo);
// A text to both sides.
void put_out(const char* text);
// The colour as od_set_attrib sets it, once the session is open.
void set_colour(unsigned char attribute);
// The next key from the key buffer, a kernel pass before each look; with
// wait, it waits for one (a code 0 is passed over), else 0 means none.
// Codes 128 to 255 come back negative.
[[nodiscard]] od_int next_key(bool wait);

// While a line input runs (od_input_str, od_edit_line), what the caller has
// typed into it so far: length characters at text, shown on both sides
// after the door's prompt. One scope at a time; a scope inside another
// (a hook that reads a line) puts the outer one back as it ends.
class LineInputScope {
 public:
  LineInputScope(const char* text, const od_int& length);
  ~LineInputScope();
  LineInputScope(const LineInputScope&) = delete;
  LineInputScope& operator=(const LineInputScope&) = delete;

 private:
  LineInput outer_;
};

// A message of the kit's own to both sides (a time warning, say). Inside a
// line input it starts on a line of its own and, unless the session ends
// with it, the text typed so far is shown again under it; anywhere else it
// goes out as it is.
void kit_message(const char* text, bool session_ends = false);
// The kit breaks into a line input for longer (the chat, the shell), with
// first_text as the first thing it sends (null when it sends nothing):
// that starts on a line of its own, and the line input stands aside, as
// returned, until line_input_resumes puts it back and shows the text typed
// so far again. Outside a line input nothing is sent, and what is returned
// puts nothing back.
[[nodiscard]] LineInput line_input_breaks(const char* first_text);
void line_input_resumes(const LineInput& aside);

// Clocks, in ticks of the tick clock.
[[nodiscard]] od_long ticks_now();

// The key buffer.
void add_to_buffer(unsigned char c);
[[nodiscard]] int get_char();
[[nodiscard]] bool key_buffer_empty();
// Free slots in the key buffer.
[[nodiscard]] int key_buffer_room();
// True when the caller's next bytes wait in the line for room in the key
// buffer (for as many keys as the next of them may give).
[[nodiscard]] bool caller_input_blocked();

// Path of file in directory, in a buffer shared by every call.
const char* makepath(const char* directory, const char* file);

// True when the session talks to a caller on a line that is open: not a
// local session, and the line opened at start-up and not yet released.
[[nodiscard]] bool line_usable();

// Queues bytes for the caller only (when the line is open), without a flush:
// od_disp and the display-file emulator send through it. Kernel passes run
// only while the line waits for a caller who takes no output.
void transmit(const std::uint8_t* bytes, std::size_t n);

// The clear of an ANSI caller's screen: the cursor home and the whole screen
// erased, which every ANSI terminal takes; terminals of today ignore the
// form feed that clears a BBS terminal's, an AVATAR terminal's and a plain
// one's screen.
inline constexpr char kAnsiClear[] = "\x1b[H\x1b[2J";
inline constexpr char kFormFeed = 12;
// True when the caller's screen is cleared with kAnsiClear.
[[nodiscard]] inline bool caller_takes_ansi_clear() {
  return od_control.caller_ansi && !od_control.od_avatar;
}

// While the caller's output waits, the kernel goes on serving the signals,
// the carrier and the time limit; inside a pass (or once the session is
// ending) nothing more can be served. Given to the line when it opens.
bool serve_while_output_waits(odp::Ticks& next);

// Blocks until a key may be waiting or the next kernel timer falls due.
void wait_for_input();
// The tick at which the kernel next has something to do on its own.
[[nodiscard]] od_long next_kernel_deadline();

// Status line (rows 24 and 25 of the local screen).
void store_cursor();
void restore_cursor();
void status_create();
void status_refresh();
void status_help_row();

// Sysop chat, run by the kernel.
void chat();
// The sysop's shell, run by the kernel.
void dos_shell();

// Display files: the local emulator and its information codes.
namespace emu {
// Sends a run of a display file to the caller, each form feed as
// kAnsiClear when the caller takes that; no_form_feed tells that the caller
// has already looked and found none.
void send_file_bytes(std::span<const std::uint8_t> bytes, bool no_form_feed = false);
// Emulates a run of display-file bytes on the local screen, sending them to
// the caller in one write (information codes excepted, whose items go out in
// their place and in order). The same as od_emulate for each byte.
void emulate_text(std::span<const std::uint8_t> bytes);
// A run of a display file that holds no information code goes to the caller
// at once and its local effect waits: the run is noted as where it lies in
// the open file (handle file, from offset) and is read again and emulated
// when anything next uses the screen or the emulator (the console's next
// frame, when there is a console). False when the run must be emulated now
// (with emulate_text); nothing is sent then. no_info_code tells that the
// caller has already looked and found none, nor a form feed that
// send_file_bytes turns into the ANSI clear.
bool send_held_back(std::span<const std::uint8_t> bytes, int file, std::uint64_t offset,
                    bool no_info_code = false);
// True when held-back work still has to read the open file.
[[nodiscard]] bool held_back_on(int file);
// Hands the open file to the held-back work when that still needs it (true:
// the file is then closed once the work is done); false when it does not.
bool keep_file_for_held_back(int file);
// Does all the held-back work, so the screen and the emulator stand as if
// nothing had waited.
void catch_up();
}  // namespace emu
void emulator_reset();
void od_emulate(unsigned char c);
void info_code_f(unsigned char code);
void info_code_k(unsigned char code);

}  // namespace odk
