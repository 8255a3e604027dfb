// The sysop's log: one line for each fault that a sysop needs to fix (the
// path, the device, the system's reason). Never the caller's screen.
#pragma once

namespace odp {

// The door's name, as the log and the command line give it: od_program_name,
// or "door" when the door has none.
[[nodiscard]] const char* door_name();

// Writes "<door>: <text>" as one line: to the platform's log when one is
// installed, else to standard error.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a whole line of the log (its "<door>: " included) to standard
// error: where log_line goes without a platform's log, and where that log
// sends it when standard error is the sysop's.
void log_to_standard_error(const char* line);

// The longest line the log takes; a longer one is cut.
inline constexpr int kLogLineCap = 1024;

}  // namespace odp
