#include "doorkit/platform/linux/cp437_utf8_run.h"

#include <array>
#include <cstring>

#include "doorkit/platform/linux/charset.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ODP_WIDE_RUN 1
#endif

namespace odp {

namespace {

// A glyph is copied as its whole table entry, one byte more than its
// longest, so the slack covers it.
static_assert(sizeof(Utf8Glyph) == 4 && kUtf8RunSlack >= sizeof(Utf8Glyph));

// True when all eight bytes of w are printable ASCII (32 to 126), which go
// out as they are.
bool plain_ascii(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
  const std::uint64_t from_delete = ((w + kOnes) | w) & kHighs;
  return (below_space | from_delete) == 0;
}

}  // namespace

std::size_t cp437_utf8_run_portable(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::uint8_t* o = out;
  const std::uint8_t* p = in;
  const std::uint8_t* const end = in + n;
  // Eight bytes of plain text at once; otherwise one look in the table a
  // byte, the glyph stored as its whole entry and the output moved on by its
  // length, so no byte waits for a test of the one before.
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if (plain_ascii(w)) {
      std::memcpy(o, &w, sizeof w);
      o += sizeof w;
      p += sizeof w;
      continue;
    }
    for (int k = 0; k < 8; ++k) {
      const Utf8Glyph& g = kCp437Utf8[p[k]];
      std::memcpy(o, &g, sizeof g);
      o += g.length;
    }
    p += 8;
  }
  while (p < end) {
    const Utf8Glyph& g = kCp437Utf8[*p++];
    std::memcpy(o, &g, sizeof g);
    o += g.length;
  }
  return static_cast<std::size_t>(o - out);
}

#ifdef ODP_WIDE_RUN

namespace {

#define ODP_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

// Byte k of every character's UTF-8, 0 where the character is shorter (no
// byte after the first of a UTF-8 character is 0).
template <int k>
constexpr std::array<std::uint8_t, 256> glyph_bytes() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = kCp437Utf8[b].length > k ? kCp437Utf8[b].bytes[k] : 0;
  return t;
}
alignas(64) constexpr std::array<std::uint8_t, 256> kFirstBytes = glyph_bytes<0>();
alignas(64) constexpr std::array<std::uint8_t, 256> kSecondBytes = glyph_bytes<1>();
alignas(64) constexpr std::array<std::uint8_t, 256> kThirdBytes = glyph_bytes<2>();

// For each sixteen characters of a block of 64, where byte j of their
// four-byte slots comes from: slot j / 4 holds character 16 q + j / 4, its
// first byte from the first bytes' register, its second from the second
// bytes' (bit 6 picks the second register), its third by a second shuffle
// of the same indices; the fourth is left out.
constexpr std::array<std::array<std::uint8_t, 64>, 4> kSlots = [] {
  std::array<std::array<std::uint8_t, 64>, 4> t{};
  for (int q = 0; q < 4; ++q)
    for (int j = 0; j < 64; ++j)
      t[q][j] = static_cast<std::uint8_t>(16 * q + j / 4 + (j % 4 == 1 ? 64 : 0));
  return t;
}();
constexpr __mmask64 kFirstOfSlot = 0x1111111111111111u;
constexpr __mmask64 kLaterOfSlot = 0x6666666666666666u;
constexpr __mmask64 kThirdOfSlot = 0x4444444444444444u;

struct Table {
  __m512i q0, q1, q2, q3;  // entries 0-63, 64-127, 128-191, 192-255
};

ODP_WIDE_TARGET inline Table load_table(const std::array<std::uint8_t, 256>& t) {
  return {_mm512_load_si512(t.data()), _mm512_load_si512(t.data() + 64),
          _mm512_load_si512(t.data() + 128), _mm512_load_si512(t.data() + 192)};
}

// The table's entry for each of the 64 bytes of x.
ODP_WIDE_TARGET inline __m512i look_up(const Table& t, __m512i x, __mmask64 high) {
  const __m512i low_half = _mm512_permutex2var_epi8(t.q0, x, t.q1);
  const __m512i high_half = _mm512_permutex2var_epi8(t.q2, x, t.q3);
  return _mm512_mask_blend_epi8(high, low_half, high_half);
}

// Sixteen characters of the block, from in: as they are when none is longer
// than a byte (every character of one byte is that byte), otherwise spread
// into four-byte slots and closed up.
template <int q>
ODP_WIDE_TARGET inline std::uint8_t* put_quarter(std::uint8_t* o, const std::uint8_t* in,
                                                 __m512i first, __m512i second, __m512i third,
                                                 std::uint64_t longer, __m512i slots) {
  if (((longer >> (16 * q)) & 0xFFFF) == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * q)));
    return o + 16;
  }
  __m512i spread = _mm512_permutex2var_epi8(first, slots, second);
  spread = _mm512_mask_permutexvar_epi8(spread, kThirdOfSlot, slots, third);
  const __mmask64 keep = kFirstOfSlot | (_mm512_test_epi8_mask(spread, spread) & kLaterOfSlot);
  _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(keep, spread));
  return o + _mm_popcnt_u64(keep);
}

}  // namespace

ODP_WIDE_TARGET std::size_t cp437_utf8_run_wide(const std::uint8_t* in, std::size_t n,
                                                 std::uint8_t* out) {
  const Table t1 = load_table(kFirstBytes);
  const Table t2 = load_table(kSecondBytes);
  const Table t3 = load_table(kThirdBytes);
  const __m512i s0 = _mm512_loadu_si512(kSlots[0].data());
  const __m512i s1 = _mm512_loadu_si512(kSlots[1].data());
  const __m512i s2 = _mm512_loadu_si512(kSlots[2].data());
  const __m512i s3 = _mm512_loadu_si512(kSlots[3].data());
  std::uint8_t* o = out;
  std::size_t i = 0;
  for (; n - i >= 64; i += 64) {
    const __m512i x = _mm512_loadu_si512(in + i);
    const __mmask64 high = _mm512_movepi8_mask(x);
    const __m512i first = look_up(t1, x, high);
    const __m512i second = look_up(t2, x, high);
    const std::uint64_t longer = _mm512_test_epi8_mask(second, second);
    if (longer == 0) {  // text, spaces and escape codes: every byte is itself
      _mm512_storeu_si512(o, x);
      o += 64;
      continue;
    }
    const __m512i third = look_up(t3, x, high);
    o = put_quarter<0>(o, in + i, first, second, third, longer, s0);
    o = put_quarter<1>(o, in + i, first, second, third, longer, s1);
    o = put_quarter<2>(o, in + i, first, second, third, longer, s2);
    o = put_quarter<3>(o, in + i, first, second, third, longer, s3);
  }
  o += cp437_utf8_run_portable(in + i, n - i, o);
  return static_cast<std::size_t>(o - out);
}

bool cp437_utf8_run_wide_usable() {
  static const bool usable = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi") &&
                             __builtin_cpu_supports("avx512vbmi2") &&
                             __builtin_cpu_supports("popcnt");
  return usable;
}

#else

std::size_t cp437_utf8_run_wide(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  return cp437_utf8_run_portable(in, n, out);
}

bool cp437_utf8_run_wide_usable() { return false; }

#endif

std::size_t cp437_utf8_run(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  return cp437_utf8_run_wide_usable() ? cp437_utf8_run_wide(in, n, out)
                                      : cp437_utf8_run_portable(in, n, out);
}

}  // namespace odp
