// Drives the real door on a pseudo-terminal one step at a time: each step
// waits for the text the door shows next, then types the caller's keys.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/spawned_door.h"

namespace door_steps {

// The booth's main menu prompt, as the caller sees it once the menu is up.
constexpr const char* kMenu = "Enter Command (?=help)> ";

class Caller {
 public:
  explicit Caller(testing_support::SpawnedDoor& door) : door_(door) {}

  // Waits until text arrives after everything waited for so far. Gives up
  // at the limit, or as soon as stop() says so.
  [[nodiscard]] bool sees(const std::string& text,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::size_t at = door_.output().find(text, seen_);
      if (at != std::string::npos) {
        waited_ = door_.output().substr(seen_, at + text.size() - seen_);
        seen_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > end || (stop_ && stop_())) return false;
      // Nothing waits for this text: it only gives the door time to send.
      (void)door_.read_until("\x01\x02 never sent", std::chrono::milliseconds(2));
    }
  }

  void types(const std::string& keys) { door_.send(keys); }

  // Checked while waiting; true ends the wait at once.
  void stop_when(std::function<bool()> stop) { stop_ = std::move(stop); }

  // What arrived after the last text waited for.
  [[nodiscard]] std::string rest() const { return door_.output().substr(seen_); }
  // What the last successful wait took in, up to the end of its text.
  [[nodiscard]] const std::string& waited() const { return waited_; }

 private:
  testing_support::SpawnedDoor& door_;
  std::size_t seen_ = 0;
  std::string waited_;
  std::function<bool()> stop_;
};

}  // namespace door_steps
