// The text drop file as the board wrote it, kept from start-up to shutdown.
// The write-back gives every line back byte for byte, its own line end
// included, except the lines whose field the session changed: those are
// written anew, in the shape the board gave the line where it had one. A
// field counts as changed when its value differs from what the reader took
// from the file, so a read that loses something by design (name-casing, a
// cut to the field's length, a number held at the field's range) never
// reaches the board's file.
#pragma once

#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "doorkit/dropfiles/drop_image.h"
#include "doorkit/od.h"
#include "doorkit/text/text_buffer.h"
#include "doorkit/text/text_lines.h"

namespace odk {

// Keeps in's bytes and line end in image, and the record as it is now, for
// the write-back.
void keep_as_read(const odt::TextLines& in, const od_control_t& record, DropImage& image);

// True when the field of the record now differs from its value as read;
// texts are compared up to their terminating zero.
template <auto Field>
[[nodiscard]] bool changed(const od_control_t& now, const DropImage& image) {
  const auto& value = now.*Field;
  const auto& then = image.as_read.control.*Field;
  if constexpr (std::is_array_v<std::remove_cvref_t<decltype(value)>>)
    return std::strncmp(value, then, sizeof value) != 0;
  else
    return value != then;
}

// True when a flag of the record went from set to clear or back.
template <auto Field>
[[nodiscard]] bool flag_changed(const od_control_t& now, const DropImage& image) {
  return (now.*Field != 0) != (image.as_read.control.*Field != 0);
}

// One line of a format whose field the session may change.
struct LineWriter {
  int line;  // counted from 1
  bool (*changed)(const od_control_t& now, const DropImage& image);
  // Writes the field's value now, without a line end. as_read is the line
  // as the board wrote it, without its line end, for its shape.
  void (*write)(odt::TextBuffer& out, const od_control_t& now, const DropImage& image,
                std::string_view as_read);
};

// Writes the kept file of image back, line by line: as read, except the
// lines of table whose field changed in now, each written anew followed by
// its own line end. The file keeps its number of lines, the ones past those
// the format reads included.
void write_back(odt::TextBuffer& out, const od_control_t& now, const DropImage& image,
                std::span<const LineWriter> table);

// Writes value shaped like the number on the line as read: its leading
// blanks, then the value, then as many zero decimals as it had ("    1800.00"
// gives "    2100.00" for 2100, "2700" gives "2640" for 2640).
void write_number_like(odt::TextBuffer& out, std::string_view as_read, long value);

// The line of a text field, written anew as the text.
template <auto Field>
constexpr LineWriter text_line(int line) {
  return {line, changed<Field>,
          [](odt::TextBuffer& out, const od_control_t& now, const DropImage&, std::string_view) {
            out.printf("%s", now.*Field);
          }};
}

// The line of a number field, written anew in the line's own shape.
template <auto Field>
constexpr LineWriter number_line(int line) {
  return {line, changed<Field>,
          [](odt::TextBuffer& out, const od_control_t& now, const DropImage&,
             std::string_view as_read) {
            write_number_like(out, as_read, static_cast<long>(now.*Field));
          }};
}

}  // namespace odk
