#include "doorkit/platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "doorkit/platform/linux/file_system.h"
#include "doorkit/text/text_buffer.h"
#include "doorkit/platform/platform.h"
#include "tests/support/door_run.h"

namespace {

using testing_support::TempDir;

// The Linux file system, but every write past the first limit bytes fails
// with err (a full disk, say); close can fail the same way.
struct FullDisk final : odp::FileSystem {
  odp::FileSystem& real = odp::linux_file_system();
  std::size_t limit = 0;
  int err = ENOSPC;
  bool close_fails = false;
  std::size_t written = 0;

  int open(const char* path, odp::OpenMode mode, int& e) override { return real.open(path, mode, e); }
  long read(int f, void* buf, std::size_t n, int& e) override { return real.read(f, buf, n, e); }
  long write(int f, const void* buf, std::size_t n, int& e) override {
    if (written >= limit) {
      e = err;
      return -1;
    }
    if (n > limit - written) n = limit - written;
    written += n;
    return real.write(f, buf, n, e);
  }
  bool close(int f, int& e) override {
    bool ok = real.close(f, e);
    if (close_fails) e = EIO;
    return ok && !close_fails;
  }
  bool exists(const char* p) override { return real.exists(p); }
  bool is_regular(const char* p) override { return real.is_regular(p); }
  bool find_name(const char* d, const char* n, char* out, std::size_t cap) override {
    return real.find_name(d, n, out, cap);
  }
  int directory_error(const char* d) override { return real.directory_error(d); }
  bool working_directory(char* out, std::size_t cap) override {
    return real.working_directory(out, cap);
  }
  bool change_directory(const char* d) override { return real.change_directory(d); }
};

struct Files_TextOut : ::testing::Test {
  TempDir dir;
  std::string path = (dir.path() / "DOOR.SYS").string();
  void SetUp() override { odp::platform.files = &odp::linux_file_system(); }
  void TearDown() override { odp::platform.files = nullptr; }
};

// A text much longer than any buffer on the way reaches the file whole, each
// line end as the board's own.
TEST_F(Files_TextOut, WritesEveryByteInTheChosenLineEnds) {
  std::string lines, expected;
  for (int i = 0; i < 400; ++i) {
    std::string line = "line " + std::to_string(i) + "\n";
    lines += line;
    expected += line.substr(0, line.size() - 1) + "\r\n";
  }
  auto made = std::make_unique<odt::TextBuffer>(odp::LineEnd::crlf);
  made->write(lines.c_str());
  made->put({"\0z", 2});
  odp::TextOut out;
  ASSERT_TRUE(out.create(path.c_str()));
  out.put(made->bytes());
  EXPECT_TRUE(out.close());
  EXPECT_EQ(dir.read("DOOR.SYS"), expected + std::string("\0z", 2));
}

// A write that does not land, early or late, in a write or at the close, is
// never shown as done: close is false and standard error names the file and
// the system's reason.
TEST_F(Files_TextOut, ReportsAWriteThatDidNotLand) {
  struct Case {
    const char* name;
    std::size_t limit;
    bool close_fails;
    const char* reason;
  } const cases[] = {
      {"nothing written", 0, false, "No space left on device"},
      {"full after a few kilobytes", 3000, false, "No space left on device"},
      {"the close fails", 1 << 20, true, "Input/output error"},
  };
  for (const auto& c : cases) {
    FullDisk disk;
    disk.limit = c.limit;
    disk.close_fails = c.close_fails;
    odp::platform.files = &disk;
    odp::TextOut out;
    ASSERT_TRUE(out.create(path.c_str())) << c.name;
    for (int i = 0; i < 500; ++i) out.put({"0123456789\n", 11});
    testing::internal::CaptureStderr();
    bool closed = out.close();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(closed) << c.name;
    // A door that has not named itself is "door" in the log.
    EXPECT_EQ(err, "door: " + path + ": cannot write back: " + c.reason + "\n") << c.name;
  }
}

}  // namespace
