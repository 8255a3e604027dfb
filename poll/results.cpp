#include "poll/results.h"

#include "doorkit/od.h"
#include "poll/output.h"
#include "poll/record.h"
#include "poll/vote.h"

namespace {

struct separator {
  char text[79 + 3] = {};
  constexpr explicit separator(bool ruled) {
    for (int i = 0; i < 79; ++i) text[i] = ruled && i % 2 == 1 ? '=' : '-';
    text[79] = '\n';
    text[80] = '\r';
  }
};

constexpr separator ruled{true};
constexpr separator plain{false};

// An answer's share of all votes in whole percent, the fraction dropped.
int percent(int votes, int total) {
  // A damaged file may mark a caller as having voted on a question without
  // any vote counted; such a question shows 0 rather than dividing by zero.
  if (total <= 0) return 0;
  return votes * 100 / total;
}

}  // namespace

void ruled_line() { od_disp_str(ruled.text); }
void plain_line() { od_disp_str(plain.text); }

void question_heading(const char* title, int topic) {
  od_clr_scr();
  put(15, title);
  put(5, "Question: ");
  od_set_attrib(13);
  od_printf("\"%s\"\n\r", file.quest_text[topic]);
  put(3, "Posted by: ");
  od_set_attrib(11);
  od_printf("%s\n\r", file.quest_by[topic]);
  od_set_attrib(13);
  ruled_line();
}

void display_results(int topic) {
  question_heading("Voting Results:\n\r", topic);
  put(10, "Votes    ");
  put(2, "%    ");
  put(10, "Answers\n\r");
  od_set_attrib(13);
  plain_line();

  int sum = 0;
  for (int a = 0; a < file.quest_num_ans[topic]; ++a) {
    int votes = file.votes[topic][a];
    od_set_attrib(10);
    od_printf("  %-3d  ", votes);
    od_set_attrib(2);
    od_printf("%3d%%   ", percent(votes, file.total_votes[topic]));
    od_set_attrib(10);
    od_printf("%s\n\r", file.quest_answers[topic][a]);
    sum += votes;
  }

  od_set_attrib(13);
  ruled_line();
  od_set_attrib(10);
  od_printf("  %-3d  ", sum);
  put(2, sum == 1 ? "User has voted on this question.   "
                  : "Users have voted on this question.   ");
}

void results_command() {
  for (;;) {
    int topic = choose_topic(1);
    if (topic == -1) return;
    display_results(topic);
    put(11, "<< Hit Any Key To Continue >>");
    wait_key();
  }
}
