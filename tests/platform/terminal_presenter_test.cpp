/*
 * Checks the exact bytes odp::TerminalPresenter writes for an in-memory odp::Screen. Drawn
 * attaches a presenter to a pipe and presents once, keeping the initial clear in first, so that a
 * later present() returns only what changed since. Tests alter the screen, present it and compare
 * the whole output, including cursor moves and colour changes that should be absent.
 */
#include "doorkit/platform/linux/terminal_presenter.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/platform/screen.h"
#include "tests/platform/fd_helpers.h"

namespace {

using platform_test::drain;

// A presenter drawing into a pipe, with the first full drawing taken away.
struct Drawn {
  int fds[2] = {-1, -1};
  odp::TerminalPresenter presenter;
  odp::Screen screen;
  std::string first;
  Drawn() {
    if (::pipe(fds) != 0) return;
    presenter.attach(fds[1]);
    presenter.present(screen);
    first = drain(fds[0], 20);
  }
  ~Drawn() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  std::string present() {
    presenter.present(screen);
    return drain(fds[0], 20);
  }
};

TEST(TerminalPresenter, FirstDrawingClearsInGreyOnBlack) {
  Drawn d;
  EXPECT_EQ(d.first, "\x1b[0;37;40m\x1b[H\x1b[2J");
}

TEST(TerminalPresenter, OnlyChangedCellsAreDrawnWithTheirColourAndGlyph) {
  struct Case {
    const char* name;
    int x, y;
    std::uint8_t attr;
    std::string text;  // code page 437
    std::string out;
  } const cases[] = {
      {"yellow on blue", 5, 3, 0x1E, "A",
       "\x1b[?25l\x1b[3;5H\x1b[0;93;44mA\x1b[?25h"},
      {"frame corner as Unicode", 1, 1, 0x07, "\xc9\xcd",
       "\x1b[?25l\u2554\u2550\x1b[?25h"},
      {"red blinking", 10, 10, 0x84, "x", "\x1b[?25l\x1b[10;10H\x1b[0;31;40;5mx\x1b[?25h"},
      {"smiley glyph", 2, 2, 0x07, "\x01", "\x1b[?25l\x1b[2;2H\u263a\x1b[?25h"},
  };
  // Each case gets a fresh Drawn, with the cursor at (1, 1) and colour 0x07. That is why the frame
  // corner needs neither a move nor a colour sequence.
  for (const auto& c : cases) {
    Drawn d;
    d.screen.gotoxy(c.x, c.y);
    d.screen.textattr(c.attr);
    for (unsigned char ch : c.text) d.screen.putch(ch);
    EXPECT_EQ(d.present(), c.out) << c.name;
    EXPECT_EQ(d.present(), "") << c.name << ": nothing changed, nothing sent";
  }
}

TEST(TerminalPresenter, CursorFollowsTheScreen) {
  Drawn d;
  d.screen.gotoxy(40, 12);
  EXPECT_EQ(d.present(), "\x1b[12;40H");
  // In a window the cursor is relative to it; the terminal's is absolute.
  d.screen.window(1, 24, 80, 25);
  d.screen.gotoxy(3, 1);
  EXPECT_EQ(d.present(), "\x1b[24;3H");
}

TEST(TerminalPresenter, LastColumnLeavesTheCursorUnknown) {
  Drawn d;
  d.screen.gotoxy(80, 1);
  d.screen.putch('a');  // wraps the screen's cursor to (1, 2)
  d.screen.putch('b');
  // After column 80 a terminal may or may not have wrapped, so the move to row 2 is sent
  // explicitly although b directly follows a.
  EXPECT_EQ(d.present(), "\x1b[?25l\x1b[1;80Ha\x1b[2;1Hb\x1b[?25h");
}

TEST(TerminalPresenter, ResumeRedrawsEverythingAfterSuspend) {
  Drawn d;
  d.screen.gotoxy(1, 1);
  d.screen.cputs("Hi");
  d.present();
  d.presenter.suspend();
  EXPECT_EQ(drain(d.fds[0], 20), "\x1b[0m\x1b[?25h");
  d.screen.cputs("!");
  EXPECT_EQ(d.present(), "");  // nothing drawn while the shell has the terminal
  d.presenter.resume(d.screen);
  std::string again = drain(d.fds[0], 20);
  // The "!" went into the screen during the suspension, so the full redraw shows it together with
  // the older text.
  EXPECT_EQ(again, "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[?25lHi!\x1b[?25h");
}

TEST(TerminalPresenter, BellSounds) {
  Drawn d;
  d.screen.putch(7);
  EXPECT_EQ(d.present(), "\a");
}

TEST(TerminalPresenter, SgrForAttributes) {
  struct Case {
    std::uint8_t attr;
    const char* sgr;
  } const cases[] = {
      {0x07, "\x1b[0;37;40m"}, {0x0F, "\x1b[0;97;40m"}, {0x01, "\x1b[0;34;40m"},
      {0x06, "\x1b[0;33;40m"}, {0x70, "\x1b[0;30;47m"}, {0x9C, "\x1b[0;91;44;5m"},
  };
  // Worked example, 0x9C: bit 0x80 gives blink (5), the background bits 1 give blue (44), and the
  // foreground 0x0C gives bright red (91).
  for (const auto& c : cases) {
    char buf[16];
    EXPECT_EQ(std::string(buf, odp::sgr_for(c.attr, buf)), c.sgr) << int(c.attr);
  }
}

}  // namespace
