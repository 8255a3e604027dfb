// Files on Linux: POSIX descriptors, opened non-blocking so that a FIFO or a
// device under a file's name never holds the door, and kept only when they
// are regular files.
#pragma once

#include "doorkit/platform/file_system.h"

namespace odp {

class LinuxFileSystem final : public FileSystem {
 public:
  int open(const char* path, OpenMode mode, int& err) override;
  long read(int file, void* buf, std::size_t n, int& err) override;
  long write(int file, const void* buf, std::size_t n, int& err) override;
  long read_at(int file, std::uint64_t offset, void* buf, std::size_t n, int& err) override;
  long write_at(int file, std::uint64_t offset, const void* buf, std::size_t n,
                int& err) override;
  bool close(int file, int& err) override;
  bool info(int file, FileInfo& out, int& err) override;
  bool resize(int file, std::uint64_t size, int& err) override;
  bool sync(int file, int& err) override;
  bool take_owner_and_mode(int file, int like, int& err) override;
  bool rename(const char* from, const char* to, int& err) override;
  bool name_beside(const char* path, char* out, std::size_t cap) override;
  bool info_of(const char* path, FileInfo& out, int& err) override;
  bool share_owner_and_mode(int file, int like, unsigned keep, unsigned add, int& err) override;
  bool sync_directory(const char* dir, int& err) override;
  int lock(int file, LockKind kind, std::uint64_t start, std::uint64_t length,
           long wait_ms) override;
  bool user_name(std::uint32_t owner, char* out, std::size_t cap) override;
  std::uint32_t own_user() override;
  bool remove(const char* path, int& err) override;
  bool exists(const char* path) override;
  bool is_regular(const char* path) override;
  bool is_link(const char* path) override;
  bool find_name(const char* dir, const char* name, char* out, std::size_t cap) override;
  int directory_error(const char* dir) override;
  bool working_directory(char* out, std::size_t cap) override;
  bool change_directory(const char* dir) override;
};

// The process's one Linux file system.
[[nodiscard]] LinuxFileSystem& linux_file_system();

}  // namespace odp
