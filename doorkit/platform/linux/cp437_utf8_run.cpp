#include "doorkit/platform/linux/cp437_utf8_run.h"

#include <algorithm>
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
// longest.
static_assert(sizeof(Utf8Glyph) == 4 && kUtf8RunSlack >= sizeof(Utf8Glyph) - 3);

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

std::size_t cp437_utf8_same_portable(const std::uint8_t* in, std::size_t n) {
  std::size_t i = 0;
  for (;;) {
    for (std::uint64_t w; n - i >= sizeof w; i += sizeof w) {
      std::memcpy(&w, in + i, sizeof w);
      if (!plain_ascii(w)) break;
    }
    // Eight bytes with a control among them, or the last few.
    const std::size_t stop = std::min(n, i + 8);
    for (; i < stop; ++i)
      if (kCp437Utf8[in[i]].length != 1) return i;
    if (i == n) return n;
  }
}

#ifdef ODP_WIDE_RUN

namespace {

#define ODP_WIDE_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2,popcnt")))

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

// What the short way through a block rests on: below 128 a byte is either
// itself alone or a glyph, which has a second byte (with bit 7 set, as every
// byte after the first has), and every byte of 128 and above is two or three
// bytes long.
constexpr bool low_bytes_are_themselves_or_glyphs() {
  for (int b = 0; b < 128; ++b) {
    const Utf8Glyph& g = kCp437Utf8[b];
    if (g.length == 1 ? g.bytes[0] != b : (kSecondBytes[b] & 0x80) == 0) return false;
  }
  for (int b = 128; b < 256; ++b)
    if (kCp437Utf8[b].length < 2) return false;
  return true;
}
static_assert(low_bytes_are_themselves_or_glyphs());

// A block is 63 characters: three groups of 21, each spread into three-byte
// slots (63 bytes of a register) and closed up. For group g, byte j of its
// slots comes from character 21 g + j / 3: its first byte from the first
// bytes' register, its second from the second bytes' (bit 6 picks the second
// register), its third by a second shuffle of the same indices; byte 63 is
// left out.
constexpr std::size_t kBlock = 63;
constexpr std::size_t kGroup = 21;
// A group is stored as a whole register, a plain block as its 64 bytes.
static_assert(64 <= 3 * kGroup + kUtf8RunSlack && 64 <= kBlock + kUtf8RunSlack);
constexpr std::array<std::array<std::uint8_t, 64>, 3> kSlots = [] {
  std::array<std::array<std::uint8_t, 64>, 3> t{};
  for (std::size_t g = 0; g < 3; ++g)
    for (std::size_t j = 0; j < kBlock; ++j)
      t[g][j] = static_cast<std::uint8_t>(kGroup * g + j / 3 + (j % 3 == 1 ? 64 : 0));
  return t;
}();
constexpr std::uint64_t kBlockChars = 0x7FFFFFFFFFFFFFFFu;
constexpr std::uint64_t kFirstOfSlot = 0x1249249249249249u & kBlockChars;
constexpr std::uint64_t kSecondOfSlot = 0x2492492492492492u & kBlockChars;
constexpr std::uint64_t kThirdOfSlot = 0x4924924924924924u & kBlockChars;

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

// The second byte's entry for the low seven bits of each byte of x: bit 7
// is set for a glyph below 128 and clear for a byte that is itself.
ODP_WIDE_TARGET inline __m512i low_second_bytes(const Table& t2, __m512i x) {
  return _mm512_permutex2var_epi8(t2.q0, x, t2.q1);
}

// The slots of group g that the output keeps: every first byte, the second
// of each character in `two' (two or three bytes long), the third of each in
// `three'. Taken from the characters' masks, so that the closing up does not
// wait for a test of the spread bytes.
ODP_WIDE_TARGET inline std::uint64_t kept_slots(std::uint64_t two, std::uint64_t three, int g) {
  const int from = static_cast<int>(kGroup) * g;
  return kFirstOfSlot | _pdep_u64(two >> from, kSecondOfSlot) |
         _pdep_u64(three >> from, kThirdOfSlot);
}

// One group of the block. Every group takes the same steps, whether its
// characters are long or not: a test for plain ones costs more in the
// guesses the processor gets wrong on art than it saves. The first and
// second bytes and the third bytes are spread side by side and merged.
ODP_WIDE_TARGET inline std::uint8_t* put_group(std::uint8_t* o, __m512i first, __m512i second,
                                               __m512i third, __m512i slots, std::uint64_t keep) {
  const __m512i two = _mm512_maskz_permutex2var_epi8(~kThirdOfSlot, first, slots, second);
  const __m512i one = _mm512_maskz_permutexvar_epi8(kThirdOfSlot, slots, third);
  _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(keep, _mm512_or_si512(two, one)));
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
  std::uint8_t* o = out;
  std::size_t i = 0;
  for (; n - i >= 64; i += kBlock) {
    const __m512i x = _mm512_loadu_si512(in + i);
    const __m512i low_second = low_second_bytes(t2, x);
    // Bit 7 of either is set for a byte of 128 and above or a glyph.
    if ((_mm512_movepi8_mask(_mm512_or_si512(low_second, x)) & kBlockChars) == 0) {
      // Text, spaces and escape codes: every character is its own byte.
      _mm512_storeu_si512(o, x);
      o += kBlock;
      continue;
    }
    const __mmask64 high = _mm512_movepi8_mask(x);
    __m512i first, second, third;
    std::uint64_t two;
    if ((_mm512_mask_test_epi8_mask(~high, low_second, low_second) & kBlockChars) == 0) {
      // No glyph below 128 (nearly every block of art and text): a low byte
      // is itself and nothing more, so only the high half of each table is
      // looked at, and every high byte is at least two bytes long.
      first = _mm512_mask2_permutex2var_epi8(t1.q2, x, high, t1.q3);
      second = _mm512_maskz_permutex2var_epi8(high, t2.q2, x, t2.q3);
      third = _mm512_maskz_permutex2var_epi8(high, t3.q2, x, t3.q3);
      two = high;
    } else {
      first = look_up(t1, x, high);
      second = _mm512_mask_blend_epi8(high, low_second,
                                      _mm512_permutex2var_epi8(t2.q2, x, t2.q3));
      third = look_up(t3, x, high);
      two = _mm512_test_epi8_mask(second, second);
    }
    const std::uint64_t three = _mm512_test_epi8_mask(third, third);
    o = put_group(o, first, second, third, s0, kept_slots(two, three, 0));
    o = put_group(o, first, second, third, s1, kept_slots(two, three, 1));
    o = put_group(o, first, second, third, s2, kept_slots(two, three, 2));
  }
  o += cp437_utf8_run_portable(in + i, n - i, o);
  return static_cast<std::size_t>(o - out);
}

