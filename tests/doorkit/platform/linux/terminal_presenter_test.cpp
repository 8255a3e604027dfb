#include "doorkit/platform/linux/terminal_presenter.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "doorkit/emulator/emulator.h"
#include "doorkit/platform/screen.h"
#include "tests/doorkit/platform/linux/fd_helpers.h"
#include "tests/support/made_up_files.h"
#include "tests/support/terminal_model.h"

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

TEST(TerminalPresenter_Draw, FirstDrawingClearsInGreyOnBlack) {
  Drawn d;
  EXPECT_EQ(d.first, "\x1b[0;37;40m\x1b[H\x1b[2J");
}

TEST(TerminalPresenter_Draw, OnlyChangedCellsAreDrawnWithTheirColourAndGlyph) {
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
  for (const auto& c : cases) {
    Drawn d;
    d.screen.gotoxy(c.x, c.y);
    d.screen.textattr(c.attr);
    for (unsigned char ch : c.text) d.screen.putch(ch);
    EXPECT_EQ(d.present(), c.out) << c.name;
    EXPECT_EQ(d.present(), "") << c.name << ": nothing changed, nothing sent";
  }
}

// While output runs on, frames come at most a thirtieth of a second apart;
// a frame that falls due draws what changed since the last drawing.
TEST(TerminalPresenter_Draw, FramesComeAtAPersonsRate) {
  Drawn d;
  d.screen.putch('a');
  d.presenter.present(d.screen);
  d.screen.putch('b');
  d.presenter.frame(d.screen);  // just after a drawing: none
  EXPECT_EQ(drain(d.fds[0], 20), "\x1b[?25la\x1b[?25h");
  ::usleep(1000000 / odp::TerminalPresenter::kFramesPerSecond + 20000);
  d.presenter.frame(d.screen);
  d.screen.putch('c');
  d.presenter.frame(d.screen);  // just after a frame: none
  EXPECT_EQ(drain(d.fds[0], 20), "\x1b[?25lb\x1b[?25h");
  EXPECT_EQ(d.present(), "\x1b[?25lc\x1b[?25h") << "a wait draws at once";
}

TEST(TerminalPresenter_Draw, CursorFollowsTheScreen) {
  Drawn d;
  d.screen.gotoxy(40, 12);
  EXPECT_EQ(d.present(), "\x1b[12;40H");
  // In a window the cursor is relative to it; the terminal's is absolute.
  d.screen.window(1, 24, 80, 25);
  d.screen.gotoxy(3, 1);
  EXPECT_EQ(d.present(), "\x1b[24;3H");
}

TEST(TerminalPresenter_Draw, LastColumnLeavesTheCursorUnknown) {
  Drawn d;
  d.screen.gotoxy(80, 1);
  d.screen.putch('a');  // wraps the screen's cursor to (1, 2)
  d.screen.putch('b');
  EXPECT_EQ(d.present(), "\x1b[?25l\x1b[1;80Ha\x1b[2;1Hb\x1b[?25h");
}

TEST(TerminalPresenter_Draw, ResumeRedrawsEverythingAfterSuspend) {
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
  EXPECT_EQ(again, "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[?25lHi!\x1b[?25h");
}

TEST(TerminalPresenter_Draw, BellSounds) {
  Drawn d;
  d.screen.putch(7);
  EXPECT_EQ(d.present(), "\a");
}

TEST(TerminalPresenter_Draw, SgrForAttributes) {
  struct Case {
    std::uint8_t attr;
    const char* sgr;
  } const cases[] = {
      {0x07, "\x1b[0;37;40m"}, {0x0F, "\x1b[0;97;40m"}, {0x01, "\x1b[0;34;40m"},
      {0x06, "\x1b[0;33;40m"}, {0x70, "\x1b[0;30;47m"}, {0x9C, "\x1b[0;91;44;5m"},
  };
  for (const auto& c : cases) {
    char buf[16];
    EXPECT_EQ(std::string(buf, odp::sgr_for(c.attr, buf)), c.sgr) << int(c.attr);
  }
}

// A display file put on the screen runs at a time, as the sender feeds it,
// draws on the console exactly what it draws put on byte by byte, drawing
// after every few pieces.
TEST(TerminalPresenter_Draw, FileFedInRunsDrawsAsByteAtATime) {
  for (bool art : {true, false}) {
    testing_support::MadeUpFile made(3);
    const std::string file = art ? made.art(8000) : made.mixed(8000);
    Drawn stepped, fed;
    odk::emu::ScreenEffects stepped_fx{stepped.screen}, fed_fx{fed.screen};
    odk::emu::Emulator stepped_emu, fed_emu;
    stepped.screen.window(1, 1, 80, 23);
    fed.screen.window(1, 1, 80, 23);
    std::size_t drawn = 0;
    for (std::size_t at = 0, piece = 0; at < file.size(); at += 97, ++piece) {
      const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(file.data()) + at,
                                   std::min<std::size_t>(97, file.size() - at));
      for (std::uint8_t c : bytes) stepped_emu.step(c, stepped_fx);
      fed_emu.feed(bytes, fed_fx, [](std::size_t, odk::emu::Emulator::Outcome) {});
      if (piece % 8 != 7 && at + 97 < file.size()) continue;
      const std::string want = stepped.present();
      ASSERT_EQ(fed.present(), want) << (art ? "art" : "mixed") << " to byte " << at;
      drawn += want.size();
    }
    EXPECT_GT(drawn, 4000u) << "the file drew little: the test shows nothing";
  }
}

}  // namespace

