/*
 * Copies a text drop file into the image when it is read, and later replays that copy with the
 * session's changes put in. The record must be complete when keep_as_read runs, because its
 * snapshot is what the changed tests of the line tables compare against. write_back counts lines
 * from 1 and looks each number up in the format's table.
 */
#include "doorkit/dropfiles/kept_file.h"

#include <algorithm>

namespace odk {

namespace {

const LineWriter* writer_of(std::span<const LineWriter> table, int line) {
  auto it = std::find_if(table.begin(), table.end(),
                         [line](const LineWriter& w) { return w.line == line; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

void keep_as_read(const odt::TextLines& in, const od_control_t& record, DropImage& image) {
  std::span<const char> bytes = in.bytes();
  image.kept_size = std::min(bytes.size(), sizeof image.kept);
  std::copy_n(bytes.begin(), image.kept_size, image.kept);
  image.line_end = in.line_end();
  image.as_read = AsRead{record, image.is_sysop, image.is_cosys};
}

void write_back(odt::TextBuffer& out, const od_control_t& now, const DropImage& image,
                std::span<const LineWriter> table) {
  odt::LineSplitter lines({image.kept, image.kept_size});
  odt::TextLine line;
  for (int n = 1; lines.next(line); ++n) {
    const LineWriter* w = writer_of(table, n);
    if (w != nullptr && w->changed(now, image))
      w->write(out, now, image, {line.text.data(), line.text.size()});
    else out.put(line.text);
    out.put(line.end_bytes());
  }
}

void write_number_like(odt::TextBuffer& out, std::string_view as_read, long value) {
  std::size_t blanks = as_read.find_first_not_of(" \t");
  // Without this, a blank line's npos would make substr copy the whole line before the value.
  if (blanks == std::string_view::npos) blanks = 0;
  std::size_t decimals = 0;
  std::size_t digits = as_read.find_first_not_of("+-0123456789", blanks);
  if (digits != std::string_view::npos && as_read[digits] == '.') {
    std::size_t end = as_read.find_first_not_of("0123456789", digits + 1);
    // For four blanks and 1800.00 the point is at 8 and the size is 11, giving 11 - 8 - 1 = 2.
    decimals = (end == std::string_view::npos ? as_read.size() : end) - digits - 1;
  }
  out.put(as_read.substr(0, blanks));
  out.printf("%ld", value);
  if (decimals > 0) {
    out.write(".");
    for (std::size_t i = 0; i < decimals && i < 8; ++i) out.write("0");
  }
}

}  // namespace odk
