// Files as the kit sees them: names found without regard to case, DOS text
// mode (a CR LF pair reads as one line end, as a bare LF does), and only
// regular files, read whole up to a bounded size. Opening never waits: a
// FIFO or a device under a drop file's name is refused, not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "doorkit/text/dos_lines.h"
#include "doorkit/text/text_lines.h"

namespace odp {

// Joins a directory and a file name with "/", unless the directory already
// ends in "/" or "\". An empty directory gives the name alone. The result is
// cut to fit out.
void join_path(const char* dir, const char* name, char* out, std::size_t cap);

// Finds name in dir, ignoring case: writes the path of the entry on disk (or,
// when none matches, the joined path as given) into out. True when found.
bool find_nocase(const char* dir, const char* name, char* out, std::size_t cap);

// Reads the start of the regular file at path into buf: *got bytes, and
// *more set when the file holds more than buf takes. False, with the path
// and the reason on standard error, when the file cannot be opened, is not
// a regular file (a FIFO, a device, a directory) or cannot be read.
bool read_regular(const char* path, std::span<std::uint8_t> buf, std::size_t* got, bool* more);

// Writes bytes over the start of the regular file at path, neither creating
// it nor cutting it short. False, with the reason on standard error, when it
// cannot be done.
bool overwrite_regular(const char* path, std::span<const std::uint8_t> bytes);

using odt::LineEnd;

// A text file read whole at open and then taken line by line.
class TextIn {
 public:
  // The largest file read; drop files of boards are a few hundred bytes.
  static constexpr std::size_t kMaxBytes = 64 * 1024;

  TextIn() = default;
  TextIn(const TextIn&) = delete;
  TextIn& operator=(const TextIn&) = delete;
  // False, with the path and the reason on standard error, when the file
  // cannot be read (see read_regular) or is larger than kMaxBytes.
  bool open(const char* path);
  void close();
  [[nodiscard]] bool is_open() const { return open_; }
  // The file's lines (see odt::TextLines); none when it is not open.
  [[nodiscard]] odt::TextLines& lines() { return lines_; }
  bool read_line(char* buf, std::size_t cap) { return open_ && lines_.read_line(buf, cap); }
  [[nodiscard]] LineEnd line_end() const { return lines_.line_end(); }
  // The file's bytes as read at open.
  [[nodiscard]] std::span<const char> bytes() const { return lines_.bytes(); }

 private:
  char image_[kMaxBytes];
  odt::TextLines lines_;
  bool open_ = false;
};

// A file written anew from bytes made beforehand (an odt::TextBuffer, say).
class TextOut {
 public:
  TextOut() = default;
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  ~TextOut() { close(); }
  // Opens path for writing, made when missing and emptied when there, without
  // waiting on a FIFO and without emptying anything but a regular file. False,
  // with the path and the reason on standard error, when it cannot be done.
  bool create(const char* path);
  // Closes the file; false, with the reason on standard error, when a write
  // failed, so the file does not hold what was written.
  bool close();
  [[nodiscard]] bool is_open() const { return file_ >= 0; }
  // Bytes as they are, zero bytes included.
  void put(std::span<const char> bytes);

 private:
  // Hands the buffered bytes to the file; a failed write is kept for close.
  void drain();

  int file_ = -1;
  char path_[256] = {};
  char buffer_[1024];
  std::size_t used_ = 0;
  int err_ = 0;  // the system's reason for a failed write, 0 when none given
  bool failed_ = false;
};

}  // namespace odp
