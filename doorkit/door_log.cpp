// The door's own lines in the sysop's log, beside the kit's: the same sink,
// the same "<door>: " at the front, and nothing in them that would act on a
// terminal the log is shown on.
#include <cstdarg>
#include <cstdio>

#include "doorkit/od.h"
#include "doorkit/platform/log.h"
#include "doorkit/text/shown.h"

void od_log(const char* format, ...) {
  char text[odp::kLogLineCap];
  std::va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  // A line end or an escape from a caller's name would split the line or
  // start a code where the sysop reads it.
  for (char* p = text; *p != '\0'; ++p)
    if (odt::is_control_byte(static_cast<unsigned char>(*p))) *p = '?';
  odp::log_line("%s", text);
}
