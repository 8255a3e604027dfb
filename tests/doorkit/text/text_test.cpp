// The text tools under the kit, the booth and chaincvt: the bounded copy, the
// number reader, names without regard to case, DOS text lines and code page
// 437.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/text/copy.h"
#include "doorkit/text/cp437.h"
#include "doorkit/text/dos_lines.h"
#include "doorkit/text/nocase.h"
#include "doorkit/text/number.h"
#include "doorkit/text/text_lines.h"

namespace {

TEST(Text_Copy, CutsAtTheFieldAndKeepsWhatFollowsTheNul) {
  struct Case {
    const char* src;
    std::size_t size;
    const char* copied;
  };
  const Case cases[] = {
      {"", 4, ""},          {"abc", 4, "abc"}, {"abcd", 4, "abc"},
      {"abcdef", 4, "abc"}, {"a", 1, ""},      {"", 1, ""},
  };
  for (const Case& c : cases) {
    char field[8];
    std::memset(field, '#', sizeof field);
    odt::copy_text(field, c.size, c.src);
    EXPECT_STREQ(field, c.copied) << c.src << " into " << c.size;
    // The bytes past the NUL, and past the field, are left alone.
    for (std::size_t i = std::strlen(c.copied) + 1; i < sizeof field; ++i) EXPECT_EQ(field[i], '#');
  }
}

TEST(Text_Copy, ReadsNoMoreOfTheSourceThanTheFieldTakes) {
  // Fields of a record that fill their size hold no NUL: reading a byte past
  // them is what AddressSanitizer stops.
  const char full[3] = {'x', 'y', 'z'};
  char wider[4];
  odt::copy_text(wider, sizeof wider, full);
  EXPECT_STREQ(wider, "xyz");
  char narrower[3];
  odt::copy_text(narrower, sizeof narrower, full);
  EXPECT_STREQ(narrower, "xy");
  char none[1] = {'q'};
  odt::copy_text(none, 0, "text");
  EXPECT_EQ(none[0], 'q');
}

TEST(Text_Number, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    odt::Sign sign;
    long value;
    bool found;
    std::size_t end;  // offset of the first character not read
  };
  using odt::Sign;
  const Case cases[] = {
      {"", Sign::allowed, 0, false, 0},
      {"0", Sign::allowed, 0, true, 1},
      {"42\n", Sign::allowed, 42, true, 2},
      {"007x", Sign::allowed, 7, true, 3},
      {" \t12 3", Sign::allowed, 12, true, 4},
      {"-5", Sign::allowed, -5, true, 2},
      {"+5", Sign::allowed, 5, true, 2},
      {"- 5", Sign::allowed, 0, false, 0},
      {"+-5", Sign::allowed, 0, false, 0},
      {"-", Sign::allowed, 0, false, 0},
      {"x1", Sign::allowed, 0, false, 0},
      {"\n", Sign::allowed, 0, false, 0},
      {"-5", Sign::refused, 0, false, 0},
      {"+5", Sign::refused, 0, false, 0},
      {" 38400,N,8,1", Sign::refused, 38400, true, 6},
      // The ends of long's range, and digits past them held there.
      {"9223372036854775807", Sign::allowed, LONG_MAX, true, 19},
      {"9223372036854775808", Sign::allowed, LONG_MAX, true, 19},
      {"-9223372036854775808", Sign::allowed, LONG_MIN, true, 20},
      {"-9223372036854775809", Sign::allowed, LONG_MIN, true, 20},
      {"99999999999999999999999999:", Sign::allowed, LONG_MAX, true, 26},
      {"-99999999999999999999999999", Sign::allowed, LONG_MIN, true, 27},
  };
  for (const Case& c : cases) {
    odt::Number n = odt::read_number(c.text, c.sign);
    EXPECT_EQ(n.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(n.found, c.found) << '"' << c.text << '"';
    EXPECT_EQ(n.end - c.text, static_cast<std::ptrdiff_t>(c.end)) << '"' << c.text << '"';
  }
}

TEST(Text_Number, HeldAtTheFieldsRange) {
  EXPECT_EQ(odt::held<std::int16_t>(40000), 32767);
  EXPECT_EQ(odt::held<std::int16_t>(-40000), -32768);
  EXPECT_EQ(odt::held<std::int16_t>(-32768), -32768);
  EXPECT_EQ(odt::held<std::uint16_t>(-1), 0);
  EXPECT_EQ(odt::held<std::uint16_t>(65535), 65535);
  EXPECT_EQ(odt::held<std::uint16_t>(70000), 65535);
  EXPECT_EQ(odt::held<unsigned char>(256), 255);
  // A number held at long's end still lands on the field's end.
  EXPECT_EQ(odt::held<std::uint16_t>(odt::read_number("99999999999999999999").value), 65535);
  EXPECT_EQ(odt::held<std::int16_t>(odt::read_number("-99999999999999999999").value), -32768);
}

TEST(Text_Nocase, FoldsOnlyTheLettersAToZ) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"", "", true},
      {"DORINFO1.DEF", "dorinfo1.def", true},
      {"Chain.Txt", "cHAIN.tXT", true},
      {"door.sys", "door.sy", false},
      {"door.sy", "door.sys", false},
      {"", "a", false},
      // '@' and '`' sit beside the letters; bytes past ASCII match only themselves.
      {"@", "`", false},
      {"[", "{", false},
      {"\xc4", "\xe4", false},
      {"\xc4", "\xc4", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(odt::same_nocase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(odt::same_nocase(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(Text_Nocase, PrefixesInAnyCase) {
  EXPECT_TRUE(odt::starts_nocase("com0:socket5", "COM0:SOCKET"));
  EXPECT_TRUE(odt::starts_nocase("COM", "com"));
  EXPECT_TRUE(odt::starts_nocase("anything", ""));
  EXPECT_FALSE(odt::starts_nocase("CO", "COM"));
  EXPECT_FALSE(odt::starts_nocase("", "C"));
  EXPECT_FALSE(odt::starts_nocase("CON1", "COM"));
}

// The lines of bytes as "text|end" strings, end being crlf, lf or none.
std::string split(std::string_view bytes) {
  odt::LineSplitter lines({bytes.data(), bytes.size()});
  std::string out;
  odt::TextLine line;
  while (lines.next(line)) {
    out.append(line.text.data(), line.text.size());
    out += !line.ended ? "|none;" : line.end == odt::LineEnd::crlf ? "|crlf;" : "|lf;";
  }
  return out;
}

TEST(Text_DosLines, SplitsAtCrLfAndBareLf) {
  struct Case {
    std::string_view bytes;
    const char* lines;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {""sv, ""},
      {"A\r\nB\r\n"sv, "A|crlf;B|crlf;"},
      {"A\nB\n"sv, "A|lf;B|lf;"},
      {"A\r\nB"sv, "A|crlf;B|none;"},
      {"A\nB\r\nC\n"sv, "A|lf;B|crlf;C|lf;"},
      {"\r\n\n"sv, "|crlf;|lf;"},
      // A CR alone is part of its line, at the end of the bytes too.
      {"A\rB\r\n"sv, "A\rB|crlf;"},
      {"A\r\r\n"sv, "A\r|crlf;"},
      {"A\r"sv, "A\r|none;"},
      {"\r"sv, "\r|none;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split(c.bytes), c.lines) << testing::PrintToString(std::string(c.bytes));
  // A NUL is a byte of its line like any other.
  EXPECT_EQ(split("A\0B\n"sv), std::string("A\0B|lf;", 7));
}

TEST(Text_DosLines, JoinsWithTheChosenLineEnd) {
  struct Case {
    const char* text;
    odt::LineEnd end;
    std::string_view bytes;
  };
  using odt::LineEnd;
  const Case cases[] = {
      {"", LineEnd::crlf, ""},
      {"A\nB\n", LineEnd::crlf, "A\r\nB\r\n"},
      {"A\nB\n", LineEnd::lf, "A\nB\n"},
      {"A\nB", LineEnd::crlf, "A\r\nB"},
      {"\n\n", LineEnd::crlf, "\r\n\r\n"},
      // A CR in the text goes out as it is, before the line end too.
      {"A\r\n", LineEnd::crlf, "A\r\r\n"},
      {"no end", LineEnd::lf, "no end"},
  };
  for (const Case& c : cases) {
    std::string out;
    odt::join_lines(c.text, c.end,
                    [&](std::span<const char> run) { out.append(run.data(), run.size()); });
    EXPECT_EQ(out, c.bytes) << testing::PrintToString(std::string(c.text));
  }
}

TEST(Text_DosLines, JoinedLinesSplitBackToTheText) {
  for (odt::LineEnd end : {odt::LineEnd::crlf, odt::LineEnd::lf}) {
    std::string bytes;
    odt::join_lines("one\n\ntwo\nthree", end,
                    [&](std::span<const char> run) { bytes.append(run.data(), run.size()); });
    const char* e = end == odt::LineEnd::crlf ? "crlf" : "lf";
    EXPECT_EQ(split(bytes), std::string("one|") + e + ";|" + e + ";two|" + e + ";three|none;");
  }
}

TEST(Text_Cp437, GlyphTableHasTheScreenGlyphs) {
  EXPECT_EQ(odt::kCp437Glyphs[0], u' ');
  EXPECT_EQ(odt::kCp437Glyphs[1], u'\u263A');
  EXPECT_EQ(odt::kCp437Glyphs['A'], u'A');
  EXPECT_EQ(odt::kCp437Glyphs[127], u'\u2302');
  EXPECT_EQ(odt::kCp437Glyphs[0xC4], u'\u2500');
}

}  // namespace

// The name a directory holds for a file named in any case: the exact
// spelling wherever it comes in the listing, else the first match.
TEST(Text_NocaseLookup, ChoosesTheExactNameElseTheFirstMatch) {
  struct Case {
    const char* what;
    std::vector<const char*> listing;
    const char* chosen;  // "" when none
  } const cases[] = {
      {"none matches", {"door.sys", "CHAIN.TX", "CHAIN.TXT.new"}, ""},
      {"another case", {"x", "chain.txt"}, "chain.txt"},
      {"the first of two", {"Chain.Txt", "chain.txt"}, "Chain.Txt"},
      {"the exact one after another", {"chain.txt", "CHAIN.TXT", "Chain.txt"}, "CHAIN.TXT"},
      {"the exact one first", {"CHAIN.TXT", "chain.txt"}, "CHAIN.TXT"},
      {"an empty directory", {}, ""},
  };
  for (const Case& c : cases) {
    odt::NocaseLookup lookup("CHAIN.TXT");
    bool settled = false;
    for (const char* name : c.listing) settled = lookup.offer(name);
    EXPECT_STREQ(lookup.name(), c.chosen) << c.what;
    EXPECT_EQ(lookup.found(), c.chosen[0] != 0) << c.what;
    // Settled once the exact name came: the listing may stop there.
    EXPECT_EQ(settled, std::string(c.chosen) == "CHAIN.TXT") << c.what;
  }
  // A name longer than a directory entry's is never chosen.
  std::string longer(300, 'a');
  odt::NocaseLookup lookup(longer.c_str());
  EXPECT_FALSE(lookup.offer(longer.c_str()));
  EXPECT_FALSE(lookup.found());
}

// A line in pieces of at most cap - 1 characters, its line end counted, as a
// C stream's fgets takes it: each piece shown with its "\n", between "|".
std::string pieces(std::string_view bytes, std::size_t cap) {
  odt::TextLines lines({bytes.data(), bytes.size()});
  std::string out;
  char buf[16];
  while (lines.read_piece(buf, cap)) out += std::string(buf) + "|";
  return out;
}

TEST(Text_TextLines, PiecesOfALongLineComeOneAfterAnother) {
  struct Case {
    std::string_view bytes;
    std::size_t cap;
    const char* pieces;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"abc\r\nde\n"sv, 5, "abc\n|de\n|"},
      {"abcdefg\r\n"sv, 4, "abc|def|g\n|"},
      // A line that fills the piece leaves its line end for the next one.
      {"abcd\r\nx"sv, 5, "abcd|\n|x|"},
      {"abcd"sv, 5, "abcd|"},
      {"\n\n"sv, 5, "\n|\n|"},
      {""sv, 5, ""},
      {"abc\n"sv, 1, ""},  // no room for a character
  };
  for (const Case& c : cases)
    EXPECT_EQ(pieces(c.bytes, c.cap), c.pieces)
        << testing::PrintToString(std::string(c.bytes)) << " in " << c.cap;
}
