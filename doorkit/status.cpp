// The sysop's status line on rows 24 and 25 of the local screen: who is on
// line and how the session stands. It is drawn on the local screen only and
// leaves the caller's window, cursor and colour as it found them.
#include <cstdint>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

constexpr std::uint8_t kStatusColour = 0x70;  // black on light grey
constexpr std::uint8_t kFlagColour = 0xF0;    // the same, blinking

constexpr int kNameRow = 24;
constexpr int kInfoRow = 25;

constexpr const char kNameRowText[] =
    "                                                                     [Line: 1]  ";
constexpr const char kInfoRowText[] =
    "Security:        Time:                                               [F9]=Help ";
static_assert(sizeof kNameRowText - 1 == odp::Screen::kCols);
// One short of the row: the last cell is put as a cell, since writing it as
// text would carry the cursor past the screen's end and scroll everything up.
static_assert(sizeof kInfoRowText - 1 == odp::Screen::kCols - 1);

// Saves the caller's state and prepares the whole screen for drawing. The
// screen does not scroll while the status line is drawn, whatever a text
// holds.
void begin_drawing() {
  store_cursor();
  session().status.user_scroll = odp::screen.scroll();
  odp::screen.set_scroll(false);
  odp::screen.textattr(kStatusColour);
  odp::screen.window(1, 1, odp::Screen::kCols, odp::Screen::kRows);
}

void end_drawing() {
  odp::screen.set_scroll(session().status.user_scroll);
  restore_cursor();
}

void put_at(int x, int y, const char* text) {
  odp::screen.gotoxy(x, y);
  odp::screen.cputs(text);
}

void put_flag_at(int x, int y, const char* text) {
  odp::screen.textattr(kFlagColour);
  put_at(x, y, text);
}

// Field widths of od_control texts, so an unterminated field reads no further.
constexpr int kNameMax = sizeof od_control.user_name - 1;
constexpr int kLocationMax = sizeof od_control.user_location - 1;

}  // namespace

void store_cursor() { session().status.user_text = odp::screen.gettextinfo(); }

void restore_cursor() {
  const odp::TextInfo& user_text = session().status.user_text;
  odp::screen.window(user_text.winleft, user_text.wintop, user_text.winright,
                     user_text.winbottom);
  odp::screen.textattr(user_text.attribute);
  odp::screen.gotoxy(user_text.curx, user_text.cury);
}

void status_create() {
  if (!od_control.od_status_on) return;
  begin_drawing();

  put_at(1, kNameRow, kNameRowText);
  odp::screen.gotoxy(1, kNameRow);
  odp::screen.cprintf("%.*s of %.*s at %u baud", kNameMax, od_control.user_name, kLocationMax,
                      od_control.user_location, static_cast<unsigned>(od_control.baud));
  put_at(1, kInfoRow, kInfoRowText);
  const odp::Cell last{' ', kStatusColour};
  odp::screen.puttext(odp::Screen::kCols, kInfoRow, odp::Screen::kCols, kInfoRow,
                      std::span<const odp::Cell>(&last, 1));
  odp::screen.gotoxy(11, kInfoRow);
  odp::screen.cprintf("%u", static_cast<unsigned>(od_control.user_security));
  odp::screen.gotoxy(24, kInfoRow);
  odp::screen.cprintf("%d mins", od_control.caller_timelimit);

  if (od_control.caller_ansi) put_at(40, kInfoRow, "[ANSI]");
  if (od_control.od_avatar) put_at(47, kInfoRow, "[AVT]");
  if (od_control.ra_sysop_next) put_at(35, kInfoRow, "[SN]");
  if (od_control.caller_wantchat) put_flag_at(57, kInfoRow, "[Want-Chat]");
  if (!od_control.od_user_keyboard_on) put_flag_at(58, kNameRow, "[Keyboard]");

  end_drawing();
}

// Rewrites only the fields that change during a session. The trailing blanks
// of each field wipe what a longer value left behind.
void status_refresh() {
  begin_drawing();

  odp::screen.gotoxy(24, kInfoRow);
  odp::screen.cprintf("%d mins   ", od_control.caller_timelimit);
  odp::screen.gotoxy(35, kInfoRow);
  odp::screen.cputs(od_control.ra_sysop_next ? "[SN] " : "     ");
  odp::screen.cputs(od_control.caller_ansi ? "[ANSI] " : "       ");
  odp::screen.cputs(od_control.od_avatar ? "[AVT] " : "      ");

  // The flag colour stays once set, so blanks written after "[Keyboard]"
  // take it too; blank cells look the same in either colour.
  if (od_control.od_user_keyboard_on)
    put_at(58, kNameRow, "          ");
  else
    put_flag_at(58, kNameRow, "[Keyboard]");
  if (od_control.caller_wantchat)
    put_flag_at(57, kInfoRow, "[Want-Chat]");
  else
    put_at(57, kInfoRow, "           ");

  end_drawing();
}

// Shows the sysop's key help on row 24 in place of the caller line. The help
// text fills at most the one row; no help text leaves the row as it is.
void status_help_row() {
  if (od_control.od_help_text == nullptr) return;
  begin_drawing();
  odp::screen.gotoxy(1, kNameRow);
  for (int i = 0; i < odp::Screen::kCols && od_control.od_help_text[i] != 0; ++i)
    odp::screen.putch(static_cast<std::uint8_t>(od_control.od_help_text[i]));
  end_drawing();
}

}  // namespace odk
