// For a test that installs the Linux platform in its own process: standard
// input and output on the descriptors the test gives while the scope lasts,
// and when it ends the platform taken out again (uninstall_linux_platform),
// the program's own standard input and output back, the local screen blank,
// and the platform and the variables the shell is looked up by (COMSPEC,
// SHELL) as they were.
#pragma once

#include <string>

#include "doorkit/platform/platform.h"

namespace testing_support {

class LinuxPlatformScope {
 public:
  // Standard input and output stay where they are.
  LinuxPlatformScope();
  // Standard input on in and standard output on out (a pseudo-terminal's
  // side, a pipe's ends) until the scope ends.
  LinuxPlatformScope(int in, int out);
  ~LinuxPlatformScope();
  LinuxPlatformScope(const LinuxPlatformScope&) = delete;
  LinuxPlatformScope& operator=(const LinuxPlatformScope&) = delete;

 private:
  struct Variable {
    const char* name;
    bool set = false;
    std::string value;
  };

  bool moved_ = false;  // standard input and output were the test's
  int saved_in_ = -1;
  int saved_out_ = -1;
  odp::Platform platform_;
  Variable comspec_{"COMSPEC"};
  Variable shell_{"SHELL"};
};

}  // namespace testing_support
