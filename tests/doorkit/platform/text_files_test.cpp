// Text files as the kit reads and writes them: lines cut to the caller's
// buffer with their line end kept, the file's own line end remembered, and
// "\n" written out as the line end chosen.
#include "doorkit/platform/files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "doorkit/platform/linux/file_system.h"
#include "doorkit/text/text_buffer.h"
#include "doorkit/platform/platform.h"
#include "tests/support/door_run.h"

using testing_support::TempDir;

namespace {

// The text files reach the disk through the platform's file system.
struct OnDisk : ::testing::Test {
  void SetUp() override { odp::platform.files = &odp::linux_file_system(); }
  void TearDown() override { odp::platform.files = nullptr; }
};
struct TextFiles_In : OnDisk {};
struct TextFiles_Out : OnDisk {};

// Every line of bytes read into a buffer of cap bytes.
std::vector<std::string> lines_of(const TempDir& dir, const std::string& bytes, std::size_t cap,
                                  odt::LineEnd* end = nullptr) {
  dir.write("FILE.TXT", bytes);
  static odp::TextIn in;
  EXPECT_TRUE(in.open((dir.path() / "FILE.TXT").c_str()));
  std::vector<std::string> lines;
  char buf[16];
  while (in.read_line(buf, cap)) lines.emplace_back(buf);
  if (end != nullptr) *end = in.line_end();
  in.close();
  return lines;
}

TEST_F(TextFiles_In, CutsEachLineToTheBufferAndKeepsItsEnd) {
  struct Case {
    std::string bytes;
    std::size_t cap;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 8, {}},
      {"AB\r\nCD\n", 8, {"AB\n", "CD\n"}},
      {"AB\r\nCD", 8, {"AB\n", "CD"}},
      {"\r\n\r\n", 8, {"\n", "\n"}},
      {"A\rB\r\n", 8, {"A\rB\n"}},
      // Room for the line end is kept: cap - 2 characters, the rest skipped.
      {"ABCDEFG\r\nH\r\n", 6, {"ABCD\n", "H\n"}},
      {"ABCDEFG", 6, {"ABCD"}},
      {"ABCD\n", 6, {"ABCD\n"}},
      {"ABC\n", 2, {"\n"}},
      {"ABC\n", 1, {""}},
  };
  TempDir dir;
  for (const Case& c : cases)
    EXPECT_EQ(lines_of(dir, c.bytes, c.cap), c.lines) << testing::PrintToString(c.bytes);
}

TEST_F(TextFiles_In, RemembersTheFirstLineEndItSaw) {
  struct Case {
    std::string bytes;
    odt::LineEnd end;
  };
  const Case cases[] = {
      {"A\nB\r\n", odt::LineEnd::lf},
      {"A\r\nB\n", odt::LineEnd::crlf},
      {"A", odt::LineEnd::crlf},
      {"A\rB\n", odt::LineEnd::lf},
  };
  TempDir dir;
  for (const Case& c : cases) {
    odt::LineEnd end{};
    lines_of(dir, c.bytes, 8, &end);
    EXPECT_EQ(end, c.end) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFiles_Out, WritesTheChosenLineEnd) {
  TempDir dir;
  for (odt::LineEnd end : {odt::LineEnd::crlf, odt::LineEnd::lf}) {
    std::string path = (dir.path() / "OUT.TXT").string();
    auto made = std::make_unique<odt::TextBuffer>(end);
    made->write("one\ntwo");
    made->printf("%d\n", 3);
    made->put({"\n\0", 2});
    std::span<const char> bytes = made->bytes();
    ASSERT_TRUE(odp::replace_regular(
        path.c_str(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
        odp::WhenMissing::create, odp::OldTail::cut));
    EXPECT_EQ(dir.read("OUT.TXT"), end == odt::LineEnd::crlf ? std::string("one\r\ntwo3\r\n\n\0", 13)
                                                              : std::string("one\ntwo3\n\n\0", 11));
  }
}

}  // namespace
