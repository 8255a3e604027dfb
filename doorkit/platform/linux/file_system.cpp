/*
 * Does file work through direct system calls on plain descriptor numbers: open() hands one out,
 * the other methods take it, and the caller gives it back through close(). Failure shows in the
 * return value, with the reason in err where there is one; on success err keeps its old value.
 * Reads, writes, resizing and syncing share one retry loop for interrupted calls. The yes-or-no
 * path queries fold any error into false.
 */
#include "doorkit/platform/linux/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "doorkit/text/nocase.h"

namespace odp {

namespace {

// Makes a system call again while a signal interrupts it; err takes the
// reason of a failure. Returns what the call returned.
template <class Call>
auto retried(Call call, int& err) {
  auto r = call();
  while (r < 0 && errno == EINTR) r = call();
  if (r < 0) err = errno;
  return r;
}

}  // namespace

int LinuxFileSystem::open(const char* path, OpenMode mode, int& err) {
  int flags = mode == OpenMode::read ? O_RDONLY : O_WRONLY;
  // O_EXCL refuses a link as it refuses anything already there.
  if (mode == OpenMode::create_new) flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
  // Without O_NONBLOCK, opening a named pipe for reading would wait for a writer before the type
  // check below could refuse it. The process umask still trims 0666, so 022 leaves 0644.
  int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  struct stat st {};
  // A directory opens fine for reading and is refused only here; a failed fstat gives the same
  // kNotRegular.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    err = kNotRegular;
    ::close(fd);
    return -1;
  }
  // Reads and writes of a regular file never wait anyway; the flag only
  // kept the open from waiting.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// May return fewer bytes than asked, and 0 at end of file; only a negative result sets err.
long LinuxFileSystem::read(int file, void* buf, std::size_t n, int& err) {
  return static_cast<long>(retried([&] { return ::read(file, buf, n); }, err));
}

long LinuxFileSystem::read_at(int file, std::uint64_t offset, void* buf, std::size_t n,
                              int& err) {
  // pread leaves the descriptor's own position alone, so these reads don't disturb read() and
  // write().
  auto at = static_cast<off_t>(offset);
  return static_cast<long>(retried([&] { return ::pread(file, buf, n, at); }, err));
}

long LinuxFileSystem::write(int file, const void* buf, std::size_t n, int& err) {
  return static_cast<long>(retried([&] { return ::write(file, buf, n); }, err));
}

long LinuxFileSystem::write_at(int file, std::uint64_t offset, const void* buf, std::size_t n,
                               int& err) {
  auto at = static_cast<off_t>(offset);
  return static_cast<long>(retried([&] { return ::pwrite(file, buf, n, at); }, err));
}

// Not retried on EINTR: Linux has already released the descriptor by then, and a second close
// could hit one just opened elsewhere.
bool LinuxFileSystem::close(int file, int& err) {
  if (::close(file) == 0) return true;
  err = errno;
  return false;
}

bool LinuxFileSystem::info(int file, FileInfo& out, int& err) {
  struct stat st {};
  if (::fstat(file, &st) != 0) {
    err = errno;
    return false;
  }
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.links = static_cast<unsigned>(st.st_nlink);
  return true;
}

// Growing a file fills the new part with zeros; the descriptor's position stays where it was.
bool LinuxFileSystem::resize(int file, std::uint64_t size, int& err) {
  return retried([&] { return ::ftruncate(file, static_cast<off_t>(size)); }, err) == 0;
}

bool LinuxFileSystem::sync(int file, int& err) {
  return retried([&] { return ::fsync(file); }, err) == 0;
}

bool LinuxFileSystem::take_owner_and_mode(int file, int like, int& err) {
  struct stat old {}, now {};
  if (::fstat(like, &old) != 0 || ::fstat(file, &now) != 0) {
    err = errno;
    return false;
  }
  // The owner first: giving a file away clears its set-id bits, which the
  // mode then puts back.
  if ((old.st_uid != now.st_uid || old.st_gid != now.st_gid) &&
      ::fchown(file, old.st_uid, old.st_gid) != 0) {
    err = errno;
    return false;
  }
  // The mask drops the file type bits and keeps set-id, sticky and permissions: 0100644 becomes
  // 0644.
  if (::fchmod(file, old.st_mode & 07777) != 0) {
    err = errno;
    return false;
  }
  return true;
}

// An existing file at the target is replaced in one step, so other processes see either the old or
// the new one.
bool LinuxFileSystem::rename(const char* from, const char* to, int& err) {
  if (::rename(from, to) == 0) return true;
  err = errno;
  return false;
}

bool LinuxFileSystem::remove(const char* path, int& err) {
  if (::unlink(path) == 0) return true;
  err = errno;
  return false;
}

// stat follows links, so a dangling link doesn't exist here although is_link() reports it.
bool LinuxFileSystem::exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

bool LinuxFileSystem::is_regular(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool LinuxFileSystem::is_link(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool LinuxFileSystem::find_name(const char* dir, const char* name, char* out, std::size_t cap) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return false;
  odt::NocaseLookup lookup(name);
  while (struct dirent* e = ::readdir(d))
    if (lookup.offer(e->d_name)) break;
  ::closedir(d);
  // snprintf returns the full length: an 8-letter name with cap 8 gives 8 and so false, with a
  // cut-off name left in out.
  return lookup.found() && std::snprintf(out, cap, "%s", lookup.name()) < static_cast<int>(cap);
}

int LinuxFileSystem::directory_error(const char* dir) {
  DIR* d = ::opendir(dir);
  // The fallback keeps a failure from reading as 0, which means the directory opened.
  if (d == nullptr) return errno != 0 ? errno : EIO;
  ::closedir(d);
  return 0;
}

bool LinuxFileSystem::working_directory(char* out, std::size_t cap) {
  return ::getcwd(out, cap) != nullptr;
}

// Changes the directory for the whole process, so relative paths used afterwards resolve from
// there.
bool LinuxFileSystem::change_directory(const char* dir) { return ::chdir(dir) == 0; }

LinuxFileSystem& linux_file_system() {
  static LinuxFileSystem files;
  return files;
}

}  // namespace odp
