// The kit's own shared state and internal operations: the session globals,
// the key buffer, the kernel's flags, and the entry points that the session,
// kernel, status line, chat, colour and display-file parts use of each other.
// Door programs use od.h instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "doorkit/od.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/files.h"

namespace odk {

// Session (start-up and shutdown).
extern char inited;
// Room for the drop-file directory: every drop file's path in it fits the
// kit's 256-byte path buffers.
constexpr std::size_t kDirCap = 240;
extern char ipath[kDirCap];
// The drop-file directory as the program named it in full (od_set_info_path);
// info_dir_too_long when it did not fit kDirCap.
extern char info_dir[kDirCap];
extern bool info_dir_too_long;
// The sysop's name given on the command line; empty when none.
extern char sysop_name_given[40];
extern char storestr[15][81];
extern std::uint8_t exitinfo[476];
extern std::uint8_t ext_exitinfo[1017];
extern od_int is_sysop;
extern od_int is_cosys;
// Line ends of the drop file as read, used when it is written back.
extern odp::LineEnd drop_line_end;

// Clocks, in ticks of the tick clock.
extern od_long last_activity;
extern od_long last_minute;
extern od_long last_statup;
[[nodiscard]] od_long ticks_now();

// Kernel flags.
extern char kernal_active;
extern char warned;
extern char last_status;
extern char in_chat;
extern char help_line;
extern char sysop_key;

// Colour last sent to the caller; 255 when unknown.
extern unsigned char cur_attrib;

// Every global of the kit back to its value at process start, the control
// record included; for running many sessions in one process.
void reset_globals();

// The key buffer.
void add_to_buffer(unsigned char c);
[[nodiscard]] int get_char();
[[nodiscard]] bool key_buffer_empty();
[[nodiscard]] bool key_buffer_full();
// Empties the key buffer without a kernel pass or a look at the line.
void reset_key_buffer();

// Path of file in directory, in a buffer shared by every call.
const char* makepath(const char* directory, const char* file);
// Name-casing of drop-file names and places.
void toname(char* text);

// Set once the caller's line has been opened at start-up.
extern char line_open;
// Set when asking the terminal turned ANSI on for a caller whose drop file
// said no ANSI.
extern char ansi_detected;

// Queues bytes for the caller only (when the line is open), without a flush:
// od_disp and the display-file emulator send through it. Kernel passes run
// only while the line waits for a caller who takes no output.
void transmit(const std::uint8_t* bytes, std::size_t n);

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
void emulator_reset();
void od_emulate(unsigned char c);
void info_code_f(unsigned char code);
void info_code_k(unsigned char code);

}  // namespace odk
