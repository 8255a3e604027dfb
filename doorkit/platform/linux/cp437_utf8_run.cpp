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

#define ODP_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

// The UTF-8 of every character as two bytes, from which its slots are
// filled: its second byte (0 for a character of one byte, and no byte after
// the first of a UTF-8 character is 0), and its last byte if it has three,
// else its first.
alignas(64) constexpr std::array<std::uint8_t, 256> kSecondBytes = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = kCp437Utf8[b].length > 1 ? kCp437Utf8[b].bytes[1] : 0;
  return t;
}();
alignas(64) constexpr std::array<std::uint8_t, 256> kEdgeBytes = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const Utf8Glyph& g = kCp437Utf8[b];
    t[b] = g.length == 3 ? g.bytes[2] : g.bytes[0];
  }
  return t;
}();

// The top two bits of a byte tell what it is: 10 after the first byte of a
// character, 11 first of a longer one, 0x first and only. So a slot holding
// 10 is kept; a first slot holding 10 holds the last byte of a character of
// three, whose first byte is always 0xE2 (every glyph of three bytes lies
// between U+2000 and U+2FFF).
constexpr std::uint8_t kTop = 0xC0;
constexpr std::uint8_t kLater = 0x80;
constexpr std::uint8_t kLongLead = 0xE2;
constexpr bool edges_tell_the_slots() {
  for (const Utf8Glyph& g : kCp437Utf8) {
    if (g.length == 3 && g.bytes[0] != kLongLead) return false;
    if (g.length > 1 && ((g.bytes[0] & kTop) != kTop || (g.bytes[1] & kTop) != kLater))
      return false;
    if (g.length == 1 && (g.bytes[0] & kTop) == kLater) return false;
  }
  return true;
}
static_assert(edges_tell_the_slots());

// A block is 63 characters: three groups of 21, each spread into three-byte
// slots (63 bytes of a register) and closed up. For group g, byte j of its
// slots comes from character 21 g + j / 3: its first and third from the edge
// bytes' register, its second from the second bytes' (bit 6 picks the second
// register); byte 63 is left out.
constexpr std::size_t kBlock = 63;
constexpr std::size_t kGroup = 21;
// A group is stored as a whole register, a plain block as its 64 bytes.
static_assert(64 <= 3 * kGroup + kUtf8RunSlack && 64 <= kBlock + kUtf8RunSlack);
template <class Slot>
constexpr std::array<std::uint8_t, 64> per_slot(Slot slot) {
  std::array<std::uint8_t, 64> t{};
  for (std::size_t j = 0; j < kBlock; ++j) t[j] = slot(j);
  return t;
}
alignas(64) constexpr std::array<std::array<std::uint8_t, 64>, 3> kSlots = [] {
  std::array<std::array<std::uint8_t, 64>, 3> t{};
  for (std::size_t g = 0; g < 3; ++g)
    t[g] = per_slot([g](std::size_t j) {
      return static_cast<std::uint8_t>(kGroup * g + j / 3 + (j % 3 == 1 ? 64 : 0));
    });
  return t;
}();
// What a slot's byte is tested with: (byte & kKeepTop) | kKeepFirst is 10
// for a slot that is kept, a first slot always.
alignas(64) constexpr std::array<std::uint8_t, 64> kKeepTop =
    per_slot([](std::size_t j) { return static_cast<std::uint8_t>(j % 3 == 0 ? 0 : kTop); });
alignas(64) constexpr std::array<std::uint8_t, 64> kKeepFirst =
    per_slot([](std::size_t j) { return static_cast<std::uint8_t>(j % 3 == 0 ? kLater : 0); });
constexpr std::uint64_t kBlockChars = 0x7FFFFFFFFFFFFFFFu;
constexpr std::uint64_t kFirstOfSlot = 0x1249249249249249u & kBlockChars;

struct Table {
  __m512i q0, q1, q2, q3;  // entries 0-63, 64-127, 128-191, 192-255
};

ODP_WIDE_TARGET inline Table load_table(const std::array<std::uint8_t, 256>& t) {
  return {_mm512_load_si512(t.data()), _mm512_load_si512(t.data() + 64),
          _mm512_load_si512(t.data() + 128), _mm512_load_si512(t.data() + 192)};
}

// The table's entry for the low seven bits of each byte of x.
ODP_WIDE_TARGET inline __m512i look_up_low(const Table& t, __m512i x) {
  return _mm512_permutex2var_epi8(t.q0, x, t.q1);
}

ODP_WIDE_TARGET inline __m512i look_up_high(const Table& t, __m512i x) {
  return _mm512_permutex2var_epi8(t.q2, x, t.q3);
}

struct SlotTests {
  __m512i keep_top, keep_first, top, later, long_lead;
};

// One group of the block: one shuffle fills every slot, the first slots of
// characters of three bytes get their 0xE2, and the slots a character does
// not use are closed up. Every group takes the same steps, whether its
// characters are long or not: a test for plain ones costs more in the
// guesses the processor gets wrong on art than it saves.
ODP_WIDE_TARGET inline std::uint8_t* put_group(std::uint8_t* o, __m512i edge, __m512i second,
                                               __m512i slots, const SlotTests& s) {
  __m512i spread = _mm512_permutex2var_epi8(edge, slots, second);
  // (spread & keep_top) | keep_first
  const __mmask64 keep = _mm512_cmpeq_epi8_mask(
      _mm512_ternarylogic_epi32(spread, s.keep_top, s.keep_first, 0xEA), s.later);
  const __mmask64 long_first =
      _mm512_mask_cmpeq_epi8_mask(kFirstOfSlot, _mm512_and_si512(spread, s.top), s.later);
  spread = _mm512_mask_mov_epi8(spread, long_first, s.long_lead);
  _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(keep, spread));
  return o + _mm_popcnt_u64(_cvtmask64_u64(keep));
}

