#include "poll/data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace data_file {

namespace {

constexpr char data_name[] = "BALLOTRY.DAT";
constexpr char lock_name[] = "BALLOTRY.LCK";
// The new record is written here first; only the holder of the exclusive
// lock writes it, so one name serves every node.
constexpr char temp_name[] = "BALLOTRY.TMP";

char data_path[256] = "BALLOTRY.DAT";

std::int16_t clamp(std::int16_t value, std::int16_t high) {
  if (value < 0) return 0;
  return value > high ? high : value;
}

// A text field without a NUL is cut at its last byte.
void terminate(char* text, std::size_t size) {
  if (std::memchr(text, '\0', size) == nullptr) text[size - 1] = '\0';
}

// Brings a record from a damaged file back inside the limits every
// operation relies on.
void mend(poll_record& r) {
  r.num_questions = clamp(r.num_questions, maxquest);
  r.num_users = clamp(r.num_users, maxusers);
  for (int q = 0; q < maxquest; ++q) r.quest_num_ans[q] = clamp(r.quest_num_ans[q], maxvotes);
  for (int q = 0; q < r.num_questions; ++q) {
    terminate(r.quest_by[q], name_size);
    terminate(r.quest_text[q], text_size);
    for (int a = 0; a < r.quest_num_ans[q]; ++a) terminate(r.quest_answers[q][a], text_size);
  }
  for (int u = 0; u < r.num_users; ++u) terminate(r.user[u], name_size);
}

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool sync(int fd) {
  while (::fsync(fd) != 0)
    if (errno != EINTR) return false;
  return true;
}

// Takes the record lock on fd, waiting for other nodes to let go.
bool take(int fd, lock_kind kind) {
  struct flock range {};
  range.l_type = kind == lock_kind::shared ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  while (::fcntl(fd, F_SETLKW, &range) != 0)
    if (errno != EINTR) return false;
  return true;
}

// True when fd is still the file named lock_name: a lock on a lock file
// that someone removed in the meantime orders nothing.
bool still_named(int fd) {
  struct stat opened {}, named {};
  if (::fstat(fd, &opened) != 0 || ::stat(lock_name, &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

void find_name() {
  std::memcpy(data_path, data_name, sizeof data_name);
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    std::size_t length = std::strlen(entry->d_name);
    if (::strcasecmp(entry->d_name, data_name) == 0 && length < sizeof data_path) {
      std::memcpy(data_path, entry->d_name, length + 1);
      break;
    }
  }
  ::closedir(dir);
}

lock::lock(lock_kind kind) {
  // A shared lock needs the file open for reading, an exclusive one for
  // writing; opening it for both serves either.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(lock_name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (!take(fd, kind)) {
      ::close(fd);
      return;
    }
    if (still_named(fd)) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
}

lock::~lock() {
  // Closing the lock file lets go of the lock.
  if (fd_ >= 0) ::close(fd_);
}

read_result read(poll_record& record) {
  record = poll_record{};
  int fd = ::open(data_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? read_result::missing : read_result::failed;
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  std::size_t done = 0;
  bool whole = true;
  while (done < sizeof record) {
    ssize_t n = ::read(fd, bytes + done, sizeof record - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) whole = false;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!whole) {
    record = poll_record{};
    return read_result::failed;
  }
  mend(record);
  return read_result::read;
}

bool replace(const poll_record& record) {
  // The new file takes the old one's permissions and, where allowed, its
  // owner, so nodes running as other users can still write it.
  struct stat old {};
  bool had_old = ::stat(data_path, &old) == 0;
  int fd = ::open(temp_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (had_old) {
    (void)::fchown(fd, old.st_uid, old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
  }
  bool written = write_all(fd, &record, sizeof record) && sync(fd);
  if (::close(fd) != 0) written = false;
  if (!written || ::rename(temp_name, data_path) != 0) {
    ::unlink(temp_name);
    return false;
  }
  // The rename itself reaches the disk with the directory. A file system
  // that cannot sync a directory has replaced the file all the same.
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)sync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace data_file
