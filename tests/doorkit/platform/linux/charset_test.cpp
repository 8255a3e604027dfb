/*
 * Checks the translation between CP437 and UTF-8 both ways: strings of bytes going out, one byte
 * at a time coming in. The helpers wrap each way as a string function, so one's result can feed
 * the other. Input state lives in a Utf8Decoder, which must outlast a character split between
 * calls.
 */
#include "doorkit/platform/linux/charset.h"

#include <gtest/gtest.h>

#include <string>


namespace {

std::string to_utf8(const std::string& cp437) {
  // Enough for the short inputs here: the longest result is 11 bytes.
  std::uint8_t out[64];
  std::size_t n = odp::cp437_to_utf8(
      std::span(reinterpret_cast<const std::uint8_t*>(cp437.data()), cp437.size()), out);
  return std::string(reinterpret_cast<char*>(out), n);
}

std::string from_utf8(const std::string& utf8, odp::Utf8Decoder& d) {
  std::string out;
  // A negative step adds nothing: of C3 A9, only the second byte yields 0x82.
  for (unsigned char b : utf8)
    if (int c = d.step(b); c >= 0) out += static_cast<char>(c);
  return out;
}

std::string from_utf8(const std::string& utf8) {
  odp::Utf8Decoder d;
  return from_utf8(utf8, d);
}

TEST(Charset_Cp437, HighBytesGoOutAsUnicode) {
  struct Case {
    std::string cp437, utf8;
  } const cases[] = {
      {"\xc9\xcd\xbb", "\u2554\u2550\u2557"},  // the top of a double frame
      {"\x82", "\u00e9"},
      {"\xb0\xdb", "\u2591\u2588"},
      {"\xe1\xe3", "\u00df\u03c0"},
      {"\xff", "\u00a0"},
      {"\x1b[1;33mA\r\n\x07", "\x1b[1;33mA\r\n\x07"},  // controls and ANSI untouched
  };
  for (const auto& c : cases) EXPECT_EQ(to_utf8(c.cp437), c.utf8);
}

// Two high bytes sharing one character would fail, since the way back can give only one.
TEST(Charset_Cp437, EveryHighByteRoundTrips) {
  for (int b = 128; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(from_utf8(to_utf8(one)), one) << b;
  }
}

TEST(Charset_Cp437, UnicodeInputBecomesCp437OrIsDropped) {
  struct Case {
    const char* name;
    std::string utf8, cp437;
  } const cases[] = {
      {"ascii", "Vote!", "Vote!"},
      {"e acute", "caf\u00e9", "caf\x82"},
      {"pi", "\u03c0", "\xe3"},
      {"no cp437 glyph", "a\u20acb", "ab"},
      {"emoji", "a\U0001F600b", "ab"},
      {"stray continuation", "a\x80" "b", "ab"},
      {"cut short", "a\xc3" "b", "ab"},
      {"overlong slash", "\xc0\xaf" "x", "x"},
      {"invalid lead", "\xff" "x", "x"},
  };
  // The letters around a bad sequence must survive, even the "b" that cuts one short.
  for (const auto& c : cases) EXPECT_EQ(from_utf8(c.utf8), c.cp437) << c.name;
}

TEST(Charset_Cp437, SplitUtf8Completes) {
  const std::string in = "\u00e9\u2554\u00fc";
  // The 2, 3 and 2 byte characters give cuts 1 to 6; only 2 and 5 fall between characters.
  for (std::size_t cut = 1; cut < in.size(); ++cut) {
    odp::Utf8Decoder d;
    std::string out = from_utf8(in.substr(0, cut), d);
    out += from_utf8(in.substr(cut), d);
    EXPECT_EQ(out, "\x82\xc9\x81") << cut;
  }
}

}  // namespace
