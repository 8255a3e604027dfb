#include "doorkit/platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstring>

namespace odp {

void join_path(const char* dir, const char* name, char* out, std::size_t cap) {
  if (dir == nullptr || dir[0] == 0) {
    std::snprintf(out, cap, "%s", name);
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
    if (::strcasecmp(e->d_name, name) == 0) {
      join_path(dir, e->d_name, out, cap);
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool TextIn::open(const char* path) {
  close();
  f_ = std::fopen(path, "rb");
  seen_end_ = false;
  end_ = LineEnd::crlf;
  return f_ != nullptr;
}

void TextIn::close() {
  if (f_ != nullptr) std::fclose(f_);
  f_ = nullptr;
}

// One byte in text mode: CR LF becomes LF.
int TextIn::get() {
  int c = std::fgetc(f_);
  if (c != '\r') return c;
  int next = std::fgetc(f_);
  if (next == '\n') {
    if (!seen_end_) end_ = LineEnd::crlf, seen_end_ = true;
    return '\n';
  }
  if (next != EOF) std::ungetc(next, f_);
  return c;
}

bool TextIn::read_line(char* buf, std::size_t cap) {
  if (f_ == nullptr || cap == 0) return false;
  std::size_t n = 0;
  int c = get();
  if (c == EOF) {
    buf[0] = 0;
    return false;
  }
  bool had_end = false;
  for (; c != EOF; c = get()) {
    if (c == '\n') {
      had_end = true;
      break;
    }
    if (n + 2 < cap || (n + 1 < cap && cap < 2)) buf[n++] = static_cast<char>(c);
  }
  if (had_end && !seen_end_) end_ = LineEnd::lf, seen_end_ = true;
  if (had_end && n + 1 < cap) buf[n++] = '\n';
  buf[n] = 0;
  return true;
}

bool TextOut::create(const char* path, LineEnd end) {
  close();
  end_ = end;
  f_ = std::fopen(path, "wb");
  return f_ != nullptr;
}

void TextOut::close() {
  if (f_ != nullptr) std::fclose(f_);
  f_ = nullptr;
}

void TextOut::write(const char* text) {
  if (f_ == nullptr) return;
  for (; *text; ++text) {
    if (*text == '\n' && end_ == LineEnd::crlf) std::fputc('\r', f_);
    std::fputc(*text, f_);
  }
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
