#include "doorkit/platform/files.h"

#include <cstdio>
#include <cstring>

#include "doorkit/platform/log.h"
#include "doorkit/platform/platform.h"
#include "doorkit/text/copy.h"
#include "doorkit/text/nocase.h"

namespace odp {

namespace {

void complain(const char* path, const char* what, const char* reason) {
  odp::log_line("%s: %s: %s", path, what, reason);
}

const char* reason_of(int err) {
  return err == kNotRegular ? "not a regular file" : std::strerror(err);
}

// Opens the regular file at path through the platform's file system; -1,
// after a line on standard error, when it cannot.
int open_regular(const char* path, OpenMode mode, const char* what) {
  int err = 0;
  int file = platform.files->open(path, mode, err);
  if (file < 0) complain(path, what, reason_of(err));
  return file;
}

}  // namespace

void join_path(const char* dir, const char* name, char* out, std::size_t cap) {
  if (dir == nullptr || dir[0] == 0) {
    odt::copy_text(out, cap, name);
    return;
  }
  std::size_t n = std::strlen(dir);
  bool has_sep = dir[n - 1] == '/' || dir[n - 1] == '\\';
  std::snprintf(out, cap, "%s%s%s", dir, has_sep ? "" : "/", name);
}

bool find_nocase(const char* dir, const char* name, char* out, std::size_t cap) {
  join_path(dir, name, out, cap);
  FileSystem& files = *platform.files;
  if (files.exists(out)) return true;
  const char* scan_dir = (dir == nullptr || dir[0] == 0) ? "." : dir;
  char found[256];
  if (!files.find_name(scan_dir, name, found, sizeof found)) return false;
  join_path(dir, found, out, cap);
  return true;
}

bool read_regular(const char* path, std::span<std::uint8_t> buf, std::size_t* got, bool* more) {
  *got = 0;
  *more = false;
  int file = open_regular(path, OpenMode::read, "cannot read");
  if (file < 0) return false;
  FileSystem& files = *platform.files;
  std::size_t n = 0;
  bool ok = true;
  int err = 0;
  while (n < buf.size()) {
    long r = files.read(file, buf.data() + n, buf.size() - n, err);
    if (r < 0) {
      complain(path, "cannot read", std::strerror(err));
      ok = false;
    }
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
  }
  if (ok && n == buf.size()) {
    std::uint8_t probe = 0;
    *more = files.read(file, &probe, 1, err) > 0;
  }
  (void)files.close(file, err);
  *got = n;
  return ok;
}

bool overwrite_regular(const char* path, std::span<const std::uint8_t> bytes) {
  int file = open_regular(path, OpenMode::write_over, "cannot write back");
  if (file < 0) return false;
  FileSystem& files = *platform.files;
  std::size_t n = 0;
  int err = 0;
  while (n < bytes.size()) {
    long r = files.write(file, bytes.data() + n, bytes.size() - n, err);
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
  }
  bool ok = n == bytes.size();
  if (!ok) complain(path, "cannot write back", std::strerror(err));
  if (!files.close(file, err) && ok) {
    complain(path, "cannot write back", std::strerror(err));
    ok = false;
  }
  return ok;
}

bool TextIn::open(const char* path) {
  close();
  std::size_t got = 0;
  bool more = false;
  auto buf = std::span(reinterpret_cast<std::uint8_t*>(image_), sizeof image_);
  if (!read_regular(path, buf, &got, &more)) return false;
  if (more) {
    char reason[48];
    std::snprintf(reason, sizeof reason, "larger than %zu bytes", kMaxBytes);
    complain(path, "cannot read", reason);
    return false;
  }
  lines_ = odt::TextLines({image_, got});
  open_ = true;
  return true;
}

void TextIn::close() {
  open_ = false;
  lines_ = odt::TextLines();
}

bool TextOut::create(const char* path) {
  close();
  odt::copy_text(path_, sizeof path_, path);
  file_ = open_regular(path, OpenMode::create, "cannot write back");
  used_ = 0;
  err_ = 0;
  failed_ = false;
  return file_ >= 0;
}

void TextOut::drain() {
  std::size_t n = 0;
  while (n < used_ && !failed_) {
    long r = platform.files->write(file_, buffer_ + n, used_ - n, err_);
    if (r <= 0) failed_ = true;
    else n += static_cast<std::size_t>(r);
  }
  used_ = 0;
}

bool TextOut::close() {
  if (file_ < 0) return true;
  drain();
  int close_err = 0;
  bool ok = !failed_;
  if (!platform.files->close(file_, close_err)) {
    if (ok) err_ = close_err;
    ok = false;
  }
  file_ = -1;
  if (!ok) complain(path_, "cannot write back", err_ != 0 ? std::strerror(err_) : "write failed");
  return ok;
}

void TextOut::put(std::span<const char> bytes) {
  if (file_ < 0) return;
  for (char c : bytes) {
    if (used_ == sizeof buffer_) drain();
    buffer_[used_++] = c;
  }
}

}  // namespace odp
