// Names compared without regard to case, as DOS boards write file names,
// keywords and flags in any case. Only the letters A to Z fold; other bytes
// match themselves alone.
#pragma once

#include <cstddef>

namespace odt {

// True when a and b are the same text but for the case of their letters.
[[nodiscard]] bool same_nocase(const char* a, const char* b);
// True when text begins with prefix but for the case of their letters.
[[nodiscard]] bool starts_nocase(const char* text, const char* prefix);

// Picks, among the names of a directory handed to it one at a time, the one
// a file name given in any case stands for: the name spelled exactly as
// wanted when the directory has it, else the first that reads as wanted but
// for case. Each caller lists its directory its own way and offers every
// name; the choice is the same whatever order the exact name comes in.
class NocaseLookup {
 public:
  // Longest name kept, as a directory entry's name can be.
  static constexpr std::size_t kNameMax = 255;

  explicit NocaseLookup(const char* wanted) : wanted_(wanted) {}
  // Takes one name; true once the choice is settled (the exact name came),
  // so the caller may stop listing.
  bool offer(const char* name);
  [[nodiscard]] bool found() const { return chosen_[0] != 0; }
  // The name chosen; empty when none matched.
  [[nodiscard]] const char* name() const { return chosen_; }

 private:
  const char* wanted_;
  char chosen_[kNameMax + 1] = {};
  bool exact_ = false;
};

}  // namespace odt
