#include "doorkit/platform/linux/cp437_utf8_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/platform/linux/charset.h"

namespace {

using Way = std::size_t (*)(const std::uint8_t*, std::size_t, std::uint8_t*);

struct NamedWay {
  const char* name;
  Way way;
  bool usable;
};

using SameWay = std::size_t (*)(const std::uint8_t*, std::size_t);

struct NamedSameWay {
  const char* name;
  SameWay way;
  bool usable;
};

std::vector<NamedSameWay> same_ways() {
  return {{"portable", odp::cp437_utf8_same_portable, true},
          {"wide", odp::cp437_utf8_same_wide, odp::cp437_utf8_run_wide_usable()},
          {"chosen", odp::cp437_utf8_same, true}};
}

// Where the table first turns a byte into more than itself, or n.
std::size_t same_by_table(const std::vector<std::uint8_t>& in) {
  std::size_t i = 0;
  while (i < in.size() && odp::kCp437Utf8[in[i]].length == 1) ++i;
  return i;
}

std::vector<NamedWay> ways() {
  return {{"portable", odp::cp437_utf8_run_portable, true},
          {"wide", odp::cp437_utf8_run_wide, odp::cp437_utf8_run_wide_usable()},
          {"chosen", odp::cp437_utf8_run, true}};
}

// The table a byte at a time: what every way must give.
std::string by_table(const std::uint8_t* in, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const odp::Utf8Glyph& g = odp::kCp437Utf8[in[i]];
    out.append(reinterpret_cast<const char*>(g.bytes.data()), g.length);
  }
  return out;
}

constexpr std::uint8_t kGuard = 0xA5;

// Runs way over in[0..n), placed to end exactly where its buffer ends (so a
// read past the run is a read past the buffer), into an output that starts
// at the given distance from a 64-byte boundary and has its promised room
// and a guard after it. Fails the test when the guard is touched.
std::string run(Way way, const std::vector<std::uint8_t>& bytes, std::size_t out_shift) {
  std::vector<std::uint8_t> in(bytes);  // exactly the run's size
  const std::size_t room = 3 * in.size() + odp::kUtf8RunSlack;
  std::vector<std::uint8_t> out(64 + room + 64, kGuard);
  auto base = reinterpret_cast<std::uintptr_t>(out.data());
  std::size_t start = (64 - base % 64) % 64 + out_shift;
  std::size_t n = way(in.data(), in.size(), out.data() + start);
  for (std::size_t i = start + room; i < out.size(); ++i)
    if (out[i] != kGuard) {
      ADD_FAILURE() << "wrote past its room at " << i - start;
      break;
    }
  EXPECT_LE(n, 3 * in.size());
  return std::string(reinterpret_cast<const char*>(out.data() + start), n);
}

// Art-like bytes: runs of shades and blocks, escape codes, text, controls
// with glyphs and without, and any byte now and then.
std::vector<std::uint8_t> art_like(std::size_t n, std::uint32_t seed) {
  std::uint32_t r = seed;
  auto pick = [&](std::uint32_t k) {
    r = r * 1664525u + 1013904223u;
    return (r >> 8) % k;
  };
  static const std::string pieces[] = {"\x1b[0;1;33m",     "text ",        "\r\n",
                                       "\x03\x1a\x7f\x0e", "\xc9\xcd\xbb", "\x82\xe1\xff"};
  std::vector<std::uint8_t> v;
  while (v.size() < n) {
    switch (pick(4)) {
      case 0:
        v.insert(v.end(), 1 + pick(12), static_cast<std::uint8_t>(0xB0 + pick(4)));
        break;
      case 1:
        v.insert(v.end(), 1 + pick(12), static_cast<std::uint8_t>(0xDB + pick(5)));
        break;
      case 2: {
        const std::string& p = pieces[pick(std::size(pieces))];
        v.insert(v.end(), p.begin(), p.end());
        break;
      }
      default:
        v.push_back(static_cast<std::uint8_t>(pick(256)));
    }
  }
  v.resize(n);
  return v;
}

