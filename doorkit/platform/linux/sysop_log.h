// The sysop's log on Linux. Standard error, as a program's diagnostics go,
// unless standard error is the caller's own connection (inetd, xinetd and a
// systemd socket unit with StandardError=socket hand the door its caller on
// standard input, output and error alike; a getty or telnetd a terminal) or
// was closed: then the system log (syslog, ident the door's name, as
// "ballotry", facility user), so that nothing meant for the sysop reaches
// the caller's screen. A file the sysop names (--log=FILE) takes every line
// in place of both.
#pragma once

namespace odp {

enum class LogSink { standard_error, system_log, file };

// Where a line goes: the file when one is open; else the system log when
// standard error was closed when the door started, or is the caller's line
// in a session not known to be local (a local session has no caller: its
// standard error is the sysop's).
[[nodiscard]] LogSink choose_log_sink(bool file_open, bool stderr_open, bool stderr_is_line,
                                      bool session_local);

// Opens the file named (appending, made 0640 when new: it names the board's
// paths and devices, for the sysop and their group); an empty path names
// none. A file that cannot be opened is said in the log that takes its place.
void open_sysop_log(const char* path);
// Closes the file, for the platform's uninstall.
void close_sysop_log();

// The session is known to be local (true) or remote, once its drop file is
// read.
void sysop_log_session_local(bool local);

// True when descriptor 2 is the same open file as a descriptor of the
// caller's line (the same socket, pipe or terminal) or as its serial device.
[[nodiscard]] bool stderr_is_callers_line();

// The platform's write_log: one line to the sink chosen now.
void write_linux_log(const char* line);

}  // namespace odp
