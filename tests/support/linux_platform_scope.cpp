#include "tests/support/linux_platform_scope.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "doorkit/platform/linux/inherited.h"
#include "doorkit/platform/linux/linux_platform.h"

namespace testing_support {

namespace {

template <typename Variable>
void note(Variable& v) {
  const char* now = ::getenv(v.name);
  v.set = now != nullptr;
  v.value = now != nullptr ? now : "";
}

template <typename Variable>
void put_back(const Variable& v) {
  if (v.set) ::setenv(v.name, v.value.c_str(), 1);
  else ::unsetenv(v.name);
}

// A copy of fd above the standard descriptors, kept apart from the body's.
int keep(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 10); }

// While a scope has standard output on the test's terminal, a failure the
// test program prints there would be lost to whoever reads its output:
// failures are told on standard error as well.
int g_moved_scopes = 0;

class FailuresOnStandardError final : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    if (g_moved_scopes == 0 || !r.failed()) return;
    std::fprintf(stderr, "%s:%d: failure while standard output was the test's:\n%s\n",
                 r.file_name() != nullptr ? r.file_name() : "?", r.line_number(), r.message());
  }
};

void tell_failures_on_standard_error() {
  static bool added = false;
  if (added) return;
  added = true;
  ::testing::UnitTest::GetInstance()->listeners().Append(new FailuresOnStandardError);
}

}  // namespace

LinuxPlatformScope::LinuxPlatformScope() : platform_(odp::platform) {
  note(comspec_);
  note(shell_);
  // The scope's install starts as a door's process does: the descriptors
  // open then are the ones handed over, not those open when the test
  // program started.
  odp::inherited::forget();
}

LinuxPlatformScope::LinuxPlatformScope(int in, int out) : LinuxPlatformScope() {
  tell_failures_on_standard_error();
  ++g_moved_scopes;
  std::fflush(stdout);
  moved_ = true;
  saved_in_ = keep(0);
  saved_out_ = keep(1);
  ::dup2(in, 0);
  ::dup2(out, 1);
}

LinuxPlatformScope::~LinuxPlatformScope() {
  std::fflush(stdout);
  // While standard input and output are still the body's: the platform
  // gives their terminal its mode back by their numbers.
  odp::uninstall_linux_platform();
  for (auto [saved, fd] : {std::pair{saved_in_, 0}, std::pair{saved_out_, 1}}) {
    if (!moved_) break;
    if (saved < 0) {
      ::close(fd);  // the program had none
      continue;
    }
    ::dup2(saved, fd);
    ::close(saved);
  }
  if (moved_) --g_moved_scopes;
  odp::platform = platform_;
  odp::screen.reset();
  put_back(comspec_);
  put_back(shell_);
}

}  // namespace testing_support
