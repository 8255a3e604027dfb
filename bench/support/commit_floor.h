// The poll file benchmarks' small tools: a scratch directory, medians in
// microseconds, and the floor of a commit, which the booth's commits are
// measured against.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

using clock_type = std::chrono::steady_clock;

inline double micros(clock_type::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The directory named on the command line, or a new one under /tmp (the
// second of the pair: true when the benchmark made it, and removes it).
inline std::pair<std::string, bool> work_directory(int argc, char** argv) {
  if (argc > 1) return {argv[1], false};
  char tmpl[] = "/tmp/ballotry-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    std::fprintf(stderr, "cannot make a directory under /tmp\n");
    std::exit(1);
  }
  return {tmpl, true};
}

// The floor of a commit of bytes in dir: written to a new file, synced,
// renamed over the old one, the directory synced; microseconds.
inline double floor_commit(const std::string& dir, const std::string& bytes) {
  const std::string temp = dir + "/FLOOR.TMP", done = dir + "/FLOOR.DAT";
  auto t0 = clock_type::now();
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), done.c_str()) != 0) {
    std::fprintf(stderr, "the floor's file cannot be written in %s\n", dir.c_str());
    std::exit(1);
  }
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(d);
  ::close(d);
  return micros(clock_type::now() - t0);
}

}  // namespace bench
