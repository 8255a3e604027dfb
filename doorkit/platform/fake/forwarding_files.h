// A file system that hands every call to another one: the base of a test's
// stand-in that changes a few calls (a disk that fills, another node holding
// a lock) and leaves the rest to the real disk.
#pragma once

#include "doorkit/platform/file_system.h"

namespace odp::fake {

// Each override passes its arguments, err included, straight to files_ and returns what comes
// back, so handles are the wrapped file system's own. The calls do not go through one another: a
// derived class that changes write leaves write_at as it was.
class ForwardingFiles : public FileSystem {
 public:
  // Keeps a reference without owning it, so files must outlive this object.
  explicit ForwardingFiles(FileSystem& files) : files_(files) {}

  int open(const char* path, OpenMode mode, int& err) override {
    return files_.open(path, mode, err);
  }
  long read(int file, void* buf, std::size_t n, int& err) override {
    return files_.read(file, buf, n, err);
  }
  long read_at(int file, std::uint64_t offset, void* buf, std::size_t n, int& err) override {
    return files_.read_at(file, offset, buf, n, err);
  }
  long write(int file, const void* buf, std::size_t n, int& err) override {
    return files_.write(file, buf, n, err);
  }
  // The bytes replace_regular writes all come this way through write_all_at, which calls again
  // after a short count and takes a count of 0 as ENOSPC.
  long write_at(int file, std::uint64_t offset, const void* buf, std::size_t n,
                int& err) override {
    return files_.write_at(file, offset, buf, n, err);
  }
  // A derived class that remembers handles must forget file here, since a later open may give the
  // same number again.
  bool close(int file, int& err) override { return files_.close(file, err); }
  bool info(int file, FileInfo& out, int& err) override { return files_.info(file, out, err); }
  bool resize(int file, std::uint64_t size, int& err) override {
    return files_.resize(file, size, err);
  }
  bool sync(int file, int& err) override { return files_.sync(file, err); }
  bool take_owner_and_mode(int file, int like, int& err) override {
    return files_.take_owner_and_mode(file, like, err);
  }
  // When this returns false, replace_regular logs err, removes its temporary file and reports
  // failure.
  bool rename(const char* from, const char* to, int& err) override {
    return files_.rename(from, to, err);
  }
  bool name_beside(const char* path, char* out, std::size_t cap) override {
    return files_.name_beside(path, out, cap);
  }
  bool info_of(const char* path, FileInfo& out, int& err) override {
    return files_.info_of(path, out, err);
  }
  bool share_owner_and_mode(int file, int like, unsigned keep, unsigned add, int& err) override {
    return files_.share_owner_and_mode(file, like, keep, add, err);
  }
  bool sync_directory(const char* dir, int& err) override {
    return files_.sync_directory(dir, err);
  }
  // wait_ms goes on unchanged, so any waiting is left to the wrapped file system; OtherNode
  // overrides this to wait on the world's clock.
  int lock(int file, LockKind kind, std::uint64_t start, std::uint64_t length,
           long wait_ms) override {
    return files_.lock(file, kind, start, length, wait_ms);
  }
  bool user_name(std::uint32_t owner, char* out, std::size_t cap) override {
    return files_.user_name(owner, out, cap);
  }
  std::uint32_t own_user() override { return files_.own_user(); }
  bool remove(const char* path, int& err) override { return files_.remove(path, err); }
  bool exists(const char* path) override { return files_.exists(path); }
  bool is_regular(const char* path) override { return files_.is_regular(path); }
  bool is_link(const char* path) override { return files_.is_link(path); }
  bool find_name(const char* dir, const char* name, char* out, std::size_t cap) override {
    return files_.find_name(dir, name, out, cap);
  }
  int directory_error(const char* dir) override { return files_.directory_error(dir); }
  bool working_directory(char* out, std::size_t cap) override {
    return files_.working_directory(out, cap);
  }
  bool change_directory(const char* dir) override { return files_.change_directory(dir); }

 protected:
  // Protected so that an override can do its own part and still reach the wrapped file system, as
  // OtherNode does in open, close and lock.
  FileSystem& files_;
};

}  // namespace odp::fake