struct Tables {
  Table seconds, edges;
  __m512i slots[3];
  SlotTests s;
};

ODP_WIDE_TARGET inline Tables load_tables() {
  return {load_table(kSecondBytes),
          load_table(kEdgeBytes),
          {_mm512_load_si512(kSlots[0].data()), _mm512_load_si512(kSlots[1].data()),
           _mm512_load_si512(kSlots[2].data())},
          {_mm512_load_si512(kKeepTop.data()), _mm512_load_si512(kKeepFirst.data()),
           _mm512_set1_epi8(static_cast<char>(kTop)), _mm512_set1_epi8(static_cast<char>(kLater)),
           _mm512_set1_epi8(static_cast<char>(kLongLead))}};
}

// Bit 7 of either is set for a byte of 128 and above or a glyph: 0 for a
// block of text, spaces and escape codes, every character its own byte.
ODP_WIDE_TARGET inline std::uint64_t longer_chars(__m512i x, __m512i low_second) {
  return _mm512_movepi8_mask(_mm512_or_si512(low_second, x)) & kBlockChars;
}

// The 63 characters of x, whatever they are.
ODP_WIDE_TARGET inline std::uint8_t* put_block(std::uint8_t* o, const Tables& t, __m512i x,
                                               __m512i low_second) {
  const __mmask64 high = _mm512_movepi8_mask(x);
  const __m512i second = _mm512_mask_blend_epi8(high, low_second, look_up_high(t.seconds, x));
  const __m512i edge =
      _mm512_mask_blend_epi8(high, look_up_low(t.edges, x), look_up_high(t.edges, x));
  o = put_group(o, edge, second, t.slots[0], t.s);
  o = put_group(o, edge, second, t.slots[1], t.s);
  return put_group(o, edge, second, t.slots[2], t.s);
}

}  // namespace

ODP_WIDE_TARGET std::size_t cp437_utf8_run_wide(const std::uint8_t* in, std::size_t n,
                                                 std::uint8_t* out) {
  const Tables t = load_tables();
  std::uint8_t* o = out;
  std::size_t i = 0;
  // Art is seldom plain for long, text nearly always is, and the test for
  // plain blocks costs art more than it saves (measured: a tenth of its
  // time). So a few blocks go through untested, then pairs are tested and
  // copied while they are plain; text stays in the copying, art mostly in
  // the untested run.
  constexpr std::size_t kUntested = 8;
  while (n - i >= (kUntested - 1) * kBlock + 64) {
    for (std::size_t k = 0; k < kUntested; ++k, i += kBlock) {
      const __m512i x = _mm512_loadu_si512(in + i);
      o = put_block(o, t, x, look_up_low(t.seconds, x));
    }
    for (; n - i >= kBlock + 64; i += 2 * kBlock) {
      const __m512i x = _mm512_loadu_si512(in + i);
      const __m512i y = _mm512_loadu_si512(in + i + kBlock);
      if ((longer_chars(x, look_up_low(t.seconds, x)) |
           longer_chars(y, look_up_low(t.seconds, y))) != 0)
        break;
      _mm512_storeu_si512(o, x);
      _mm512_storeu_si512(o + kBlock, y);
      o += 2 * kBlock;
    }
  }
  // What is left, two blocks a step (which gives the processor twice the
  // work that does not wait on itself) with one test for a pair of plain
  // ones, then one.
  for (; n - i >= kBlock + 64; i += 2 * kBlock) {
    const __m512i x = _mm512_loadu_si512(in + i);
    const __m512i y = _mm512_loadu_si512(in + i + kBlock);
    const __m512i low_x = look_up_low(t.seconds, x);
    const __m512i low_y = look_up_low(t.seconds, y);
    if ((longer_chars(x, low_x) | longer_chars(y, low_y)) == 0) {
      _mm512_storeu_si512(o, x);
      _mm512_storeu_si512(o + kBlock, y);
      o += 2 * kBlock;
      continue;
    }
    o = put_block(o, t, x, low_x);
    o = put_block(o, t, y, low_y);
  }
  for (; n - i >= 64; i += kBlock) {
    const __m512i x = _mm512_loadu_si512(in + i);
    const __m512i low_x = look_up_low(t.seconds, x);
    if (longer_chars(x, low_x) == 0) {
      _mm512_storeu_si512(o, x);
      o += kBlock;
      continue;
    }
    o = put_block(o, t, x, low_x);
  }
  o += cp437_utf8_run_portable(in + i, n - i, o);
  return static_cast<std::size_t>(o - out);
}

ODP_WIDE_TARGET std::size_t cp437_utf8_same_wide(const std::uint8_t* in, std::size_t n) {
  const Table seconds = load_table(kSecondBytes);
  std::size_t i = 0;
  for (; n - i >= 64; i += 64) {
    const __m512i x = _mm512_loadu_si512(in + i);
    // Bit 7 is set for a byte of 128 and above or a glyph.
    const std::uint64_t longer =
        _mm512_movepi8_mask(_mm512_or_si512(look_up_low(seconds, x), x));
    if (longer != 0) return i + static_cast<std::size_t>(__builtin_ctzll(longer));
  }
  return i + cp437_utf8_same_portable(in + i, n - i);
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