TEST(Cp437Utf8Run, EveryByteValueAtEveryPlaceOfABlockIsItsCharacter) {
  // Every byte value at the edges of the wide way's groups and blocks, and
  // a character of each length at every place of the first blocks: alone
  // among plain text and among long characters.
  struct Placed {
    std::uint8_t byte;
    std::size_t at;
  };
  std::vector<Placed> placed;
  for (int b = 0; b < 256; ++b)
    for (std::size_t at : {0u, 20u, 21u, 41u, 42u, 62u, 63u, 125u, 126u})
      placed.push_back({static_cast<std::uint8_t>(b), at});
  for (std::uint8_t b : {0x01, 0x82, 0xDB, 0x1B})
    for (std::size_t at = 0; at < 140; ++at) placed.push_back({b, at});
  for (const NamedWay& w : ways()) {
    if (!w.usable) continue;
    for (std::uint8_t around : {std::uint8_t{'x'}, std::uint8_t{0xB2}}) {
      std::vector<std::uint8_t> in(200, around);
      for (const Placed& p : placed) {
        in[p.at] = p.byte;
        EXPECT_EQ(run(w.way, in, p.at % 5), by_table(in.data(), in.size()))
            << w.name << ": byte " << int{p.byte} << " at " << p.at << " among " << int{around};
        in[p.at] = around;
      }
    }
  }
  // How much of it can go as it is: up to the first byte that is not its
  // own UTF-8, found wherever it stands.
  for (const NamedSameWay& w : same_ways()) {
    if (!w.usable) continue;
    std::vector<std::uint8_t> in(200, 'x');
    in.back() = 0xDB;  // stops there when nothing stops it before
    for (const Placed& p : placed) {
      in[p.at] = p.byte;
      for (std::size_t len : {p.at + 1, in.size()}) {
        const std::vector<std::uint8_t> part(in.begin(),
                                             in.begin() + static_cast<std::ptrdiff_t>(len));
        EXPECT_EQ(w.way(part.data(), part.size()), same_by_table(part))
            << w.name << ": byte " << int{p.byte} << " at " << p.at << " of " << len;
      }
      in[p.at] = 'x';
    }
  }
}

TEST(Cp437Utf8Run, AGlyphBelow128AnywhereInABlockGivesTheTable) {
  // A glyph control or the house (127) is the one byte below 128 that the
  // tables' low halves make longer, and a block with one is no longer plain.
  // The glyph at every place of the first blocks, among plain text, kept
  // controls, long characters and a mix of every length, and blocks of
  // glyphs alone and beside high bytes.
  std::vector<std::uint8_t> glyphs;
  for (int b = 0; b < 128; ++b)
    if (odp::kCp437Utf8[b].length > 1) glyphs.push_back(static_cast<std::uint8_t>(b));
  const std::vector<std::uint8_t> mixed = {'a', 0xDB, 0x82, 0x1B, '[', 0xB0, '\r', 0xE0, 'm'};
  std::vector<std::vector<std::uint8_t>> backgrounds;
  for (std::uint8_t around : {std::uint8_t{'x'}, std::uint8_t{0x1B}, std::uint8_t{0xB2}})
    backgrounds.emplace_back(150, around);
  std::vector<std::uint8_t> mix(150);
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = mixed[i % mixed.size()];
  backgrounds.push_back(mix);
  for (const NamedWay& w : ways()) {
    if (!w.usable) continue;
    for (const std::vector<std::uint8_t>& background : backgrounds)
      for (std::uint8_t glyph : {0x01, 0x0E, 0x14, 0x1F, 0x7F})
        for (std::size_t at = 0; at < 130; ++at) {
          std::vector<std::uint8_t> in(background);
          in[at] = glyph;
          EXPECT_EQ(run(w.way, in, at % 3), by_table(in.data(), in.size()))
              << w.name << ": glyph " << int{glyph} << " at " << at << " among "
              << int{background[0]};
        }
    for (std::size_t n : {64u, 127u, 200u}) {
      std::vector<std::uint8_t> only(n);
      for (std::size_t i = 0; i < n; ++i) only[i] = glyphs[i % glyphs.size()];
      EXPECT_EQ(run(w.way, only, 0), by_table(only.data(), only.size()))
          << w.name << ": " << n << " glyphs";
      // Glyphs and high bytes side by side: each half of every table at once.
      for (std::size_t i = 1; i < n; i += 2) only[i] = static_cast<std::uint8_t>(0x80 + i % 128);
      EXPECT_EQ(run(w.way, only, 0), by_table(only.data(), only.size()))
          << w.name << ": " << n << " glyphs and high bytes";
    }
  }
}

