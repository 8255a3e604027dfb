#include "doorkit/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "doorkit/text/copy.h"
#include "doorkit/text/nocase.h"

namespace odp {

namespace {

void complain(const char* path, const char* what, const char* reason) {
  std::fprintf(stderr, "ballotry: %s: %s: %s\n", path, what, reason);
  std::fflush(stderr);
}

// Opens path without waiting on a FIFO or a device and keeps it only when it
// is a regular file; -1, after a line on standard error, otherwise.
int open_regular(const char* path, int flags, const char* what) {
  int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    complain(path, what, std::strerror(errno));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    complain(path, what, "not a regular file");
    ::close(fd);
    return -1;
  }
  // Reads and writes of a regular file never wait anyway; the flag only
  // kept the open from waiting.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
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
  struct stat st;
  if (::stat(out, &st) == 0) return true;
  const char* scan_dir = (dir == nullptr || dir[0] == 0) ? "." : dir;
  DIR* d = ::opendir(scan_dir);
  if (d == nullptr) return false;
  bool found = false;
  while (struct dirent* e = ::readdir(d)) {
    if (odt::same_nocase(e->d_name, name)) {
      join_path(dir, e->d_name, out, cap);
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool read_regular(const char* path, std::span<std::uint8_t> buf, std::size_t* got, bool* more) {
  *got = 0;
  *more = false;
  int fd = open_regular(path, O_RDONLY, "cannot read");
  if (fd < 0) return false;
  std::size_t n = 0;
  bool ok = true;
  while (n < buf.size()) {
    ssize_t r = ::read(fd, buf.data() + n, buf.size() - n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      complain(path, "cannot read", std::strerror(errno));
      ok = false;
    }
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
  }
  if (ok && n == buf.size()) {
    std::uint8_t probe = 0;
    ssize_t r;
    do r = ::read(fd, &probe, 1);
    while (r < 0 && errno == EINTR);
    *more = r > 0;
  }
  ::close(fd);
  *got = n;
  return ok;
}

bool overwrite_regular(const char* path, std::span<const std::uint8_t> bytes) {
  int fd = open_regular(path, O_WRONLY, "cannot write back");
  if (fd < 0) return false;
  std::size_t n = 0;
  while (n < bytes.size()) {
    ssize_t r = ::write(fd, bytes.data() + n, bytes.size() - n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
  }
  bool ok = n == bytes.size();
  if (!ok) complain(path, "cannot write back", std::strerror(errno));
  if (::close(fd) != 0 && ok) {
    complain(path, "cannot write back", std::strerror(errno));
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
  size_ = got;
  lines_ = odt::LineSplitter({image_, size_});
  open_ = true;
  return true;
}

void TextIn::close() {
  open_ = false;
  size_ = 0;
  lines_ = odt::LineSplitter();
  seen_end_ = false;
  end_ = LineEnd::crlf;
}

bool TextIn::read_line(char* buf, std::size_t cap) {
  if (!open_ || cap == 0) return false;
  odt::TextLine line;
  if (!lines_.next(line)) {
    buf[0] = 0;
    return false;
  }
  if (line.ended && !seen_end_) end_ = line.end, seen_end_ = true;
  // Room is kept for the line end even on a line without one.
  std::size_t n = cap < 2 ? 0 : std::min(line.text.size(), cap - 2);
  std::memcpy(buf, line.text.data(), n);
  if (line.ended && n + 1 < cap) buf[n++] = '\n';
  buf[n] = 0;
  return true;
}

bool TextOut::create(const char* path, LineEnd end) {
  close();
  end_ = end;
  odt::copy_text(path_, sizeof path_, path);
  int fd = open_regular(path, O_WRONLY | O_CREAT, "cannot write back");
  if (fd < 0) return false;
  if (::ftruncate(fd, 0) != 0) {
    complain(path, "cannot write back", std::strerror(errno));
    ::close(fd);
    return false;
  }
  f_ = ::fdopen(fd, "wb");
  if (f_ == nullptr) {
    complain(path, "cannot write back", std::strerror(errno));
    ::close(fd);
  }
  return f_ != nullptr;
}

bool TextOut::close() {
  if (f_ == nullptr) return true;
  bool ok = std::ferror(f_) == 0;
  errno = 0;
  if (std::fclose(f_) != 0) ok = false;
  f_ = nullptr;
  if (!ok) complain(path_, "cannot write back", errno != 0 ? std::strerror(errno) : "write failed");
  return ok;
}

void TextOut::write(const char* text) {
  if (f_ == nullptr) return;
  odt::join_lines(text, end_, [this](std::span<const char> run) { put(run); });
}

void TextOut::put(std::span<const char> bytes) {
  if (f_ != nullptr && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f_);
}

void TextOut::printf(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  write(buf);
}

}  // namespace odp
