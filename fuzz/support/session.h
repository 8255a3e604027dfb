// Door sessions run one after another in the fuzzing process. libFuzzer sees
// coverage only of code run in its own process, so a session ends not with
// the process but with a return to the target: the fake world's process end
// throws, unwinding back to run_session, and the kit starts fresh, as at
// process start, before the next session begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "doorkit/platform/fake/fake_world.h"

namespace fuzz_support {

// Exit code of a session whose body returned without ending the session.
constexpr int kBodyReturned = -1;

// Makes this process's scratch directory the current directory (created on
// the first call) and removes every file in it.
void fresh_directory();

// Writes bytes as a file of the current directory.
void write_file(const char* name, std::span<const std::uint8_t> bytes);
void write_file(const char* name, const std::string& bytes);
// The bytes of a file of the current directory; false when it is not there.
bool read_file(const char* name, std::string& bytes);

// Starts a fresh kit (odk::start_fresh), installs world as the platform and
// runs body, which opens and runs a session. Returns the exit code the
// session ended with, or kBodyReturned.
int run_session(odp::fake::World& world, const std::function<void()>& body);

// Stops the fuzzing process on a broken expectation, naming it; libFuzzer
// keeps the input as a crash.
[[noreturn]] void fail(const char* what);

}  // namespace fuzz_support