namespace {

using testing_support::TerminalModel;

// The screen with every row marked at its start ("row 07") and near its end
// ("end 07" in columns 74-79), the status line's two rows included.
void mark_rows(odp::Screen& screen) {
  for (int y = 1; y <= odp::Screen::kRows; ++y) {
    char text[16];
    std::snprintf(text, sizeof text, "row %02d", y);
    screen.gotoxy(1, y);
    screen.cputs(text);
    std::snprintf(text, sizeof text, "end %02d", y);
    screen.gotoxy(74, y);
    screen.cputs(text);
  }
}

// A presenter drawing on a pseudo-terminal of the given size.
struct SizedTerminal {
  platform_test::Pty pty;
  odp::TerminalPresenter presenter;
  explicit SizedTerminal(int rows, int cols) {
    resize(rows, cols);
    presenter.attach(pty.slave);
  }
  void resize(int rows, int cols) const {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(pty.master, TIOCSWINSZ, &ws);
  }
  // What one drawing shows on a terminal of that size.
  TerminalModel draw(odp::Screen& screen, int rows, int cols) {
    presenter.present(screen);
    TerminalModel model(rows, cols);
    model.feed(drain(pty.master, 50));
    return model;
  }
};

std::string blank(int cols) { return std::string(static_cast<std::size_t>(cols), ' '); }

TEST(TerminalPresenter_Size, StatusLineKeepsToTheTerminalsLastTwoRows) {
  struct Case {
    const char* name;
    int rows, cols;
    int first_shown;  // the screen row on the terminal's top row
    int gap;          // blank rows between the caller's window and the status line
  } const cases[] = {
      {"25 rows: the screen as it is", 25, 80, 1, 0},
      {"24 rows: the window's top row is not shown", 24, 80, 2, 0},
      {"10 rows", 10, 80, 16, 0},
      {"2 rows: the status line alone", 2, 80, 24, 0},
      {"30 rows: blank rows above the status line", 30, 80, 1, 5},
      {"60 columns: each row cut at the edge", 24, 60, 2, 0},
      {"132 columns: nothing past column 80", 25, 132, 1, 0},
  };
  for (const auto& c : cases) {
    SizedTerminal term(c.rows, c.cols);
    odp::Screen screen;
    mark_rows(screen);
    screen.window(1, 1, 80, 23);
    screen.gotoxy(5, 10);
    TerminalModel shown = term.draw(screen, c.rows, c.cols);
    int window_rows = c.rows - 2 - c.gap;
    for (int t = 1; t <= c.rows; ++t) {
      int y = t <= window_rows ? c.first_shown + t - 1 : t > c.rows - 2 ? 25 - (c.rows - t) : 0;
      std::string want = blank(c.cols);
      if (y != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "row %02d", y);
        want.replace(0, 6, text);
        std::snprintf(text, sizeof text, "end %02d", y);
        if (c.cols >= 79) want.replace(73, 6, text);
      }
      EXPECT_EQ(shown.row(t), want) << c.name << ", terminal row " << t;
    }
    // The cursor is where the screen has it, or on the top row when its
    // row is not shown.
    int want_row = c.first_shown <= 10 ? 10 - c.first_shown + 1 : 1;
    EXPECT_EQ(shown.cursor_row(), want_row) << c.name;
    EXPECT_EQ(shown.cursor_col(), 5) << c.name;
  }
}

TEST(TerminalPresenter_Size, ResizeRedrawsEverythingToTheNewSize) {
  SizedTerminal term(25, 80);
  odp::Screen screen;
  mark_rows(screen);
  term.draw(screen, 25, 80);
  EXPECT_EQ(term.draw(screen, 25, 80).row(1), blank(80)) << "nothing changed, nothing drawn";

  term.resize(24, 80);
  TerminalModel shorter = term.draw(screen, 24, 80);
  EXPECT_EQ(shorter.row(1).substr(0, 6), "row 02");
  EXPECT_EQ(shorter.row(23).substr(0, 6), "row 24");
  EXPECT_EQ(shorter.row(24).substr(0, 6), "row 25");

  term.resize(40, 70);
  TerminalModel taller = term.draw(screen, 40, 70);
  EXPECT_EQ(taller.row(1), "row 01" + blank(64));
  EXPECT_EQ(taller.row(23).substr(0, 6), "row 23");
  EXPECT_EQ(taller.row(30), blank(70));
  EXPECT_EQ(taller.row(39).substr(0, 6), "row 24");
  EXPECT_EQ(taller.row(40).substr(0, 6), "row 25");
}

}  // namespace