ODP_WIDE_TARGET std::size_t cp437_utf8_same_wide(const std::uint8_t* in, std::size_t n) {
  const Table t2 = load_table(kSecondBytes);
  std::size_t i = 0;
  for (; n - i >= 64; i += 64) {
    const __m512i x = _mm512_loadu_si512(in + i);
    const std::uint64_t longer =
        _mm512_movepi8_mask(_mm512_or_si512(low_second_bytes(t2, x), x));
    if (longer != 0) return i + static_cast<std::size_t>(__builtin_ctzll(longer));
  }
  return i + cp437_utf8_same_portable(in + i, n - i);
}

bool cp437_utf8_run_wide_usable() {
  static const bool usable = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi") &&
                             __builtin_cpu_supports("avx512vbmi2") &&
                             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return usable;
}

#else

std::size_t cp437_utf8_run_wide(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  return cp437_utf8_run_portable(in, n, out);
}

bool cp437_utf8_run_wide_usable() { return false; }

std::size_t cp437_utf8_same_wide(const std::uint8_t* in, std::size_t n) {
  return cp437_utf8_same_portable(in, n);
}

#endif

std::size_t cp437_utf8_run(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  return cp437_utf8_run_wide_usable() ? cp437_utf8_run_wide(in, n, out)
                                      : cp437_utf8_run_portable(in, n, out);
}

std::size_t cp437_utf8_same(const std::uint8_t* in, std::size_t n) {
  return cp437_utf8_run_wide_usable() ? cp437_utf8_same_wide(in, n)
                                      : cp437_utf8_same_portable(in, n);
}

}  // namespace odp
