// Reading and writing descriptors the way the line and the console need:
// reads that never block, writes that finish whatever the descriptor does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace odp::fd_io {

enum class ReadResult { data, nothing, closed };

// Reads what is waiting on fd, without blocking, into buf. Returns data with
// n set, nothing when no byte waits, closed on end of file, hang-up or error.
[[nodiscard]] ReadResult read_some(int fd, std::uint8_t* buf, std::size_t cap, std::size_t& n);

// Writes all n bytes, in as few system calls as the descriptor allows:
// short writes go on, a full non-blocking descriptor is waited for, an
// interrupted write goes on unless a stop was asked for. False on an error
// (the connection is gone) or when a stop cut the write short.
[[nodiscard]] bool write_all(int fd, const std::uint8_t* data, std::size_t n);

// True when fd is an open descriptor.
[[nodiscard]] bool is_open(int fd);

}  // namespace odp::fd_io
