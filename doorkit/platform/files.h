// Files as the kit sees them: names found without regard to case, DOS text
// mode (a CR LF pair reads as one line end, as a bare LF does), and only
// regular files, read whole up to a bounded size. Opening never waits: a
// FIFO or a device under a drop file's name is refused, not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "doorkit/platform/file_system.h"
#include "doorkit/text/dos_lines.h"
#include "doorkit/text/text_lines.h"

namespace odp {

// Joins a directory and a file name with "/", unless the directory already
// ends in "/" or "\". An empty directory gives the name alone. The result is
// cut to fit out.
void join_path(const char* dir, const char* name, char* out, std::size_t cap);

// The directory part of path into dir (cap bytes), and where its last part
// begins into *base: "." and path itself when path names no directory, "/"
// for a name in the root. False when the directory does not fit.
bool split_path(const char* path, char* dir, std::size_t cap, const char** base);

// Finds name in dir, ignoring case: writes the path of the entry on disk (or,
// when none matches, the joined path as given) into out. True when found.
bool find_nocase(const char* dir, const char* name, char* out, std::size_t cap);

// Which file was read and what it held, for a write-back that replaces only
// the file the door read, while it still holds the bytes read.
struct FileStamp {
  bool taken = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::uint64_t digest = 0;  // of every byte (FNV-1a)
};

// Reads the start of the regular file at path into buf: *got bytes, and
// *more set when the file holds more than buf takes. With stamp, the whole
// file is read to stamp it. False, with the path and the reason in the
// sysop's log, when the file cannot be opened, is not a regular file (a
// FIFO, a device, a directory) or cannot be read.
bool read_regular(const char* path, std::span<std::uint8_t> buf, std::size_t* got, bool* more,
                  FileStamp* stamp = nullptr);

// When the regular file at path was last written, in nanoseconds since the
// system's epoch; false, with the path and the reason in the sysop's log as
// read_regular gives them, when it is no regular file that can be read.
bool regular_file_time(const char* path, std::int64_t* modified_ns);

// What replace_regular does when nothing is at path.
enum class WhenMissing { skip, create };
// What becomes of the old file's bytes past the length of the new ones.
enum class OldTail { cut, kept };

// Makes bytes the whole content of the regular file at path so that a
// failure at any step (a full disk, a kill, a power cut) leaves the file
// with its old bytes or its new ones, never empty or short. The new file is
// written beside the old one (under a name of this process's own, made
// anew, never through a link), brought to the disk, given the old file's
// owner and mode, and renamed over it, and the directory is brought to the
// disk. Where that cannot be done without changing what the board sees (a
// directory the door may not make a file in, an owner it may not give, a
// file with other names), the old file is overwritten in place: the part
// past its end first, so that a full disk stops the write before an old
// byte is touched, then the rest, then cut to the new length (with
// OldTail::kept, the old bytes past the new ones stay in either way). A
// path that is a symbolic link is never written through. With as_read
// (taken when the file was read), the file is replaced only while path
// still names that file holding those bytes: one the board made anew,
// changed or removed since is left as it is. False, with the path, the step
// and the reason on the log, when the file does not hold the new bytes.
bool replace_regular(const char* path, std::span<const std::uint8_t> bytes, WhenMissing missing,
                     OldTail tail, const FileStamp* as_read = nullptr);

// Writes all of bytes into file at offset; false with err set when the file
// takes fewer (ENOSPC when it takes none).
bool write_all_at(FileSystem& files, int file, std::uint64_t offset,
                  std::span<const std::uint8_t> bytes, int& err);

// A text file read whole at open and then taken line by line.
class TextIn {
 public:
  // The largest file read; drop files of boards are a few hundred bytes.
  static constexpr std::size_t kMaxBytes = 64 * 1024;

  TextIn() = default;
  TextIn(const TextIn&) = delete;
  TextIn& operator=(const TextIn&) = delete;
  // False, with the path and the reason in the sysop's log, when the file
  // cannot be read (see read_regular) or is larger than kMaxBytes. With
  // stamp, the file read is stamped (see FileStamp).
  bool open(const char* path, FileStamp* stamp = nullptr);
  void close();
  [[nodiscard]] bool is_open() const { return open_; }
  // The file's lines (see odt::TextLines); none when it is not open.
  [[nodiscard]] odt::TextLines& lines() { return lines_; }
  bool read_line(char* buf, std::size_t cap) { return open_ && lines_.read_line(buf, cap); }
  [[nodiscard]] odt::LineEnd line_end() const { return lines_.line_end(); }
  // The file's bytes as read at open.
  [[nodiscard]] std::span<const char> bytes() const { return lines_.bytes(); }

 private:
  char image_[kMaxBytes];
  odt::TextLines lines_;
  bool open_ = false;
};

}  // namespace odp
