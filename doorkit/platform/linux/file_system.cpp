#include "doorkit/platform/linux/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "doorkit/text/nocase.h"

namespace odp {

int LinuxFileSystem::open(const char* path, OpenMode mode, int& err) {
  int flags = mode == OpenMode::read ? O_RDONLY : O_WRONLY;
  if (mode == OpenMode::create) flags |= O_CREAT;
  int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    err = kNotRegular;
    ::close(fd);
    return -1;
  }
  // Reads and writes of a regular file never wait anyway; the flag only
  // kept the open from waiting.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Emptied only now that it is known to be a regular file.
  if (mode == OpenMode::create && ::ftruncate(fd, 0) != 0) {
    err = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

long LinuxFileSystem::read(int file, void* buf, std::size_t n, int& err) {
  ssize_t r;
  do r = ::read(file, buf, n);
  while (r < 0 && errno == EINTR);
  if (r < 0) err = errno;
  return static_cast<long>(r);
}

long LinuxFileSystem::write(int file, const void* buf, std::size_t n, int& err) {
  ssize_t r;
  do r = ::write(file, buf, n);
  while (r < 0 && errno == EINTR);
  if (r < 0) err = errno;
  return static_cast<long>(r);
}

bool LinuxFileSystem::close(int file, int& err) {
  if (::close(file) == 0) return true;
  err = errno;
  return false;
}

bool LinuxFileSystem::exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

bool LinuxFileSystem::is_regular(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool LinuxFileSystem::find_name(const char* dir, const char* name, char* out, std::size_t cap) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return false;
  bool found = false;
  while (struct dirent* e = ::readdir(d)) {
    if (odt::same_nocase(e->d_name, name)) {
      found = std::snprintf(out, cap, "%s", e->d_name) < static_cast<int>(cap);
      break;
    }
  }
  ::closedir(d);
  return found;
}

int LinuxFileSystem::directory_error(const char* dir) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return errno != 0 ? errno : EIO;
  ::closedir(d);
  return 0;
}

bool LinuxFileSystem::working_directory(char* out, std::size_t cap) {
  return ::getcwd(out, cap) != nullptr;
}

bool LinuxFileSystem::change_directory(const char* dir) { return ::chdir(dir) == 0; }

LinuxFileSystem& linux_file_system() {
  static LinuxFileSystem files;
  return files;
}

}  // namespace odp
