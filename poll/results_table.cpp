/*
 * Lays out a question's heading and results table once for every kind of output. The TableWriter
 * decides what a colour or line end becomes. Fixed wording goes through text() and record text
 * through field(), so a writer can treat the record's bytes with more care.
 */
#include "poll/results_table.h"

#include <cstdio>

namespace ballotry {

namespace {

// Built at compile time. Odd positions of the ruled form are '=', so it starts and ends with '-'
// (position 78 is even); the 80th char stays NUL.
struct Separator {
  char text[79 + 1] = {};
  constexpr explicit Separator(bool ruled) {
    for (int i = 0; i < 79; ++i) text[i] = ruled && i % 2 == 1 ? '=' : '-';
  }
};

constexpr Separator kRuled{true};
constexpr Separator kPlain{false};

void separator_line(TableWriter& out, const char* text) {
  out.colour(13);
  out.text(text);
  out.line_end();
}

}  // namespace

int answer_percent(const poll_record& r, int q, int a) {
  int total = r.total_votes[q];
  // A damaged file may mark a caller as having voted on a question without
  // any vote counted; such a question shows 0 rather than dividing by zero.
  if (total <= 0) return 0;
  // Rounds towards zero: three answers with one vote each show 33% apiece, 99% together. The
  // product is computed in int, so 32767 * 100 does not overflow.
  return r.votes[q][a] * 100 / total;
}

int vote_sum(const poll_record& r, int q) {
  int sum = 0;
  for (int a = 0; a < r.quest_num_ans[q]; ++a) sum += r.votes[q][a];
  return sum;
}

const char* ruled_text() { return kRuled.text; }
const char* plain_text() { return kPlain.text; }

void write_heading(const poll_record& r, const char* title, int q, TableWriter& out) {
  out.colour(15);
  out.text(title);
  out.line_end();
  out.colour(5);
  out.text("Question: ");
  out.colour(13);
  out.text("\"");
  out.field(r.quest_text[q]);
  out.text("\"");
  out.line_end();
  out.colour(3);
  out.text("Posted by: ");
  out.colour(11);
  out.field(r.quest_by[q]);
  out.line_end();
  separator_line(out, kRuled.text);
}

void write_results(const poll_record& r, int q, TableWriter& out, bool trail) {
  write_heading(r, "Voting Results:", q, out);
  out.colour(10);
  out.text("Votes    ");
  out.colour(2);
  out.text("%    ");
  out.colour(10);
  out.text("Answers");
  out.line_end();
  separator_line(out, kPlain.text);

  char number[16];
  for (int a = 0; a < r.quest_num_ans[q]; ++a) {
    out.colour(10);
    // Seven columns here and seven for the share put the answer at column 14, under its heading; a
    // four-digit count shifts the line by one.
    std::snprintf(number, sizeof number, "  %-3d  ", r.votes[q][a]);
    out.text(number);
    out.colour(2);
    std::snprintf(number, sizeof number, "%3d%%   ", answer_percent(r, q, a));
    out.text(number);
    out.colour(10);
    out.field(r.quest_answers[q][a]);
    out.line_end();
  }

  int sum = vote_sum(r, q);
  separator_line(out, kRuled.text);
  out.colour(10);
  std::snprintf(number, sizeof number, "  %-3d  ", sum);
  out.text(number);
  out.colour(2);
  out.text(sum == 1 ? "User has voted on this question." : "Users have voted on this question.");
  if (trail) out.text("   ");
}

}  // namespace ballotry
