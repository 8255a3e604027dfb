// The booth's fixed screens: help, information, and the closing line.
#pragma once

namespace ballotry {

// The help screen of "?"; waits for a key.
void helpme();
// The information screen of I; waits for a key.
void author_info();
// The line printed as the caller leaves for the board.
void closing_line();

}  // namespace ballotry
