// Where the sysop's log goes: a file named wins; standard error closed, or
// the caller's own line while a caller may be on it, gives way to the
// system log. A door's own lines go the same way.
#include "doorkit/platform/linux/sysop_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "doorkit/od.h"
#include "doorkit/platform/linux/linux_platform.h"
#include "tests/support/door_run.h"
#include "tests/support/linux_platform_scope.h"
#include "tests/support/log_catcher.h"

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

// A door's own line (od_log) goes where the kit's own lines go, each of the
// three ways, with its control bytes made harmless.
namespace {

constexpr const char* kDoorLine = "door: Ann?[2J?? said 3";

void door_logs() { od_log("%s said %d", "Ann\x1b[2J\r\n", 3); }

// Standard error on file fd while the object lives.
class StandardErrorOn {
 public:
  explicit StandardErrorOn(int fd) : saved_(::dup(2)) { ::dup2(fd, 2); }
  ~StandardErrorOn() {
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  StandardErrorOn(const StandardErrorOn&) = delete;
  StandardErrorOn& operator=(const StandardErrorOn&) = delete;

 private:
  int saved_;
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(SysopLog_DoorLine, GoesToTheFileNamed) {
  testing_support::TempDir dir;
  const std::string log = (dir.path() / "door.log").string();
  {
    testing_support::LinuxPlatformScope scope;
    odp::LinuxOptions options;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    odp::install_linux_platform(options);
    door_logs();
  }
  const std::string text = read_all(log);
  EXPECT_NE(text.find(std::string("] ") + kDoorLine + "\n"), std::string::npos) << text;
}

TEST(SysopLog_DoorLine, GoesToStandardErrorOfItsOwn) {
  testing_support::TempDir dir;
  const std::string err = (dir.path() / "stderr.txt").string();
  int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  {
    StandardErrorOn on(fd);
    testing_support::LinuxPlatformScope scope;
    odp::install_linux_platform(odp::LinuxOptions{});
    door_logs();
  }
  ::close(fd);
  EXPECT_EQ(read_all(err), std::string(kDoorLine) + "\n");
}

// Standard error is the caller's socket, as inetd hands it over: the line
// goes to the system log, and nothing of it to the caller.
TEST(SysopLog_DoorLine, GoesToTheSystemLogWhenStandardErrorIsTheCallers) {
  testing_support::LogCatcher logger;
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  {
    StandardErrorOn on(fds[0]);
    testing_support::LinuxPlatformScope scope(fds[0], fds[0]);
    odp::install_linux_platform(odp::LinuxOptions{});
    door_logs();
  }
  ::close(fds[0]);
  char got[256];
  pollfd p{fds[1], POLLIN, 0};
  ssize_t n = ::poll(&p, 1, 100) > 0 ? ::read(fds[1], got, sizeof got) : 0;
  ::close(fds[1]);
  EXPECT_LE(n, 0) << "the caller received " << std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (!logger.ready()) GTEST_SKIP() << "a system logger owns /dev/log; the line it got is not read";
  bool found = false;
  for (const std::string& m : logger.messages())
    found = found || m.find("Ann?[2J?? said 3") != std::string::npos;
  EXPECT_TRUE(found);
}
