// Mirrors the in-memory local screen onto a real terminal.
#pragma once

namespace odp {

class Screen;

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Draws the cells that changed since the last call, and the cursor.
  virtual void present(Screen& screen) = 0;
  // Called often while output runs on without a wait (a long display file):
  // draws as present does when a frame a person can see is due, so the
  // screen moves at that rate rather than not at all until the next wait.
  virtual void frame(Screen& screen) { (void)screen; }
  // Hands the terminal back in its normal mode (for the sysop's shell, and
  // on every way out); resume() takes it again and redraws everything.
  virtual void suspend() = 0;
  virtual void resume(Screen& screen) = 0;
};

}  // namespace odp
