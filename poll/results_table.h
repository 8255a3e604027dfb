// The results table of a question, as pieces of text in colours, for any
// writer: the booth's screen, or a bulletin or web page written outside the
// door. One layout and one tally for all of them.
#pragma once

#include "poll/record.h"

namespace ballotry {

// Where the table goes. Text from the record (a question, a name, an
// answer) comes as a field, apart from the table's own text, so that a
// writer outside the door can make a damaged file's bytes safe.
class TableWriter {
 public:
  virtual ~TableWriter() = default;
  virtual void colour(int attribute) = 0;
  virtual void text(const char* text) = 0;
  virtual void field(const char* text) = 0;
  virtual void line_end() = 0;
};

// An answer's share of all votes on question q in whole percent, the
// fraction dropped.
[[nodiscard]] int answer_percent(const poll_record& r, int q, int a);

// The votes of question q's answers added up: the voters the table counts.
[[nodiscard]] int vote_sum(const poll_record& r, int q);

// The 79-character separators, without a line end: "-=-=...-" and
// "-----...-".
[[nodiscard]] const char* ruled_text();
[[nodiscard]] const char* plain_text();

// Title, question q, its poster and the ruled line below them.
void write_heading(const poll_record& r, const char* title, int q, TableWriter& out);

// The whole results table of question q, from its title to the footer
// "N Users have voted on this question.", which ends without a line end
// and, when trail is set, with the blanks after which the booth's key
// prompt follows.
void write_results(const poll_record& r, int q, TableWriter& out, bool trail);

}  // namespace ballotry
