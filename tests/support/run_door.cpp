// Kept apart from door_run.cpp so that kit tests, which do not link the
// voting booth, never need its entry.
#include <vector>

#include "tests/support/door_run.h"

namespace testing_support {

DoorRun run_door(const std::filesystem::path& dir, odp::fake::World& world,
                 std::vector<std::string> args, const std::function<void()>& before) {
  return run_session(dir, world, [&] {
    if (before) before();
    std::vector<char*> argv;
    static char name[] = "ballotry";
    argv.push_back(name);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ballotry_main(static_cast<int>(argv.size() - 1), argv.data());
  });
}

}  // namespace testing_support
