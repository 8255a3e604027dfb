// The main menu and the caller's statistics shown in it.
#pragma once

namespace ballotry {

struct CallerStats {
  int posted = 0;     // live questions the caller posted
  int votes_rec = 0;  // votes those questions received
  int voted_on = 0;   // live questions the caller voted on
};

[[nodiscard]] CallerStats user_stats();
void display_stats(const CallerStats& stats);
// Draws the menu with the statistics and leaves the cursor after the prompt.
// With cannot_save, a line above it tells the caller that nothing they
// change can be saved.
void main_menu(const CallerStats& stats, bool cannot_save = false);

}  // namespace ballotry
