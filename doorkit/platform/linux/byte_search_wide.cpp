#include "doorkit/platform/linux/byte_search_wide.h"

#include "doorkit/platform/byte_search.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ODP_WIDE_SEARCH 1
#endif

namespace odp {

#ifdef ODP_WIDE_SEARCH

#define ODP_WIDE_TARGET __attribute__((target("avx512f,avx512bw")))

namespace {

// The bytes of x equal to one of the K values in t.
template <std::size_t K>
ODP_WIDE_TARGET inline __mmask64 hits_of(__m512i x, const __m512i* t) {
  __mmask64 hits = _mm512_cmpeq_epi8_mask(x, t[0]);
  for (std::size_t k = 1; k < K; ++k) hits |= _mm512_cmpeq_epi8_mask(x, t[k]);
  return hits;
}

template <std::size_t K>
ODP_WIDE_TARGET std::size_t first_of_k(std::span<const std::uint8_t> bytes,
                                       std::span<const std::uint8_t> targets) {
  __m512i t[K];
  for (std::size_t k = 0; k < K; ++k) t[k] = _mm512_set1_epi8(static_cast<char>(targets[k]));
  const std::uint8_t* const p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  // Two registers a step, so the loads run ahead of the compares.
  for (; n - i >= 128; i += 128) {
    const __mmask64 a = hits_of<K>(_mm512_loadu_si512(p + i), t);
    const __mmask64 b = hits_of<K>(_mm512_loadu_si512(p + i + 64), t);
    if ((a | b) != 0)
      return i + static_cast<std::size_t>(a != 0 ? __builtin_ctzll(a) : 64 + __builtin_ctzll(b));
  }
  for (; n - i >= 64; i += 64) {
    const __mmask64 hits = hits_of<K>(_mm512_loadu_si512(p + i), t);
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctzll(hits));
  }
  if (i == n) return n;
  // The last few bytes, by a masked load that reads none past the end.
  const __mmask64 tail = ~0ULL >> (64 - (n - i));
  const __mmask64 hits = hits_of<K>(_mm512_maskz_loadu_epi8(tail, p + i), t) & tail;
  return hits != 0 ? i + static_cast<std::size_t>(__builtin_ctzll(hits)) : n;
}

}  // namespace

std::size_t first_of_wide(std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> targets) {
  switch (targets.size()) {
    case 1: return first_of_k<1>(bytes, targets);
    case 2: return first_of_k<2>(bytes, targets);
    case 3: return first_of_k<3>(bytes, targets);
    case 4: return first_of_k<4>(bytes, targets);
    default: return first_of_each(bytes, targets);
  }
}

bool first_of_wide_usable() {
  static const bool usable =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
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
