#include "fuzz/support/drop_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "doorkit/dropfiles/dropfile.h"
#include "doorkit/text/nocase.h"
#include "doorkit/text/text_buffer.h"
#include "fuzz/support/session.h"

namespace fuzz_support {

namespace {

// A record and an image as at process start, for one read of the file.
struct Reading {
  od_control_t record{};
  odk::DropImage image{};
  odk::NamedLine line{};
};

// The format read from a file of this name: DORINFO1.DEF is the row
// without a name of its own.
const odk::DropFormat& format_of(const char* name) {
  for (const odk::DropFormat& f : odk::drop_formats()) {
    if (f.read == nullptr) continue;
    if (f.file_name == nullptr ? odt::starts_nocase(name, "DORINFO")
                               : odt::same_nocase(f.file_name, name))
      return f;
  }
  fail("no drop-file format of that name");
}

// Reads bytes as start-up does, into a fresh record and image; true when
// the file was whole.
bool read(const odk::DropFormat& f, const std::string& bytes, Reading& r) {
  // Every byte of the record zero, padding included, so that two records
  // compare as bytes.
  std::memset(&r.record, 0, sizeof r.record);
  r.image = odk::DropImage{};
  r.line = odk::NamedLine{};
  r.record.od_info_type = f.info_type;
  odt::TextLines in({bytes.data(), bytes.size()});
  return f.read(in, r.record, r.image, r.line);
}

// Shows where two versions of a file part, for the report of a failure.
void show_difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  std::size_t line_start = a.rfind('\n', at == 0 ? 0 : at - 1);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  auto show = [&](const char* label, const std::string& s) {
    std::fprintf(stderr, "%s:", label);
    for (std::size_t i = line_start; i < s.size() && i < line_start + 80; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 32 && c < 127) std::fputc(c, stderr);
      else std::fprintf(stderr, "\\x%02X", c);
    }
    std::fputc('\n', stderr);
  };
  std::fprintf(stderr, "files part at byte %zu\n", at);
  show("first ", a);
  show("second", b);
}

}  // namespace

void fuzz_drop_file(const char* name, const std::uint8_t* data, std::size_t size) {
  const odk::DropFormat& format = format_of(name);
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Static: each holds a whole file's image.
  static Reading first, second;
  if (!read(format, input, first)) return;
  // Reading is the same every time.
  if (!read(format, input, second)) fail("a second read of the same bytes finds a line missing");
  if (std::memcmp(&first.record, &second.record, sizeof first.record) != 0)
    fail("a second read of the same bytes gives another record");

  // Nothing changed, so a format written back gives the board's file back
  // as it was, byte for byte.
  const odk::DropFormat* writer = odk::drop_writer(first.record.od_info_type);
  if (writer == nullptr || writer->write == nullptr) return;
  auto made = std::make_unique<odt::TextBuffer>(first.image.line_end);
  writer->write(*made, first.record, first.image);
  if (made->overflowed()) return;  // not written back at all
  std::string back(made->bytes().data(), made->bytes().size());
  if (back != input) show_difference(input, back);
  if (back != input) fail("the drop file changes in a session that changed nothing");
}

}  // namespace fuzz_support