TEST(Cp437Utf8Run, TextAndArtTakingTurnsGiveTheTable) {
  // Long runs switch between translating blocks untested and copying plain
  // ones: a long character anywhere in a long text, and stretches of text
  // and art of every length around the blocks, one after the other.
  for (const NamedWay& w : ways()) {
    if (!w.usable) continue;
    std::vector<std::uint8_t> text(1200, 't');
    for (std::size_t at = 0; at < text.size(); ++at) {
      text[at] = 0xDB;
      EXPECT_EQ(run(w.way, text, 0), by_table(text.data(), text.size()))
          << w.name << ": a long character at " << at;
      text[at] = 't';
    }
    std::uint32_t seed = 7;
    for (std::size_t plain : {0u, 1u, 63u, 126u, 127u, 300u, 504u, 505u, 1000u})
      for (std::size_t art : {1u, 63u, 64u, 200u, 505u}) {
        std::vector<std::uint8_t> in;
        while (in.size() < 4000) {
          in.insert(in.end(), plain, 'p');
          const std::vector<std::uint8_t> a = art_like(art, seed++);
          in.insert(in.end(), a.begin(), a.end());
        }
        EXPECT_EQ(run(w.way, in, 1), by_table(in.data(), in.size()))
            << w.name << ": text " << plain << ", art " << art;
      }
  }
}

TEST(Cp437Utf8Run, LongCharactersUpToTheEndStayWithinTheirRoom) {
  // Output as long as it can be, then plain bytes at the end: the last
  // stores reach furthest past what the run is.
  for (const NamedWay& w : ways()) {
    if (!w.usable) continue;
    for (std::size_t n : {63u, 64u, 126u, 127u, 128u, 189u, 190u, 200u})
      for (std::size_t plain = 0; plain <= 64 && plain <= n; ++plain) {
        std::vector<std::uint8_t> in(n, 0xB1);
        for (std::size_t i = n - plain; i < n; ++i) in[i] = 'x';
        EXPECT_EQ(run(w.way, in, 0), by_table(in.data(), in.size()))
            << w.name << ", " << n << " bytes, the last " << plain << " plain";
      }
  }
}

TEST(Cp437Utf8Run, ArtOfEveryLengthAroundTheBlocksAndAlignmentGivesTheTable) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (std::size_t n : {252u, 253u, 254u, 255u, 256u, 257u, 1000u, 4095u, 65536u})
    lengths.push_back(n);
  for (const NamedWay& w : ways()) {
    if (!w.usable) continue;
    std::uint32_t seed = 1;
    for (std::size_t n : lengths) {
      const std::vector<std::uint8_t> in = art_like(n, seed++);
      const std::string want = by_table(in.data(), in.size());
      for (std::size_t shift : {0u, 1u, 13u, 63u}) {
        const std::string got = run(w.way, in, shift);
        ASSERT_EQ(got.size(), want.size()) << w.name << ", " << n << " bytes, shift " << shift;
        EXPECT_TRUE(got == want) << w.name << ", " << n << " bytes, shift " << shift;
      }
    }
  }
}

TEST(Cp437Utf8Run, InputAtEveryAlignmentGivesTheTable) {
  // The same art read from every distance to a 64-byte boundary.
  const std::vector<std::uint8_t> art = art_like(700, 99);
  for (const NamedWay& w : ways()) {
    if (!w.usable) continue;
    for (std::size_t skip = 0; skip < 64; ++skip) {
      std::vector<std::uint8_t> in(art.begin() + static_cast<std::ptrdiff_t>(skip), art.end());
      EXPECT_EQ(run(w.way, in, 0), by_table(in.data(), in.size())) << w.name << ", " << skip;
    }
  }
}

}  // namespace
