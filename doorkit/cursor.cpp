// Moving the cursor: an AVATAR or ANSI code to the caller, and the same
// place in the caller's window on the local screen. A plain-ASCII caller's
// terminal cannot be told, so neither screen moves.
#include <cstdio>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

namespace {

// Rows and columns an AVATAR code carries in one byte each.
constexpr int kMostPlace = 255;
constexpr char kAvatarLead = 22;
constexpr char kAvatarGoto = 8;

int held(int value, int most) { return value < 1 ? 1 : value > most ? most : value; }

}  // namespace

void od_move_to(int row, int column) {
  odk::open_session();
  row = held(row, kMostPlace);
  column = held(column, kMostPlace);
  if (od_control.od_avatar) {
    const char code[4] = {kAvatarLead, kAvatarGoto, static_cast<char>(row),
                          static_cast<char>(column)};
    odk::put_out(code, sizeof code, false);
  } else if (od_control.caller_ansi) {
    char code[16];
    const int n = std::snprintf(code, sizeof code, "\x1b[%d;%dH", row, column);
    odk::put_out(code, static_cast<std::size_t>(n), false);
  } else {
    return;
  }
  // The local window is the caller's first 23 rows: a place past it is its
  // edge there.
  odp::screen.gotoxy(held(column, odp::screen.window_width()),
                     held(row, odp::screen.window_height()));
}
