// What a terminal of today shows a caller: pyte, a terminal emulator in
// Python (python3-pyte), draws the bytes the caller received.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct PyteScreen {
  // Each row's text, trailing blanks dropped, in the streams' own code (code
  // page 437 or UTF-8).
  std::vector<std::string> rows;
  int col = 0;  // the cursor, 0-based; col is the width once a row is filled to its end
  int row = 0;
};

// True when python3 with pyte is there; a test that needs it skips otherwise.
[[nodiscard]] bool pyte_available();

// The screen after each stream, each on a fresh screen of cols by rows, all
// drawn by one run of pyte; the bytes are code page 437 or UTF-8.
[[nodiscard]] std::vector<PyteScreen> pyte_screens(const std::vector<std::string>& streams,
                                                   int cols, int rows, bool utf8 = false);

}  // namespace testing_support
