// Where the sysop's log goes: a file named wins; standard error closed, or
// the caller's own line while a caller may be on it, gives way to the
// system log.
#include "doorkit/platform/linux/sysop_log.h"

#include <gtest/gtest.h>

TEST(SysopLog_Sink, TheFileThenTheSystemLogWhereStandardErrorIsTheCallersOrGone) {
  using odp::LogSink;
  struct Case {
    const char* what;
    bool file, stderr_open, stderr_is_line, local;
    LogSink sink;
  } const cases[] = {
      {"standard error of its own", false, true, false, false, LogSink::standard_error},
      {"standard error on the caller's socket", false, true, true, false, LogSink::system_log},
      {"standard error closed", false, false, false, false, LogSink::system_log},
      {"a local session's terminal is the sysop's", false, true, true, true,
       LogSink::standard_error},
      {"closed in a local session", false, false, false, true, LogSink::system_log},
      {"a file named, standard error on the caller", true, true, true, false, LogSink::file},
      {"a file named, standard error closed", true, false, false, false, LogSink::file},
      {"a file named, standard error fine", true, true, false, true, LogSink::file},
  };
  for (const Case& c : cases)
    EXPECT_EQ(odp::choose_log_sink(c.file, c.stderr_open, c.stderr_is_line, c.local), c.sink)
        << c.what;
}
