#include "doorkit/platform/linux/terminal_presenter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "doorkit/text/cp437.h"
#include "doorkit/platform/linux/fd_io.h"
#include "doorkit/platform/linux/monotonic_clock.h"
#include "doorkit/platform/linux/term_mode.h"
#include "doorkit/platform/screen.h"

namespace odp {

namespace {

// PC colour numbers (blue 1, red 4) to ANSI colour numbers (red 1, blue 4).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The status line: the screen's last rows, kept on the terminal's last rows.
constexpr int kStatusRows = 2;

// The time of frames, to a few milliseconds: read for every piece of a
// display file, so the cheap reading of the clock.
long now_ms() { return static_cast<long>(monotonic_seconds_coarse() * 1000.0); }

}  // namespace

std::size_t sgr_for(std::uint8_t attr, char* out) {
  int fg = ((attr & 0x08) != 0 ? 90 : 30) + kAnsiColour[attr & 7];
  int bg = 40 + kAnsiColour[(attr >> 4) & 7];
  int n = std::snprintf(out, 16, "\x1b[0;%d;%d%sm", fg, bg, (attr & 0x80) != 0 ? ";5" : "");
  return static_cast<std::size_t>(n);
}

void TerminalPresenter::attach(int fd) {
  fd_ = fd;
  broken_ = false;
  suspended_ = false;
  full_ = true;
  if (::isatty(fd) != 0) term_mode::make_raw(fd);
  term_mode::note_screen(fd);
}

void TerminalPresenter::put(const char* s, std::size_t n) {
  if (out_len_ + n > out_.size()) flush();
  std::memcpy(out_.data() + out_len_, s, n);
  out_len_ += n;
}

void TerminalPresenter::put(const char* s) { put(s, std::strlen(s)); }

void TerminalPresenter::flush() {
  if (out_len_ == 0) return;
  if (!broken_ &&
      !fd_io::write_all(fd_, reinterpret_cast<const std::uint8_t*>(out_.data()), out_len_))
    broken_ = true;
  out_len_ = 0;
}

void TerminalPresenter::move_to(int col, int row) {
  if (col == at_col_ && row == at_row_) return;
  char seq[16];
  int n = std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", row, col);
  put(seq, static_cast<std::size_t>(n));
  at_col_ = col, at_row_ = row;
}

void TerminalPresenter::set_attr(std::uint8_t attr) {
  if (attr == attr_) return;
  char seq[16];
  put(seq, sgr_for(attr, seq));
  attr_ = attr;
}

void TerminalPresenter::read_size() {
  winsize ws{};
  int rows = Screen::kRows, cols = Screen::kCols;
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    rows = ws.ws_row, cols = ws.ws_col;
  if (cols > Screen::kCols) cols = Screen::kCols;
  if (rows != rows_ || cols != cols_) full_ = true;
  rows_ = rows, cols_ = cols;
}

int TerminalPresenter::terminal_row(int screen_row) const {
  constexpr int kWindowRows = Screen::kRows - kStatusRows;
  if (rows_ >= Screen::kRows)
    return screen_row <= kWindowRows ? screen_row : screen_row + rows_ - Screen::kRows;
  int row = screen_row - (Screen::kRows - rows_);
  return row >= 1 ? row : 0;
}

void TerminalPresenter::frame(Screen& screen) {
  if (fd_ < 0 || broken_ || suspended_) return;
  if (now_ms() - last_frame_ms_ < 1000 / kFramesPerSecond) return;
  present(screen);
}

void TerminalPresenter::present(Screen& screen) {
  if (fd_ < 0 || broken_ || suspended_) return;
  last_frame_ms_ = now_ms();
  // Read on every call: a console on another terminal than the door's own
  // sends no SIGWINCH. On the door's own terminal the signal wakes the door
  // for this call, so an idle door redraws at once.
  read_size();
  int col = screen.cursor_col() <= cols_ ? screen.cursor_col() : cols_;
  int row = terminal_row(screen.cursor_row());
  if (row == 0) row = 1;
  bool cursor_moved = col != at_col_ || row != at_row_;
  if (!full_ && !screen.any_dirty() && !cursor_moved && screen.bells() == bells_) return;
  if (full_) {
    // Cleared in grey on black, so that blank cells need no drawing.
    attr_ = -1;
    set_attr(7);
    put("\x1b[H\x1b[2J");
    at_col_ = at_row_ = 1;
    screen.mark_all_dirty();
  }
  if (screen.any_dirty()) {
    // The cursor is hidden while cells are drawn, so it does not flicker.
    bool hidden = false;
    for (int y = 1; y <= Screen::kRows; ++y) {
      int ty = terminal_row(y);
      if (ty == 0) continue;
      for (int x = 1; x <= cols_; ++x) {
        if (!screen.dirty(x, y)) continue;
        const Cell& c = screen.at(x, y);
        // A blank cleared in grey on black is already on a cleared terminal.
        if (full_ && c.ch == ' ' && c.attr == 7) continue;
        if (!hidden) put("\x1b[?25l");
        hidden = true;
        move_to(x, ty);
        set_attr(c.attr);
        std::uint8_t glyph[4];
        put(reinterpret_cast<const char*>(glyph), odt::utf8_encode(odt::kCp437Glyphs[c.ch], glyph));
        // Past the last column the terminal's cursor waits to wrap: unknown.
        if (x < cols_) ++at_col_;
        else at_col_ = at_row_ = 0;
      }
    }
    if (hidden) put("\x1b[?25h");
  }
  screen.clear_dirty();
  full_ = false;
  if (screen.bells() != bells_) {
    if (screen.bells() > bells_) put("\a");
    bells_ = screen.bells();
  }
  move_to(col, row);
  flush();
}

void TerminalPresenter::suspend() {
  if (fd_ < 0 || suspended_) return;
  put("\x1b[0m\x1b[?25h");
  flush();
  attr_ = -1;
  term_mode::restore(fd_);
  suspended_ = true;
}

void TerminalPresenter::resume(Screen& screen) {
  if (fd_ < 0) return;
  if (::isatty(fd_) != 0) term_mode::make_raw(fd_);
  suspended_ = false;
  full_ = true;
  present(screen);
}

}  // namespace odp
