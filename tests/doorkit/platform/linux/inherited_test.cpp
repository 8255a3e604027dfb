#include "doorkit/platform/linux/inherited.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What was open at the look counts, whatever opens or closes later; the
// look's own descriptor is not among them.
TEST(Inherited, TheLookSeesWhatIsOpenThenAndNothingOfItsOwn) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int gone = ::dup(fds[0]);
  ASSERT_GE(gone, 0);
  ::close(gone);  // the lowest free number: the look's own would land here
  odp::inherited::forget();
  odp::inherited::note();
  int later = ::open("/dev/null", O_RDONLY);
  EXPECT_TRUE(odp::inherited::was_open(0));
  EXPECT_TRUE(odp::inherited::was_open(fds[0]));
  EXPECT_TRUE(odp::inherited::was_open(fds[1]));
  EXPECT_FALSE(odp::inherited::was_open(gone));
  EXPECT_FALSE(odp::inherited::was_open(later));
  EXPECT_FALSE(odp::inherited::was_open(-1));
  ::close(later);
  ::close(fds[0]);
  ::close(fds[1]);
  odp::inherited::forget();
}

// Numbers in every part of the range are told apart, the last one too, and
// a limit on descriptors too low for the usual look still gets the same
// answer.
TEST(Inherited, EveryNumberOfTheRangeIsToldWhateverTheLimit) {
  struct Case {
    const char* what;
    rlim_t limit;  // 0: as the test runs
    int open_at[3];
  };
  const Case cases[] = {
      {"numbers across the range", 0, {256, 511, 1023}},
      {"a limit of 200 descriptors", 200, {100, 150, 199}},
  };
  for (const Case& c : cases) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // 1: wrong answer; 2: the set-up failed.
      if (c.limit != 0) {
        rlimit lim{c.limit, c.limit};
        if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) ::_exit(2);
      }
      for (int fd : c.open_at) {
        if (::dup2(0, fd) != fd) ::_exit(2);
        ::close(fd - 1);  // the number below is closed
      }
      odp::inherited::forget();
      odp::inherited::note();
      for (int fd : c.open_at)
        if (!odp::inherited::was_open(fd) || odp::inherited::was_open(fd - 1)) ::_exit(1);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
  }
}

}  // namespace
