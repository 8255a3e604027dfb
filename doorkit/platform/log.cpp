/*
 * Builds each log line in a stack buffer, prefix first, then hands it without a line end to one
 * sink.
 */
#include "doorkit/platform/log.h"

#include <cstdarg>
#include <cstdio>

#include "doorkit/od.h"
#include "doorkit/platform/platform.h"

namespace odp {

const char* door_name() { return od_program_name[0] != 0 ? od_program_name : "door"; }

void log_line(const char* format, ...) {
  char text[kLogLineCap];
  int n = std::snprintf(text, sizeof text, "%s: ", door_name());
  // A failed prefix counts as empty; a negative n would put the text before the buffer.
  if (n < 0) n = 0;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(text + n, sizeof text - static_cast<std::size_t>(n), format, args);
  va_end(args);
  if (platform.write_log != nullptr) platform.write_log(text);
  else log_to_standard_error(text);
}

void log_to_standard_error(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  // Matters only if standard error was given a buffer.
  std::fflush(stderr);
}

}  // namespace odp
