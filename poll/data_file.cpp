#include "poll/data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "doorkit/platform/log.h"
#include "doorkit/text/nocase.h"
#include "poll/booth.h"

namespace ballotry {

namespace data_file {

namespace {

constexpr char kDataName[] = "BALLOTRY.DAT";
constexpr char kLockName[] = "BALLOTRY.LCK";
// The new record is written here first; only the holder of the exclusive
// lock writes it, so one name serves every node.
constexpr char kTempName[] = "BALLOTRY.TMP";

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
  r.num_users = clamp(r.num_users, kMaxUsers);
  for (int q = 0; q < maxquest; ++q) r.quest_num_ans[q] = clamp(r.quest_num_ans[q], maxvotes);
  for (int q = 0; q < r.num_questions; ++q) {
    terminate(r.quest_by[q], kNameSize);
    terminate(r.quest_text[q], kTextSize);
    for (int a = 0; a < r.quest_num_ans[q]; ++a) terminate(r.quest_answers[q][a], kTextSize);
  }
  for (int u = 0; u < r.num_users; ++u) terminate(r.user[u], kNameSize);
}

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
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

void note(const char* name, const char* what, int error) {
  booth.data_file.last = {name, what, error};
}

// A failed open with O_NOFOLLOW names a link as ELOOP.
void note_open(const char* name, const char* what, int error) {
  if (error == ELOOP)
    note(name, "is a symbolic link, which is not followed", 0);
  else
    note(name, what, error);
}

// True when fd is a regular file; otherwise the fault is noted.
bool regular(int fd, const char* name, struct stat& st) {
  if (::fstat(fd, &st) != 0) {
    note(name, "cannot be examined", errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    note(name, "is not a regular file, and is left alone", 0);
    return false;
  }
  return true;
}

// Opens the data file for reading, without following a link or blocking on
// anything that is not a regular file. -1 with errno ENOENT when there is
// none; -1 with the fault noted when it cannot be used.
int open_data(struct stat& st) {
  int fd = ::open(booth.data_file.path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    note_open(booth.data_file.path, "cannot be opened", error);
    errno = error;
    return -1;
  }
  if (!regular(fd, booth.data_file.path, st)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// Gives a file made here the owner and group of st where allowed, or else
// at least its group, so the other nodes of the board's group share it.
void take_owner(int fd, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Not even the group may be given: the file keeps the door's own.
  }
}

// Gives a new lock file the owner and the read and write bits of the data
// file, when there is one; its owner may always read and write it.
void like_data_file(int fd) {
  struct stat st {};
  if (::lstat(booth.data_file.path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  take_owner(fd, st);
  (void)::fchmod(fd, (st.st_mode & 0666) | 0600);
}

// Opens the lock file, making it when there is none.
int open_lock_file() {
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(kLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      like_data_file(fd);
      return fd;
    }
    if (errno != EEXIST) {
      note_open(kLockName, "cannot be created", errno);
      return -1;
    }
    fd = ::open(kLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile: made anew
    if (fd < 0) {
      note_open(kLockName, "cannot be opened for reading and writing", errno);
      return -1;
    }
    struct stat st {};
    if (!regular(fd, kLockName, st)) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  note(kLockName, "keeps being removed", 0);
  return -1;
}

// True when fd is still the file named kLockName: a lock on a lock file
// that someone removed in the meantime orders nothing.
bool still_named(int fd) {
  struct stat opened {}, named {};
  if (::fstat(fd, &opened) != 0 || ::lstat(kLockName, &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Makes the new file anew: a stale one (of a node killed while writing, or
// a name planted there) is removed first, and the new one is created
// exclusively, so it is never a file or link that was already there.
int create_temp() {
  if (::unlink(kTempName) != 0 && errno != ENOENT) {
    note(kTempName, "cannot be removed", errno);
    return -1;
  }
  int fd = ::open(kTempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) note(kTempName, "cannot be created", errno);
  return fd;
}

// Bytes past the record are the board's own (notes, another tool's data)
// and are kept up to this many. Copying a longer tail on every commit would
// let anyone who may write the shared file fill the disk and hold every node
// past its wait for the lock.
constexpr off_t kTailKept = 64 * 1024;

// Copies what the old file holds past the record into the new one at the
// same offsets, data only: a hole stays a hole, so a sparse tail is never
// made dense. Ends the new file at size.
bool copy_tail(int from, int to, off_t size) {
  auto& buffer = booth.data_file.tail;
  off_t at = sizeof(poll_record);
  if (size <= at) return true;
  while (at < size) {
    off_t data = ::lseek(from, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // a hole to the end
    // A file system that cannot tell its holes has data everywhere.
    if (data < 0) data = at;
    if (data >= size) break;
    off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0 || hole > size) hole = size;
    for (at = data; at < hole;) {
      std::size_t want = sizeof buffer;
      if (hole - at < static_cast<off_t>(want)) want = static_cast<std::size_t>(hole - at);
      ssize_t n = ::pread(from, buffer, want, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        note(booth.data_file.path, "cannot be read", errno);
        return false;
      }
      if (n == 0) {
        size = at;  // the file shrank meanwhile
        break;
      }
      if (::lseek(to, at, SEEK_SET) != at ||
          !write_all(to, buffer, static_cast<std::size_t>(n))) {
        note(kTempName, "cannot be written", errno);
        return false;
      }
      at += n;
    }
    at = hole;
  }
  if (::ftruncate(to, size) != 0) {
    note(kTempName, "cannot be written", errno);
    return false;
  }
  return true;
}

// Says once in the sysop's log that a tail too long to keep was cut: the
// new file ends with the record, so the next commit finds nothing to cut.
void log_tail_cut(off_t size) {
  auto& dir = booth.data_file.dir;
  if (::getcwd(dir, sizeof dir) == nullptr) std::memcpy(dir, ".", 2);
  odp::log_line("%s/%s: the %lld bytes past the poll record are more than the %lld kept, and were "
                "cut off",
                dir, booth.data_file.path,
                static_cast<long long>(size - static_cast<off_t>(sizeof(poll_record))),
                static_cast<long long>(kTailKept));
}

// The signal that ends a wait for the lock when its time is up. Its handler
// does nothing: the signal is there to interrupt the wait.
const int kWaitOverSignal = SIGRTMIN + 2;

void wait_over(int) {}

// A timer of the monotonic clock that sends kWaitOverSignal, made once in
// each process (a child of fork has none of its parent's timers).
bool wait_timer(timer_t& timer) {
  static timer_t made{};
  static pid_t made_in = 0;
  if (made_in != ::getpid()) {
    struct sigevent ev {};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = kWaitOverSignal;
    if (::timer_create(CLOCK_MONOTONIC, &ev, &made) != 0) return false;
    made_in = ::getpid();
  }
  timer = made;
  return true;
}

// The data's range of the lock file is [0, kTurnAt); a writer's turn is the
// byte at kTurnAt. A node that locks the whole file keeps out both.
constexpr off_t kTurnAt = off_t{1} << 40;

// Locks (or, with F_UNLCK, lets go of) length bytes of fd from start as
// type, waiting in the system's queue of lockers for ms milliseconds at
// most (0: tries once). Every waiting node is woken in its turn as the lock
// is let go, so a node waits for the nodes ahead of it, not for the luck of
// a try at a moment the lock is free. The wait also ends on any signal the
// door takes (the board stopping it), so that the session can act on it.
// 0 when done; EAGAIN, EACCES or EINTR when the range is held elsewhere;
// another errno value when it cannot be locked.
//
// The lock belongs to the open lock file rather than to the process, and
// keeps out, and is kept out by, a node that locks the process's way.
int lock_range(int fd, short type, off_t start, off_t length, int ms) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  // A system without locks of the open file has the process's own, which
  // order the nodes as well (each node is one process).
  static bool process_locks = false;
  int result = ::fcntl(fd, process_locks ? F_SETLK : F_OFD_SETLK, &range);
  if (result != 0 && errno == EINVAL && !process_locks) {
    process_locks = true;
    result = ::fcntl(fd, F_SETLK, &range);
  }
  if (result == 0 || (errno != EAGAIN && errno != EACCES && errno != EINTR) || ms <= 0)
    return result == 0 ? 0 : errno;
  timer_t timer;
  if (!wait_timer(timer)) return errno;
  struct sigaction over {}, before {};
  over.sa_handler = wait_over;
  sigemptyset(&over.sa_mask);  // no SA_RESTART: the signal ends the wait
  ::sigaction(kWaitOverSignal, &over, &before);
  struct itimerspec when {};
  when.it_value.tv_sec = ms / 1000;
  when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  int error = 0;
  if (::timer_settime(timer, 0, &when, nullptr) != 0) {
    error = errno;
  } else {
    result = ::fcntl(fd, process_locks ? F_SETLKW : F_OFD_SETLKW, &range);
    error = result == 0 ? 0 : errno;
    struct itimerspec off {};
    (void)::timer_settime(timer, 0, &off, nullptr);
  }
  ::sigaction(kWaitOverSignal, &before, nullptr);
  return error;
}

}  // namespace

void find_name() {
  odt::NocaseLookup lookup(kDataName);
  if (DIR* dir = ::opendir(".")) {
    while (const dirent* entry = ::readdir(dir))
      if (lookup.offer(entry->d_name)) break;
    ::closedir(dir);
  }
  const char* name = lookup.found() ? lookup.name() : kDataName;
  if (std::strlen(name) >= sizeof booth.data_file.path) name = kDataName;
  std::memcpy(booth.data_file.path, name, std::strlen(name) + 1);
}

LockState Lock::try_take(LockKind kind) { return take_within(kind, 0); }

LockState Lock::take_within(LockKind kind, int ms) {
  if (held_) return LockState::held;
  using steady = std::chrono::steady_clock;
  const steady::time_point until = steady::now() + std::chrono::milliseconds(ms);
  auto left = [&] {
    auto n = std::chrono::duration_cast<std::chrono::milliseconds>(until - steady::now()).count();
    return n > 0 ? static_cast<int>(n) : 0;
  };
  for (int attempt = 0; attempt < 8; ++attempt) {
    // A shared lock needs the file open for reading, an exclusive one for
    // writing; opening it for both serves either.
    if (fd_ < 0) {
      fd_ = open_lock_file();
      if (fd_ < 0) return LockState::failed;
    }
    int error = 0;
    if (kind == LockKind::exclusive && !has_turn_) {
      error = lock_range(fd_, F_WRLCK, kTurnAt, 1, ms > 0 ? left() : 0);
      has_turn_ = error == 0;
    }
    if (error == 0)
      error = lock_range(fd_, kind == LockKind::shared ? F_RDLCK : F_WRLCK, 0, kTurnAt,
                         ms > 0 ? left() : 0);
    if (error == EAGAIN || error == EACCES || error == EINTR) return LockState::busy;
    if (error == 0 && has_turn_) {
      // The next writer's turn: this one has the data's range.
      (void)lock_range(fd_, F_UNLCK, kTurnAt, 1, 0);
      has_turn_ = false;
    }
    if (error == 0 && still_named(fd_)) {
      held_ = true;
      return LockState::held;
    }
    ::close(fd_);
    fd_ = -1;
    has_turn_ = false;
    if (error != 0) {
      note(kLockName, "cannot be locked", error);
      return LockState::failed;
    }
  }
  note(kLockName, "keeps being replaced", 0);
  return LockState::failed;
}

Lock::~Lock() {
  // Closing the lock file lets go of the lock, and of a turn still held.
  if (fd_ >= 0) ::close(fd_);
}

ReadResult read(poll_record& record) {
  record = poll_record{};
  struct stat st {};
  int fd = open_data(st);
  if (fd < 0) return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  std::size_t done = 0;
  bool whole = true;
  while (done < sizeof record) {
    ssize_t n = ::read(fd, bytes + done, sizeof record - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      note(booth.data_file.path, "cannot be read", errno);
      whole = false;
    }
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!whole) {
    record = poll_record{};
    return ReadResult::failed;
  }
  mend(record);
  return ReadResult::read;
}

bool replace(const poll_record& record) {
  struct stat old {};
  int from = open_data(old);
  if (from < 0 && errno != ENOENT) return false;
  int fd = create_temp();
  if (fd < 0) {
    if (from >= 0) ::close(from);
    return false;
  }
  // The new file takes the old one's permissions and, where allowed, its
  // owner, so nodes running as other users can still write it.
  if (from >= 0) {
    take_owner(fd, old);
    (void)::fchmod(fd, old.st_mode & 07777);
  }
  bool written = write_all(fd, &record, sizeof record);
  if (!written) note(kTempName, "cannot be written", errno);
  bool cut = from >= 0 && old.st_size - static_cast<off_t>(sizeof record) > kTailKept;
  if (written && from >= 0 && !cut) written = copy_tail(from, fd, old.st_size);
  if (from >= 0) ::close(from);
  if (written && !sync(fd)) {
    note(kTempName, "cannot be written to the disk", errno);
    written = false;
  }
  if (::close(fd) != 0 && written) {
    note(kTempName, "cannot be written", errno);
    written = false;
  }
  if (written && ::rename(kTempName, booth.data_file.path) != 0) {
    note(kTempName, "cannot be renamed over BALLOTRY.DAT", errno);
    written = false;
  }
  if (!written) {
    ::unlink(kTempName);
    return false;
  }
  if (cut) log_tail_cut(old.st_size);
  // The rename itself reaches the disk with the directory. A file system
  // that cannot sync a directory has replaced the file all the same.
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)sync(dir);
    ::close(dir);
  }
  return true;
}

bool can_replace() {
  int fd = create_temp();
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(kTempName);
  return true;
}

void note_lock_busy() { note(kLockName, "stays locked by another node", 0); }

void report(const char* consequence, bool once) {
  ballotry::DataFileState& state = booth.data_file;
  const ballotry::FileFault& last = state.last;
  if (last.name == nullptr) return;
  const ballotry::FileFault& before = state.last_reported;
  if (once && before.name == last.name && before.what == last.what && before.error == last.error &&
      std::strcmp(state.last_consequence, consequence) == 0)
    return;
  state.last_reported = last;
  state.last_consequence = consequence;
  auto& dir = state.dir;
  if (::getcwd(dir, sizeof dir) == nullptr) std::memcpy(dir, ".", 2);
  if (last.error != 0)
    odp::log_line("%s/%s: %s: %s; %s", dir, last.name, last.what,
                 std::strerror(last.error), consequence);
  else
    odp::log_line("%s/%s: %s; %s", dir, last.name, last.what, consequence);
}

}  // namespace data_file

}  // namespace ballotry
