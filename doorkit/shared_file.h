// Files that every node of a door shares (od_read_shared, od_update_shared):
// the lock beside each one, as every node takes it, and what the kit tells of
// its last wait for it. For the kit's own use, its tests and benchmarks; a
// door uses od.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "doorkit/platform/file_system.h"

namespace odk {

// The most bytes a shared file may hold: the largest capacity the door may
// give.
inline constexpr std::size_t kSharedFileMost = std::size_t{1} << 20;

// How long a change waits for the lock, and a read: a node holds it for a
// moment only, and one that holds it longer is stopped or stuck.
inline constexpr long kChangeWaitMs = 4550;
inline constexpr long kReadWaitMs = 900;

// What went wrong with a shared file: which file, what, and the system's
// reason (0 when what says it all).
struct SharedFault {
  const char* path = nullptr;
  const char* what = nullptr;
  int error = 0;
};

// The fault of a shared file that would not open for what: a link, or a
// FIFO, a device or a directory under its name, are named as such.
[[nodiscard]] SharedFault open_fault(const char* path, int err, const char* what);

// The lock beside a shared file (the file's name with the extension LCK),
// held while the object lives or until release. The lock file stays: the
// data file itself is replaced on every change. A new lock file gets the
// permission bits (and, where allowed, the owner) of the data file, so that
// every node that may write the one may lock the other, whatever the umask.
//
// Writers queue in the order they came: each draws a number from a counter
// in the lock file and waits for the writer before it to let go, so a node
// that let the lock go and comes straight back waits behind every node
// already waiting, and no node waits behind more than the nodes that came
// before it. Readers do not queue; they wait only for the writer that holds
// the lock.
//
// While the session is open, a wait goes on in slices with a kernel pass
// between two (a caller who hung up, the sysop's keys, the time limit), so
// the session may end inside it.
class SharedLock {
 public:
  // data is the shared file's path as found, lock the lock file's.
  SharedLock(const char* data, const char* lock) : data_(data), lock_(lock) {}
  ~SharedLock() { release(); }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

  // Takes the lock, waiting wait_ms at most for the nodes that hold it or
  // wait for it ahead of this one. 0 when held; EAGAIN when it stayed held
  // elsewhere; another errno value when the lock file cannot be used. With
  // make, a missing lock file is made, else the lock is not taken (ENOENT).
  // The fault goes to fault.
  [[nodiscard]] int take(odp::LockKind kind, long wait_ms, bool make, SharedFault& fault);
  // Lets go of the lock, if held.
  void release();
  [[nodiscard]] bool held() const { return held_; }

 private:
  [[nodiscard]] int open_lock_file(bool make, SharedFault& fault);
  [[nodiscard]] int queue_and_lock(long wait_ms);
  // what, and whose the lock file is when another user's.
  [[nodiscard]] const char* whose(const char* what);

  const char* data_;
  const char* lock_;
  char whose_[256] = {};
  int fd_ = -1;
  bool held_ = false;
};

// How long the last lock of od_read_shared or od_update_shared took to get,
// or to give up on, in microseconds.
[[nodiscard]] long long last_shared_lock_wait_us();

// The file system the shared files are reached through: the platform's, or
// before one is installed the one the door would be installed with.
[[nodiscard]] odp::FileSystem& shared_file_system();

}  // namespace odk
