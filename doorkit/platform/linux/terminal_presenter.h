// Mirrors the local screen onto a terminal: code page 437 glyphs drawn as
// their Unicode characters in UTF-8, PC attributes as SGR colours, only the
// cells that changed redrawn, then the cursor placed where the screen has it.
//
// The terminal may be any size. The status line (the screen's last two rows)
// always sits on the terminal's last two rows: a terminal shorter than the
// screen loses the top rows of the caller's window, a taller one shows blank
// rows between the window and the status line. Columns past the terminal's
// width are not shown. The size is read again on every drawing, and a change
// redraws everything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "doorkit/platform/presenter.h"

namespace odp {

// The SGR sequence for a PC attribute, written into out (room for 16
// bytes); returns its length.
std::size_t sgr_for(std::uint8_t attr, char* out);

class TerminalPresenter final : public Presenter {
 public:
  // Draws on fd from now on, taking the terminal into raw mode when it is
  // one; the first present() clears it and draws every cell.
  void attach(int fd);
  [[nodiscard]] int fd() const { return fd_; }

  void present(Screen& screen) override;
  // At most kFramesPerSecond frames a second.
  void frame(Screen& screen) override;
  static constexpr long kFramesPerSecond = 30;
  void suspend() override;
  void resume(Screen& screen) override;

 private:
  void put(const char* s, std::size_t n);
  void put(const char* s);
  void move_to(int col, int row);
  void set_attr(std::uint8_t attr);
  void flush();
  void read_size();
  [[nodiscard]] int terminal_row(int screen_row) const;

  int fd_ = -1;
  bool broken_ = false;  // the terminal has gone; draw nothing more
  bool suspended_ = false;
  bool full_ = true;     // clear the terminal and draw every cell
  int rows_ = 25, cols_ = 80;  // the terminal's size, columns at most 80
  int at_col_ = 0, at_row_ = 0;  // terminal cursor, 0 when unknown
  int attr_ = -1;                // terminal colour, -1 when unknown
  int bells_ = 0;
  long last_frame_ms_ = 0;  // when present last drew, in milliseconds
  std::array<char, 8192> out_{};
  std::size_t out_len_ = 0;
};

}  // namespace odp
