// Helpers for the text drop-file tests: files built from their lines the way
// boards write them, readers and writers run on their own, and whole
// sessions that open on a drop file and end at once.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "doorkit/dropfiles/formats.h"
#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"
#include "tests/support/door_run.h"

namespace drop_test {

using Lines = std::vector<std::string>;

// The lines joined, each followed by eol.
inline std::string join(const Lines& lines, const std::string& eol = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + eol;
  return s;
}

// The lines of bytes that end in eol, without it; a last line without one
// is kept as it is.
inline Lines split(const std::string& bytes, const std::string& eol = "\r\n") {
  Lines out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find(eol, at);
    if (end == std::string::npos) {
      out.push_back(bytes.substr(at));
      break;
    }
    out.push_back(bytes.substr(at, end - at));
    at = end + eol.size();
  }
  return out;
}

// Lines 1..n (counted from 1) replaced: {{line, text}, ...}.
inline Lines with(Lines lines, const std::vector<std::pair<int, std::string>>& changes) {
  for (const auto& [n, text] : changes) lines.at(static_cast<std::size_t>(n - 1)) = text;
  return lines;
}

// Runs reader over bytes with the kit's state as at process start; named,
// when given, gets the line the file names.
inline bool read_bytes(odk::DropReader reader, const std::string& bytes,
                       odk::NamedLine* named = nullptr) {
  odk::start_fresh();
  odt::TextLines in({bytes.data(), bytes.size()});
  odk::NamedLine line;
  bool whole = reader(in, line);
  if (named != nullptr) *named = line;
  return whole;
}

// What writer makes from the kit's state now.
inline std::string write_bytes(odk::DropWriter writer, odp::LineEnd end = odp::LineEnd::crlf) {
  auto out = std::make_unique<odt::TextBuffer>(end);
  writer(*out);
  return {out->bytes().data(), out->bytes().size()};
}

// A line of a file set for a case, counted from 1.
struct LineCase {
  const char* what;
  int line;
  std::string text;
};

// Each case's file (lines, CR LF ends, with the case's line set) is read
// whole and written back byte for byte, whatever the reader made of the line.
inline void expect_written_back_as_read(odk::DropReader reader, odk::DropWriter writer,
                                        const Lines& lines, std::initializer_list<LineCase> cases) {
  for (const LineCase& c : cases) {
    std::string file = join(with(lines, {{c.line, c.text}}));
    ASSERT_TRUE(read_bytes(reader, file)) << c.what;
    EXPECT_EQ(write_bytes(writer), file) << c.what;
  }
}

// A line of a file set for a case, and what the record then holds.
struct Conversion {
  int line;
  std::string text;
  std::function<bool()> check;
};

// Each case's file (lines with the case's line set) read, and its check
// made on the record.
inline void expect_conversions(odk::DropReader reader, const Lines& lines,
                               std::initializer_list<Conversion> cases) {
  for (const Conversion& k : cases) {
    ASSERT_TRUE(read_bytes(reader, join(with(lines, {{k.line, k.text}}))));
    EXPECT_TRUE(k.check()) << "line " << k.line << " " << k.text;
  }
}

// Opens a session in dir, runs between (if any), and ends it with exit
// code 10, so the drop file is written back.
inline testing_support::DoorRun session(const testing_support::TempDir& dir,
                                        const std::function<void()>& between = {}) {
  odp::fake::World w;
  return testing_support::run_session(dir.path(), w, [&] {
    od_init();
    if (between) between();
    od_exit(10, FALSE);
  });
}

// Opens a session in dir with standard output caught in dir/stdout.txt, and
// ends it with the session's info type as the exit code.
inline testing_support::DoorRun info_type_of(const testing_support::TempDir& dir,
                                             const std::function<void()>& before = {}) {
  odp::fake::World w;
  return testing_support::run_session(dir.path(), w, [&] {
    testing_support::capture_stream(stdout, "stdout.txt");
    if (before) before();
    od_init();
    od_exit(static_cast<unsigned char>(od_control.od_info_type) + 100, FALSE);
  });
}

}  // namespace drop_test
