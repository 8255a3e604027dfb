// The tests' file system: the files of the test's own directory on the
// disk, reached through the C++ standard library alone (std::FILE and
// std::filesystem), so that the fakes need nothing of the Linux platform.
// Opening never waits: anything but a regular file is refused before it is
// opened. What the standard library cannot do (give a file away to another
// owner) it leaves undone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "doorkit/platform/file_system.h"

namespace odp::fake {

class DiskFiles final : public FileSystem {
 public:
  DiskFiles() = default;
  ~DiskFiles() override;
  DiskFiles(const DiskFiles&) = delete;
  DiskFiles& operator=(const DiskFiles&) = delete;

  int open(const char* path, OpenMode mode, int& err) override;
  long read(int file, void* buf, std::size_t n, int& err) override;
  long read_at(int file, std::uint64_t offset, void* buf, std::size_t n, int& err) override;
  long write(int file, const void* buf, std::size_t n, int& err) override;
  long write_at(int file, std::uint64_t offset, const void* buf, std::size_t n,
                int& err) override;
  bool close(int file, int& err) override;
  bool info(int file, FileInfo& out, int& err) override;
  bool resize(int file, std::uint64_t size, int& err) override;
  bool sync(int file, int& err) override;
  bool take_owner_and_mode(int file, int like, int& err) override;
  bool rename(const char* from, const char* to, int& err) override;
  bool remove(const char* path, int& err) override;
  bool exists(const char* path) override;
  bool is_regular(const char* path) override;
  bool is_link(const char* path) override;
  bool find_name(const char* dir, const char* name, char* out, std::size_t cap) override;
  int directory_error(const char* dir) override;
  bool working_directory(char* out, std::size_t cap) override;
  bool change_directory(const char* dir) override;

 private:
  struct Open {
    std::FILE* file = nullptr;
    std::string path;
  };
  Open* find(int file, int& err);

  std::vector<Open> open_;  // a handle is its index
};

}  // namespace odp::fake
