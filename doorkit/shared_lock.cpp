// The lock beside a shared file: the lock file, the writers' queue in it,
// and waits that go on serving the session.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "doorkit/kit.h"
#include "doorkit/platform/default_platform.h"
#include "doorkit/platform/platform.h"
#include "doorkit/shared_file.h"

namespace odk {

namespace {

using odp::LockKind;

// The lock file's bytes as locks: the data's range [0, kDataEnd), which a
// node holds shared to read and exclusive to change; past it the byte a
// writer holds while it draws its number, and one byte for each place of
// the writers' queue. A node that locks the whole file keeps out all of
// them.
constexpr std::uint64_t kDataEnd = std::uint64_t{1} << 40;
constexpr std::uint64_t kDrawAt = kDataEnd + 1;
constexpr std::uint64_t kPlacesAt = kDataEnd + (std::uint64_t{1} << 20);
constexpr std::uint64_t kPlaces = std::uint64_t{1} << 20;
// The counter the numbers are drawn from: the lock file's first 8 bytes,
// little-endian (a new lock file holds none: 0).
constexpr std::size_t kCounterSize = 8;

// The most a slice of a wait lasts while the session is served: a sysop's
// key or a caller's hang-up waits no longer than this.
constexpr long kSliceMs = 250;

std::uint64_t place(std::uint64_t number) { return kPlacesAt + number % kPlaces; }

bool same_file(const odp::FileInfo& a, const odp::FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

// A wait of at most ms milliseconds for locks of one file, as a whole: each
// lock taken in it takes from the same time. In an open session the time is
// the platform's clock, whose ticks the session counts too; outside one,
// the process's own.
class Wait {
 public:
  explicit Wait(long ms) {
    serving_ = session().start.inited && odp::platform.clock != nullptr;
    if (serving_)
      until_ = ticks_now() + static_cast<od_long>(odp::whole_ceiling(
                                 static_cast<double>(ms) * odp::kTicksPerSecond / 1000.0));
    else
      end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  }

  // Locks length bytes of fd from start as kind, waiting as long as the wait
  // has left: 0, EAGAIN or the system's reason.
  int lock(odp::FileSystem& files, int fd, LockKind kind, std::uint64_t start,
           std::uint64_t length) {
    for (;;) {
      long slice = left();
      if (serving_) {
        long to_kernel = odp::platform.clock->ms_until(next_kernel_deadline());
        if (slice > kSliceMs) slice = kSliceMs;
        if (to_kernel < slice) slice = to_kernel < 10 ? 10 : to_kernel;
        if (slice > left()) slice = left();
        // What the door sent goes out before the wait.
        odp::flush_all();
      }
      int r = files.lock(fd, kind, start, length, slice);
      if (r != EAGAIN || left() <= 0) return r;
      // The session between two slices: it may end here.
      if (serving_) od_kernal();
    }
  }

 private:
  // Milliseconds the wait has left.
  [[nodiscard]] long left() const {
    if (serving_) return odp::platform.clock->ms_until(until_);
    auto n = std::chrono::duration_cast<std::chrono::milliseconds>(
                 end_ - std::chrono::steady_clock::now())
                 .count();
    return n > 0 ? static_cast<long>(n) : 0;
  }

  bool serving_ = false;
  od_long until_ = 0;
  std::chrono::steady_clock::time_point end_{};
};

}  // namespace

odp::FileSystem& shared_file_system() {
  return odp::platform.files != nullptr ? *odp::platform.files : odp::default_file_system();
}

long long last_shared_lock_wait_us() { return session().shared_files.last_lock_wait_us; }

int SharedLock::open_lock_file(bool make, SharedFault& fault) {
  odp::FileSystem& files = shared_file_system();
  for (int attempt = 0; attempt < 8; ++attempt) {
    int err = 0;
    int fd = files.open(lock_, odp::OpenMode::read_write_no_link, err);
    if (fd >= 0) return fd;
    if (err != ENOENT || !make) {
      fault = open_fault(lock_, err, "cannot be opened for reading and writing");
      if (err == EACCES || err == EPERM) fault.what = whose(fault.what);
      return -1;
    }
    int made = files.open(lock_, odp::OpenMode::create_new, err);
    if (made < 0 && err == EEXIST) continue;  // made by another node meanwhile
    if (made < 0) {
      fault = open_fault(lock_, err, "cannot be created");
      return -1;
    }
    // The data file's owner and read and write bits, where it is there;
    // its owner may always read and write the lock file.
    int data = files.open(data_, odp::OpenMode::read_no_link, err);
    if (data >= 0) {
      (void)files.share_owner_and_mode(made, data, 0666, 0600, err);
      (void)files.close(data, err);
    }
    (void)files.close(made, err);
    // Opened again for both: a lock for reading needs the file open for
    // reading, one for writing for writing.
  }
  fault = {lock_, "keeps being removed", 0};
  return -1;
}

const char* SharedLock::whose(const char* what) {
  // A lock file another user made (root, trying the door by hand) keeps
  // every node of the door's own user out: the sysop is told what to do.
  odp::FileSystem& files = shared_file_system();
  odp::FileInfo info;
  int err = 0;
  if (!files.info_of(lock_, info, err) || info.owner == files.own_user()) return what;
  char owner[64], door[64];
  if (!files.user_name(info.owner, owner, sizeof owner))
    std::snprintf(owner, sizeof owner, "user %u", static_cast<unsigned>(info.owner));
  if (!files.user_name(files.own_user(), door, sizeof door))
    std::snprintf(door, sizeof door, "user %u", static_cast<unsigned>(files.own_user()));
  std::snprintf(whose_, sizeof whose_,
                "%s (it belongs to %s, not to %s, whom the door runs as: remove it, and the "
                "next change makes it again)",
                what, owner, door);
  return whose_;
}

int SharedLock::queue_and_lock(long wait_ms) {
  odp::FileSystem& files = shared_file_system();
  Wait wait(wait_ms);
  int r = wait.lock(files, fd_, LockKind::exclusive, kDrawAt, 1);
  if (r != 0) return r;
  std::uint8_t counter[kCounterSize] = {};
  int err = 0;
  long got = files.read_at(fd_, 0, counter, sizeof counter, err);
  std::uint64_t number = 0;
  for (std::size_t i = 0; got == static_cast<long>(sizeof counter) && i < sizeof counter; ++i)
    number |= std::uint64_t{counter[i]} << (8 * i);
  // A place already held (a counter that could not be written, so that two
  // writers drew one number) leaves this writer out of the queue: the
  // data's range still keeps the writers apart.
  const bool queued = files.lock(fd_, LockKind::exclusive, place(number), 1, 0) == 0;
  for (std::size_t i = 0; i < sizeof counter; ++i)
    counter[i] = static_cast<std::uint8_t>((number + 1) >> (8 * i));
  (void)files.write_at(fd_, 0, counter, sizeof counter, err);
  (void)files.lock(fd_, LockKind::none, kDrawAt, 1, 0);
  if (queued && number > 0) {
    // The writer before this one lets go of its place as it lets go of the
    // lock (or gives up, or dies); this one's place stays held, for the one
    // after it, until this one is done.
    r = wait.lock(files, fd_, LockKind::exclusive, place(number - 1), 1);
    if (r != 0) return r;
    (void)files.lock(fd_, LockKind::none, place(number - 1), 1, 0);
  }
  return wait.lock(files, fd_, LockKind::exclusive, 0, kDataEnd);
}

int SharedLock::take(LockKind kind, long wait_ms, bool make, SharedFault& fault) {
  if (held_) return 0;
  odp::FileSystem& files = shared_file_system();
  const auto t0 = std::chrono::steady_clock::now();
  int r = EAGAIN;
  SharedFault why{lock_, "keeps being replaced", 0};
  for (int attempt = 0; attempt < 8 && !held_; ++attempt) {
    fd_ = open_lock_file(make, why);
    if (fd_ < 0) {
      r = why.error > 0 ? why.error : EIO;
      break;
    }
    r = kind == LockKind::exclusive ? queue_and_lock(wait_ms)
                                    : Wait(wait_ms).lock(files, fd_, kind, 0, kDataEnd);
    if (r != 0) {
      why = r == EAGAIN ? SharedFault{lock_, "stays locked by another node", 0}
                        : SharedFault{lock_, "cannot be locked", r};
      release();
      break;
    }
    // A lock on a lock file that someone removed or replaced meanwhile
    // orders nothing: the one now named is locked afresh.
    odp::FileInfo opened, named;
    int err = 0;
    held_ = files.info(fd_, opened, err) && files.info_of(lock_, named, err) &&
            same_file(opened, named);
    if (!held_) {
      release();
      r = EAGAIN;
      why = {lock_, "keeps being replaced", 0};
    }
  }
  if (!held_) fault = why;
  session().shared_files.last_lock_wait_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  return held_ ? 0 : r;
}

void SharedLock::release() {
  // Closing the lock file lets go of the lock, and of a place in the queue.
  if (fd_ >= 0) {
    int err = 0;
    (void)shared_file_system().close(fd_, err);
  }
  fd_ = -1;
  held_ = false;
}

}  // namespace odk
