// Colour changes: AVATAR codes or ANSI SGR sequences to the caller, the same
// attribute on the local screen, and a cache of the colour last sent.
#include <cstdio>
#include <cstring>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

namespace {

// Indexed by the attribute's three colour bits, where blue is 1 and red 4; SGR has them the other
// way round, so 1 gives 34. Ten more makes it a background.
constexpr unsigned char ibm2ansii[8] = {30, 34, 32, 36, 31, 35, 33, 37};
constexpr unsigned char kUnknown = 255;
constexpr unsigned char kBright = 0x08;
constexpr unsigned char kBlink = 0x80;

struct Sequence {
  char text[40] = {};
  std::size_t len = 0;
  bool yet = false;

  // The first parameter opens the sequence, later ones follow a semicolon.
  void add(int parameter) {
    int n = std::snprintf(text + len, sizeof text - len, yet ? ";%d" : "\x1b[%d", parameter);
    if (n > 0) len += static_cast<std::size_t>(n);
    yet = true;
  }
  void finish() {
    if (len + 1 < sizeof text) text[len++] = 'm';
    text[len] = 0;
  }
};

}  // namespace

void odk::set_colour(unsigned char attribute) {
  odk::Session& s = odk::session();

  // The cache is set here, so the ANSI part below finds no difference to send.
  if (od_control.od_avatar && attribute != s.colour.cur_attrib) {
    s.colour.cur_attrib = attribute;
    odp::screen.textattr(attribute);
    const char code[3] = {22, 1, static_cast<char>(attribute)};
    od_disp(code, 3, FALSE);
  }
  if (!od_control.caller_ansi) return;

  Sequence seq;
  bool unknown = s.colour.cur_attrib == kUnknown;
  unsigned char cur = s.colour.cur_attrib;
  // Bright and blink are put out only by a full reset, which loses the colours too, so all that is
  // wanted is sent again: 0x0F to 0x07 gives 0;37;40.
  if (((attribute & kBright) == 0 && (unknown || (cur & kBright))) ||
      ((attribute & kBlink) == 0 && (unknown || (cur & kBlink)))) {
    seq.add(0);
    unknown = true;
  }
  if ((attribute & kBright) && (unknown || !(cur & kBright))) seq.add(1);
  if ((attribute & kBlink) && (unknown || !(cur & kBlink))) seq.add(5);
  if (unknown || (cur & 0x07) != (attribute & 0x07)) seq.add(ibm2ansii[attribute & 7]);
  if (unknown || (cur & 0x70) != (attribute & 0x70))
    seq.add(ibm2ansii[(attribute >> 4) & 7] + 10);
  if (seq.yet) {
    seq.finish();
    od_disp(seq.text, static_cast<od_int>(seq.len), FALSE);
  }
  s.colour.cur_attrib = attribute;
  odp::screen.textattr(attribute);
}

// Only the low eight bits of the attribute count.
void od_set_attrib(int attribute) {
  odk::open_session();
  odk::set_colour(static_cast<unsigned char>(attribute & 0xFF));
}
