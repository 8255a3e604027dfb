#include "doorkit/platform/linux/byte_search_wide.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "doorkit/platform/byte_search.h"

namespace {

// The display-file sender's question (zero byte, end-of-file mark, control-F,
// control-K), the held-back screen's (control-F, control-K), and others of
// one to four values: three or four below 128 go by the table, where a byte
// of 128 and more must not pass for the value of its low seven bits.
const std::vector<std::vector<std::uint8_t>> kTargetSets = {
    {0}, {6, 11}, {0, 26, 6}, {0, 26, 6, 11}, {255, 128, 27, 10}};

TEST(FirstOfWide, FindsWhatEachValueByItselfFindsAtEveryPlace) {
  if (!odp::first_of_wide_usable()) GTEST_SKIP() << "this processor has no AVX-512BW and VBMI";
  std::mt19937 rng(26);
  for (const auto& targets : kTargetSets) {
    for (std::size_t n = 0; n <= 300; ++n) {
      // Bytes that are none of the targets, then one of them at each place
      // (and none at all), with another one later.
      std::vector<std::uint8_t> bytes(n);
      for (auto& b : bytes) {
        do b = static_cast<std::uint8_t>(rng());
        while (std::memchr(targets.data(), b, targets.size()) != nullptr);
      }
      ASSERT_EQ(odp::first_of_wide(bytes, targets), n) << n;
      for (std::size_t at = 0; at < n; ++at) {
        std::vector<std::uint8_t> with = bytes;
        with[at] = targets[at % targets.size()];
        if (at + 70 < n) with[at + 70] = targets[0];
        ASSERT_EQ(odp::first_of_wide(with, targets), at)
            << "n " << n << " at " << at << " targets " << targets.size();
        ASSERT_EQ(odp::first_of_each(with, targets), at);
      }
    }
  }
}

TEST(FirstOfWide, ReadsNothingPastTheEndOfTheBytes) {
  if (!odp::first_of_wide_usable()) GTEST_SKIP() << "this processor has no AVX-512BW and VBMI";
  // The bytes end where a page that may not be read begins: a look past
  // them would end the test with a fault.
  const long page = ::sysconf(_SC_PAGESIZE);
  void* map = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto* base = static_cast<std::uint8_t*>(map);
  ASSERT_EQ(::mprotect(base + page, page, PROT_NONE), 0);
  std::memset(base, 'x', page);
  static constexpr std::uint8_t kStops[] = {0, 26, 6, 11};
  for (std::size_t n : {0, 1, 5, 63, 64, 65, 127, 128, 129, 130, 4095}) {
    std::span<const std::uint8_t> bytes(base + page - n, n);
    EXPECT_EQ(odp::first_of_wide(bytes, kStops), n) << n;
    if (n > 0) {
      base[page - 1] = 11;
      EXPECT_EQ(odp::first_of_wide(bytes, kStops), n - 1) << n;
      base[page - 1] = 'x';
    }
  }
  ::munmap(map, 2 * page);
}

}  // namespace
