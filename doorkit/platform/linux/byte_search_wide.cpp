#include "doorkit/platform/linux/byte_search_wide.h"

#include "doorkit/platform/byte_search.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ODP_WIDE_SEARCH 1
#endif

namespace odp {

#ifdef ODP_WIDE_SEARCH

#define ODP_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

// The bytes of a register equal to one of K values: a compare each.
template <std::size_t K>
struct Compares {
  __m512i t[K];

  ODP_WIDE_TARGET explicit Compares(std::span<const std::uint8_t> targets) {
    for (std::size_t k = 0; k < K; ++k) t[k] = _mm512_set1_epi8(static_cast<char>(targets[k]));
  }
  ODP_WIDE_TARGET __mmask64 operator()(__m512i x) const {
    __mmask64 hits = _mm512_cmpeq_epi8_mask(x, t[0]);
    for (std::size_t k = 1; k < K; ++k) hits |= _mm512_cmpeq_epi8_mask(x, t[k]);
    return hits;
  }
};

// The bytes of a register equal to one of any number of values below 128,
// by a table of 128 entries: one byte shuffle looks every byte up at once,
// where the compares take a step a value. An entry is 0x80 for a value
// looked for; a byte of 128 or more, whose low seven bits index the table
// too, is cleared by its own top bit.
struct Table {
  __m512i low, high;

  ODP_WIDE_TARGET explicit Table(std::span<const std::uint8_t> targets) {
    alignas(64) std::uint8_t entries[128] = {};
    for (std::uint8_t v : targets) entries[v] = 0x80;
    low = _mm512_load_si512(entries);
    high = _mm512_load_si512(entries + 64);
  }
  ODP_WIDE_TARGET __mmask64 operator()(__m512i x) const {
    const __m512i entry = _mm512_permutex2var_epi8(low, x, high);
    // entry & ~x, bit by bit (the truth table 0x0C of x, entry, entry)
    return _mm512_movepi8_mask(_mm512_ternarylogic_epi32(x, entry, entry, 0x0C));
  }
};

template <class Hits>
ODP_WIDE_TARGET std::size_t first_hit(std::span<const std::uint8_t> bytes, const Hits& hits_of) {
  const std::uint8_t* const p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  // Two registers a step, so the loads run ahead of the look-ups.
  for (; n - i >= 128; i += 128) {
    const __mmask64 a = hits_of(_mm512_loadu_si512(p + i));
    const __mmask64 b = hits_of(_mm512_loadu_si512(p + i + 64));
    if ((a | b) != 0)
      return i + static_cast<std::size_t>(a != 0 ? __builtin_ctzll(a) : 64 + __builtin_ctzll(b));
  }
  for (; n - i >= 64; i += 64) {
    const __mmask64 hits = hits_of(_mm512_loadu_si512(p + i));
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctzll(hits));
  }
  if (i == n) return n;
  // The last few bytes, by a masked load that reads none past the end.
  const __mmask64 tail = ~0ULL >> (64 - (n - i));
  const __mmask64 hits = hits_of(_mm512_maskz_loadu_epi8(tail, p + i)) & tail;
  return hits != 0 ? i + static_cast<std::size_t>(__builtin_ctzll(hits)) : n;
}

bool all_below_128(std::span<const std::uint8_t> targets) {
  for (std::uint8_t v : targets)
    if (v >= 128) return false;
  return true;
}

}  // namespace

std::size_t first_of_wide(std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> targets) {
  // Three values or more go by the table when they can (10 MB of art in
  // blocks of 128 KiB: 0.17 ms, against 0.35 ms for four compares); one or
  // two compares cost no more than the shuffle.
  if (targets.size() >= 3 && all_below_128(targets)) return first_hit(bytes, Table(targets));
  switch (targets.size()) {
    case 1: return first_hit(bytes, Compares<1>(targets));
    case 2: return first_hit(bytes, Compares<2>(targets));
    case 3: return first_hit(bytes, Compares<3>(targets));
    case 4: return first_hit(bytes, Compares<4>(targets));
    default: return first_of_each(bytes, targets);
  }
}

bool first_of_wide_usable() {
  static const bool usable = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi");
  return usable;
}

#else

std::size_t first_of_wide(std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> targets) {
  return first_of_each(bytes, targets);
}

bool first_of_wide_usable() { return false; }

#endif

}  // namespace odp
