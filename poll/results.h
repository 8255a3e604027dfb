// The results table of a question and the R command.
#pragma once

namespace ballotry {

// The two 79-character separators of the booth's tables, each with its line
// end: "-=-=...-" and "-----...-".
void ruled_line();
void plain_line();
// Clears the screen and shows title (a line of its own), question topic,
// its poster and the ruled line: the head of both the answer list and the
// results table.
void question_heading(const char* title, int topic);

// Shows the results table of question topic. Ends without a line end and
// without waiting: the caller's key prompt follows on the same line.
void display_results(int topic);

// The R command.
void results_command();

}  // namespace ballotry
