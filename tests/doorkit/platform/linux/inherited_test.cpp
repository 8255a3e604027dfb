#include "doorkit/platform/linux/inherited.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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

}  // namespace
