/*
 * Makes one lock look held until a set tick: open notes the handles of that path, close forgets
 * them, and lock makes those handles wait by running the world's script.
 */
#include "doorkit/platform/fake/other_node.h"

#include <algorithm>
#include <cerrno>

namespace odp::fake {

void OtherNode::install() {
  before_ = platform.files;
  platform.files = this;
  installed_ = true;
}

OtherNode::~OtherNode() {
  // Restores only while still the one installed, so a later replacement stays.
  if (installed_ && platform.files == this) platform.files = before_;
}

int OtherNode::open(const char* path, OpenMode mode, int& err) {
  int file = files_.open(path, mode, err);
  if (file >= 0 && lock_ == path) lock_files_.push_back(file);
  return file;
}

bool OtherNode::close(int file, int& err) {
  lock_files_.erase(std::remove(lock_files_.begin(), lock_files_.end(), file), lock_files_.end());
  return files_.close(file, err);
}

void OtherNode::release() {
  if (released_) return;
  // Set before the callback, so that a lock taken inside it is forwarded.
  released_ = true;
  if (on_release) on_release();
}

int OtherNode::lock(int file, LockKind kind, std::uint64_t start, std::uint64_t length,
                    long wait_ms) {
  const bool ours = std::find(lock_files_.begin(), lock_files_.end(), file) != lock_files_.end();
  if (!ours || kind == LockKind::none || released_)
    return files_.lock(file, kind, start, length, wait_ms);
  // The wait passes on the world's clock, the script's events coming as
  // they fall due, until the other node lets go or the wait is over.
  ++waits;
  const Ticks end =
      world_.clock.ticks + static_cast<Ticks>(whole_ceiling(wait_ms * kTicksPerSecond / 1000.0));
  const Ticks stop = std::min(end, until_);
  while (world_.clock.ticks < stop)
    if (!world_.deliver_next(stop)) world_.clock.ticks = stop;
  // With until_ at 1030, a wait from 1000 to 1020 ends here at 1020.
  if (world_.clock.ticks < until_) return EAGAIN;
  release();
  // The wait is already spent on the virtual clock, hence a single try.
  return files_.lock(file, kind, start, length, 0);
}

}  // namespace odp::fake
