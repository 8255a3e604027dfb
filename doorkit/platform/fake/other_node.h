// Another node of the door, on the fake world's virtual time: it holds the
// lock of one shared file until a tick of the world's clock. A node of the
// kit that waits for that lock lets the world's time pass meanwhile, so the
// script's events come as they would during the wait (the sysop's keys, the
// caller's bytes, a hang-up), and the session's clocks run on.
//
// It stands in for the platform's file system, handing everything else to
// the one it wraps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "doorkit/platform/fake/fake_world.h"
#include "doorkit/platform/fake/forwarding_files.h"

namespace odp::fake {

class OtherNode final : public ForwardingFiles {
 public:
  // Holds the lock file named lock (as the kit opens it) until tick until.
  OtherNode(World& world, FileSystem& files, std::string lock, Ticks until)
      : ForwardingFiles(files), world_(world), lock_(std::move(lock)), until_(until) {}
  ~OtherNode() override;
  OtherNode(const OtherNode&) = delete;
  OtherNode& operator=(const OtherNode&) = delete;
  // Puts itself in the platform in place of its file system, and the one
  // before back again when it goes.
  void install();

  // What the other node does as it lets go (it writes the shared file).
  std::function<void()> on_release;
  // Waits of the kit's that the lock held up.
  int waits = 0;
  [[nodiscard]] bool released() const { return released_; }

  int open(const char* path, OpenMode mode, int& err) override;
  bool close(int file, int& err) override;
  int lock(int file, LockKind kind, std::uint64_t start, std::uint64_t length,
           long wait_ms) override;

 private:
  void release();

  World& world_;
  std::string lock_;
  Ticks until_;
  bool released_ = false;
  bool installed_ = false;
  FileSystem* before_ = nullptr;
  std::vector<int> lock_files_;  // the kit's handles of the lock file
};

}  // namespace odp::fake
