/*
 * Checks telnet handling on plain byte strings, with no socket: the filter that takes commands out
 * of the input, the negotiator that replies to options, and the escaping of output. The filter and
 * the negotiator keep state between calls, so the tests choose with care when to start a fresh
 * one. What the filter yields is written as text, so that data and negotiation, and their order,
 * compare as one string.
 */
#include "doorkit/platform/linux/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace odp::telnet;

// Runs bytes through a filter in pieces of `chunk` bytes (the filter keeps
// its state between them) and writes what it makes of them: data as it is,
// negotiation as "<verb option>".
std::string filter(const std::string& bytes, odp::telnet::Filter& f) {
  std::string out;
  for (unsigned char b : bytes) {
    // A step that is neither data nor negotiation adds nothing, which is how NOP and the bytes of
    // a subnegotiation vanish from the result.
    Step s = f.step(b);
    if (s.kind == Step::Kind::data) out += static_cast<char>(s.byte);
    if (s.kind == Step::Kind::negotiate)
      out += "<" + std::to_string(s.verb) + " " + std::to_string(s.option) + ">";
  }
  return out;
}

std::string filter(const std::string& bytes) {
  odp::telnet::Filter f;
  return filter(bytes, f);
}

TEST(Telnet_Filter, CommandsAndSubnegotiationsLeaveTheInput) {
  // Inputs holding a NUL give their length, since a string made from a bare literal would end
  // there. A literal is broken before a letter such as b that would otherwise be read as another
  // hex digit.
  struct Case {
    const char* name;
    std::string in, out;
  } const cases[] = {
      {"plain", "hello", "hello"},
      {"escaped 255", std::string("a\xff\xff" "b"), std::string("a\xff" "b")},
      {"WILL", std::string("\xff\xfb\x18" "x"), "<251 24>x"},
      {"DO", std::string("\xff\xfd\x01"), "<253 1>"},
      {"NOP", std::string("a\xff\xf1" "b"), "ab"},
      {"subnegotiation", std::string("a\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0" "b", 11), "ab"},
      {"255 inside subnegotiation", std::string("\xff\xfa\x18\xff\xff\x01\xff\xf0z"), "z"},
      {"CR NUL", std::string("a\r\0b", 4), "a\rb"},
      {"CR LF", "a\r\nb", "a\rb"},
      {"bare CR", "a\rb", "a\rb"},
      {"CR CR LF", "\r\r\n", "\r\r"},
      {"lone LF", "a\nb", "a\nb"},
      {"CR then command", std::string("\r\xff\xf1" "a"), "\ra"},
  };
  for (const auto& c : cases) EXPECT_EQ(filter(c.in), c.out) << c.name;
}

TEST(Telnet_Filter, SplitInputResumesEverywhere) {
  const std::string in("ab\xff\xfb\x03\xff\xfa\x18\x01\xff\xf0\r\0c\xff\xff", 16);
  const std::string whole = filter(in);
  ASSERT_EQ(whole, std::string("ab<251 3>\rc\xff"));
  // One filter takes both halves, so a cut tests the state carried over: after 3 bytes it parts
  // 255 from its verb, after 12 the CR from its NUL.
  for (std::size_t cut = 1; cut < in.size(); ++cut) {
    odp::telnet::Filter f;
    std::string out = filter(in.substr(0, cut), f);
    out += filter(in.substr(cut), f);
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
}

// An empty string means that no reply is due.
std::string answer(Negotiator& n, std::uint8_t verb, std::uint8_t option) {
  std::uint8_t out[3];
  std::size_t len = n.answer(verb, option, out);
  return std::string(reinterpret_cast<char*>(out), len);
}

TEST(Telnet_Negotiator, OffersCharacterModeAndAnswersWithoutLoops) {
  Negotiator n;
  std::uint8_t offers[24];
  std::string opening(reinterpret_cast<char*>(offers), n.opening(offers));
  EXPECT_NE(opening.find("\xff\xfb\x01"), std::string::npos);  // WILL ECHO
  EXPECT_NE(opening.find("\xff\xfb\x03"), std::string::npos);  // WILL SGA
  EXPECT_NE(opening.find("\xff\xfd\x03"), std::string::npos);  // DO SGA
  // The cases share the negotiator and depend on their order. ECHO was offered in the opening, so
  // DO gets no reply; DONT then gets 255 252 1, and a second DONT nothing, as echo is already off.
  struct Case {
    const char* name;
    std::uint8_t verb, option;
    std::string reply;
  } const cases[] = {
      {"DO ECHO acknowledges", DO, OPT_ECHO, ""},
      {"WILL SGA acknowledges", WILL, OPT_SGA, ""},
      {"DO terminal type refused", DO, 24, "\xff\xfc\x18"},
      {"WILL window size refused", WILL, 31, "\xff\xfe\x1f"},
      {"DONT unknown needs nothing", DONT, 24, ""},
      {"WONT unknown needs nothing", WONT, 31, ""},
      {"client offering to echo refused", WILL, OPT_ECHO, "\xff\xfe\x01"},
      {"DONT ECHO turns echo off", DONT, OPT_ECHO, "\xff\xfc\x01"},
      {"a second DONT ECHO is quiet", DONT, OPT_ECHO, ""},
      {"DO ECHO again turns it on", DO, OPT_ECHO, "\xff\xfb\x01"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(n, c.verb, c.option), c.reply) << c.name;
}

TEST(Telnet_Escape, DoublesEvery255) {
  const std::uint8_t in[] = {'a', 0xFF, 0xFF, 'b'};
  // Room for the worst case, four bytes all doubled; this input makes six.
  std::uint8_t out[8];
  std::size_t n = escape(in, sizeof in, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "a\xff\xff\xff\xff" "b");
}

}  // namespace
