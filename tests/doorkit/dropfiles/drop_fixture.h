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

#include "doorkit/dropfiles/drop_image.h"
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

// A reader and a writer run on a record and an image of their own, as at
// process start for each file read; no session is involved.
struct Reading {
  od_control_t record{};
  odk::DropImage image{};
  odk::NamedLine line{};

  // Reads bytes with reader into a fresh record and image; true when the
  // file was whole.
  bool read(odk::DropReader reader, const std::string& bytes) {
    record = od_control_t{};
    image = odk::DropImage{};
    line = odk::NamedLine{};
    odt::TextLines in({bytes.data(), bytes.size()});
    return reader(in, record, image, line);
  }
  // What writer makes from the record and the image now.
  [[nodiscard]] std::string write(odk::DropWriter writer,
                                  odt::LineEnd end = odt::LineEnd::crlf) const {
    auto out = std::make_unique<odt::TextBuffer>(end);
    writer(*out, record, image);
    return {out->bytes().data(), out->bytes().size()};
  }
};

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
  auto r = std::make_unique<Reading>();
  for (const LineCase& c : cases) {
    std::string file = join(with(lines, {{c.line, c.text}}));
    ASSERT_TRUE(r->read(reader, file)) << c.what;
    EXPECT_EQ(r->write(writer), file) << c.what;
  }
}

// A line of a file set for a case, and what the record then holds.
struct Conversion {
  int line;
  std::string text;
  std::function<bool(const Reading&)> check;
};

// Each case's file (lines with the case's line set) read, and its check
// made on the record.
inline void expect_conversions(odk::DropReader reader, const Lines& lines,
                               std::initializer_list<Conversion> cases) {
  auto r = std::make_unique<Reading>();
  for (const Conversion& k : cases) {
    ASSERT_TRUE(r->read(reader, join(with(lines, {{k.line, k.text}}))));
    EXPECT_TRUE(k.check(*r)) << "line " << k.line << " " << k.text;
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
