#include "doorkit/platform/linux/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "doorkit/platform/linux/range_lock.h"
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

void fill(const struct stat& st, FileInfo& out) {
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.links = static_cast<unsigned>(st.st_nlink);
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  out.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.owner = static_cast<std::uint32_t>(st.st_uid);
}

// Opens path as a regular file, never waiting on a FIFO or a device.
int open_regular(const char* path, int flags, int& err) {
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
  return fd;
}

// How long a file written over waits for another process writing it over
// (a second door ending on the same drop file), in steps of kHoldStepMs.
constexpr int kHoldSteps = 250;
constexpr int kHoldStepMs = 20;

// Takes the open file for this process alone, as every door writing a file
// over does; false with err EWOULDBLOCK when another process keeps it past
// the wait. A file system that holds no files (ENOLCK, say) is written as
// it was before doors took turns.
bool hold(int fd, int& err) {
  for (int step = 0; step < kHoldSteps; ++step) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    ::usleep(kHoldStepMs * 1000);
  }
  err = EWOULDBLOCK;
  return false;
}

// The file path names, held: while this process waited for it, another may
// have put a new file in its place, which is then the one opened.
int open_held(const char* path, int flags, int& err) {
  for (;;) {
    int fd = open_regular(path, flags, err);
    if (fd < 0) return -1;
    if (!hold(fd, err)) {
      ::close(fd);
      return -1;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    ::close(fd);
  }
}

}  // namespace

int LinuxFileSystem::open(const char* path, OpenMode mode, int& err) {
  switch (mode) {
    case OpenMode::read:
      return open_regular(path, O_RDONLY, err);
    case OpenMode::write_over:
      return open_held(path, O_RDWR | O_NOFOLLOW, err);
    case OpenMode::create_new:
      // O_EXCL refuses a link as it refuses anything already there.
      return open_regular(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, err);
    case OpenMode::read_no_link:
      return open_regular(path, O_RDONLY | O_NOFOLLOW, err);
    case OpenMode::read_write_no_link:
      return open_regular(path, O_RDWR | O_NOFOLLOW, err);
  }
  err = EINVAL;
  return -1;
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
  fill(st, out);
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

bool LinuxFileSystem::info_of(const char* path, FileInfo& out, int& err) {
  struct stat st {};
  if (::lstat(path, &st) != 0) {
    err = errno;
    return false;
  }
  fill(st, out);
  return true;
}

bool LinuxFileSystem::share_owner_and_mode(int file, int like, unsigned keep, unsigned add,
                                           int& err) {
  struct stat old {};
  if (::fstat(like, &old) != 0) {
    err = errno;
    return false;
  }
  // The owner first, as far as allowed: giving a file away clears its set-id
  // bits, which the mode then puts back.
  if (::fchown(file, old.st_uid, old.st_gid) != 0 &&
      ::fchown(file, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not even the group may be given: the file keeps the door's own.
  }
  if (::fchmod(file, (old.st_mode & keep) | add) != 0) {
    err = errno;
    return false;
  }
  return true;
}

bool LinuxFileSystem::sync_directory(const char* dir, int& err) {
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return false;
  }
  bool ok = retried([&] { return ::fsync(fd); }, err) == 0;
  ::close(fd);
  // A file system that cannot sync a directory has renamed all the same.
  if (!ok && (err == EINVAL || err == EROFS)) ok = true;
  return ok;
}

int LinuxFileSystem::lock(int file, LockKind kind, std::uint64_t start, std::uint64_t length,
                          long wait_ms) {
  short type = kind == LockKind::shared ? F_RDLCK : kind == LockKind::exclusive ? F_WRLCK : F_UNLCK;
  return lock_range(file, type, static_cast<off_t>(start), static_cast<off_t>(length), wait_ms);
}

bool LinuxFileSystem::user_name(std::uint32_t owner, char* out, std::size_t cap) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buf[1024];
  if (::getpwuid_r(static_cast<uid_t>(owner), &entry, buf, sizeof buf, &found) != 0 ||
      found == nullptr)
    return false;
  return std::snprintf(out, cap, "%s", found->pw_name) < static_cast<int>(cap);
}

bool LinuxFileSystem::name_beside(const char* path, char* out, std::size_t cap) {
  int n = std::snprintf(out, cap, "%s.%ld.new", path, static_cast<long>(::getpid()));
  return n >= 0 && static_cast<std::size_t>(n) < cap;
}

std::uint32_t LinuxFileSystem::own_user() { return static_cast<std::uint32_t>(::geteuid()); }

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
