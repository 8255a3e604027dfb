#include "fuzz/support/session.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "doorkit/platform/linux/file_system.h"
#include "doorkit/platform/platform.h"
#include "doorkit/session.h"

namespace fuzz_support {

namespace {

// The world's waiter with a bound: a session that goes on waiting long after
// its script has run out is a hang, reported as a broken expectation so that
// libFuzzer keeps the input.
class BoundedWaiter final : public odp::Waiter {
 public:
  BoundedWaiter(odp::Waiter& inner, long limit) : inner_(inner), left_(limit) {}
  void wait_until(odp::Ticks deadline) override {
    if (--left_ < 0) fail("the session waits without end");
    inner_.wait_until(deadline);
  }

 private:
  odp::Waiter& inner_;
  long left_;
};

std::string scratch;

void make_scratch() {
  // run.sh names one it removes afterwards; otherwise a directory of this
  // process, removed when it exits normally. In memory where there is such a
  // file system: the booth makes its file durable on every change, which
  // costs nothing there.
  if (const char* given = std::getenv("FUZZ_SCRATCH"); given != nullptr && given[0] != 0) {
    scratch = given;
  } else {
    char shm[] = "/dev/shm/ballotry-fuzz-XXXXXX";
    char tmp[] = "/tmp/ballotry-fuzz-XXXXXX";
    const char* made = ::mkdtemp(shm) != nullptr ? shm : ::mkdtemp(tmp);
    if (made == nullptr) fail("no scratch directory");
    scratch = made;
    std::atexit([] {
      std::string cmd = "rm -rf '" + scratch + "'";
      (void)std::system(cmd.c_str());
    });
  }
  // The kit's fatal start-up messages go to standard output; libFuzzer's
  // report goes to standard error and stays readable.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) fail("no /dev/null");
}

}  // namespace

void fail(const char* what) {
  std::fprintf(stderr, "fuzz expectation broken: %s\n", what);
  std::abort();
}

void fresh_directory() {
  if (scratch.empty()) make_scratch();
  if (::chdir(scratch.c_str()) != 0) fail("cannot enter the scratch directory");
  DIR* d = ::opendir(".");
  if (d == nullptr) fail("cannot list the scratch directory");
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") ::unlink(name.c_str());
  }
  ::closedir(d);
}

void write_file(const char* name, std::span<const std::uint8_t> bytes) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) fail("cannot write a scratch file");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void write_file(const char* name, const std::string& bytes) {
  write_file(name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool read_file(const char* name, std::string& bytes) {
  std::ifstream f(name, std::ios::binary);
  if (!f) return false;
  bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

int run_session(odp::fake::World& world, const std::function<void()>& body) {
  odk::start_fresh();
  world.install(odp::linux_file_system());
  // Every scripted event takes a wait, and one more for each stretch of its
  // delay between two of the kernel's timers (100 ticks apart at the least);
  // a few thousand more let any timer of the kit run out.
  long limit = 5000;
  for (const odp::fake::Event& e : world.script) limit += 1 + static_cast<long>(e.delay / 50);
  BoundedWaiter waiter(world.waiter, limit);
  odp::platform.waiter = &waiter;
  int code = kBodyReturned;
  try {
    body();
  } catch (const odp::fake::ProcessEnd& end) {
    code = end.code;
  }
  odp::platform.waiter = &world.waiter;  // the bounded one goes now
  return code;
}

}  // namespace fuzz_support
