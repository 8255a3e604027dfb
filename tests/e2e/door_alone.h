// The real door run to its end with no caller (standard input /dev/null), as
// a board's nightly job runs ballotry --results.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

namespace line_e2e {

// How it ended, and what it wrote to standard output and error.
struct Ran {
  int code;
  std::string out, err;
};

inline Ran run_alone(const testing_support::TempDir& dir, std::vector<std::string> args) {
  Door door(dir.path(), std::move(args), {});
  int code = door.wait_exit();
  return {code, dir.read("stdout.txt"), dir.read("stderr.txt")};
}

}  // namespace line_e2e
