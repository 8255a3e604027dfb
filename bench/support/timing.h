// The benchmarks' small tools: a fixed generator for their made-up input,
// and the median time of a piece of work run several times.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace bench {

// A small fixed generator, so every run and every machine sees the same bytes.
struct Lcg {
  std::uint32_t s = 12345;
  std::uint32_t next() { return s = s * 1664525u + 1013904223u; }
  int below(int n) { return static_cast<int>((next() >> 8) % static_cast<std::uint32_t>(n)); }
};

constexpr int kMostRuns = 15;

// The median of runs (at most kMostRuns) timings of run, in milliseconds.
// The work is called through std::function, so that the compiler treats the
// work and its baseline alike; a result it gives is summed where the compiler
// must keep it, so the work behind it is not optimised away.
template <class Run>
double median_ms(Run&& run, int runs = kMostRuns) {
  std::array<double, kMostRuns> ms{};
  volatile unsigned sink = 0;
  using Result = decltype(run());
  const std::function<Result()> work(std::forward<Run>(run));
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    if constexpr (std::is_void_v<Result>) {
      work();
    } else {
      sink = sink + static_cast<unsigned>(work());
    }
    ms[static_cast<std::size_t>(i)] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  (void)sink;
  std::sort(ms.begin(), ms.begin() + runs);
  return ms[static_cast<std::size_t>(runs / 2)];
}

}  // namespace bench
