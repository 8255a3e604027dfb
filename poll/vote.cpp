/*
 * Takes a caller from the list of questions to a recorded vote. vote_command loops: choose_topic
 * yields a slot, show_question prints it, and the entry leads to vote for a listed answer or to
 * vote_other for a new one. Both show the results after a successful cast, and the loop then
 * returns to the chooser until the caller leaves it. Slots and answers count from 0 in the code
 * and from 1 on screen.
 */
#include "poll/vote.h"

#include "doorkit/od.h"
#include "poll/booth.h"
#include "poll/numbers.h"
#include "poll/output.h"
#include "poll/record.h"
#include "poll/results.h"

namespace ballotry {

namespace {

// Prompts for the next answer of question topic into line. False when the
// question already has all its answers or the line is empty.
bool read_answer(int topic, char* line) {
  // The new answer's slot equals the present count, so with 4 answers the prompt reads 5.
  int n = booth.file.quest_num_ans[topic];
  if (n >= maxvotes) return false;
  od_set_attrib(9);
  od_printf(" %2d) ", n + 1);
  od_set_attrib(10);
  od_input_str(line, 59, 32, 127);
  return line[0] != '\0';
}

void show_vote_results(int topic) {
  display_results(topic);
  put(5, "  << Hit Any Key To Continue >>");
  wait_key();
}

void show_question(int topic) {
  put(15, "Vote on Question:\n\r");
  put(14, "\n\r");
  od_clr_scr();
  put(3, "Question is \"");
  put_shown(11, booth.file.quest_text[topic]);
  put(3, "\"");
  od_disp_str("\n\r");
  put(5, "Posted by : ");
  od_set_attrib(13);
  od_printf("%s\n\r", shown(booth.file.quest_by[topic]).text);
  put(10, "Possible answers are: \n\r");
  for (int a = 0; a < booth.file.quest_num_ans[topic]; ++a) {
    od_set_attrib(10);
    od_printf("%2d ) ", a + 1);
    od_set_attrib(2);
    od_printf("%s\n\r", shown(booth.file.quest_answers[topic][a]).text);
  }
}

// The caller's "Other" answer to question topic, voted for as it is added.
// When another node took the question away meanwhile, nothing is shown and
// the chooser follows.
void vote_other(int topic) {
  // read_answer refuses a full question too, but silently; testing here first lets the caller be
  // told why.
  if (booth.file.quest_num_ans[topic] >= maxvotes) {
    od_printf("\n\r\n\rThis question already has %d answers!\n\r", maxvotes);
    od_disp_str("Press any key to continue...\n\r");
    wait_key();
    return;
  }
  od_disp_str("\n\r\n\rWhat is your \"Other\" answer?\n\r");
  char line[80];
  if (!read_answer(topic, line)) return;
  // Results are shown for the slot that comes back, not for topic. A negative value means no vote
  // was cast, and only an unsaved change is reported.
  int voted = cast_other_vote(topic, line);
  if (voted >= 0)
    show_vote_results(voted);
  else if (last_change_unsaved())
    not_saved();
}

}  // namespace

int choose_topic(int voted) {
  bool listed = false;
  for (;;) {
    // Each pass reloads, so a refused entry is followed by a list and numbers taken from the
    // current record.
    reload_record();
    od_set_attrib(14);
    od_clr_scr();
    od_disp_str("Choose A Question: \n\r");
    od_set_attrib(11);
    for (int q = 0; q < booth.file.num_questions; ++q) {
      // Skipped questions still use up their number: a caller who has voted on the first of three
      // sees 2 and 3 when voted is 0.
      if (caller_voted(q) != (voted == 1)) continue;
      od_set_attrib(11);
      od_printf("    %d.  ", q + 1);
      od_set_attrib(3);
      od_printf("%s\n\r", shown(booth.file.quest_text[q]).text);
      listed = true;
    }
    if (!listed) od_disp_str("    No Questions to choose from.\n\r");
    put(9, "Select topic, or [Enter] to return to main menu: ");
    od_set_attrib(10);
    char line[80];
    od_input_str(line, 2, '0', '9');
    int topic = parse_number(line) - 1;
    if (topic == -1) return -1;
    // Repeats the listing's filter, so typing the number of a question left out of the list only
    // draws the list again.
    if (topic >= 0 && topic < booth.file.num_questions && caller_voted(topic) == (voted == 1))
      return topic;
  }
}

bool add_answer(int topic) {
  char line[80];
  // The && keeps an empty line or a full question from reaching add_answer_text.
  return read_answer(topic, line) && add_answer_text(topic, line);
}

void vote(int topic, int choice) {
  int voted = cast_vote(topic, choice);
  if (voted >= 0)
    show_vote_results(voted);
  else if (last_change_unsaved())
    not_saved();
}

void vote_command() {
  for (;;) {
    int topic = choose_topic(0);
    if (topic == -1) return;
    show_question(topic);
    put(9, "\n\rSelect answer, [O] for other, or [Enter] to pass: ");
    od_set_attrib(10);
    char line[80];
    od_input_str(line, 2, 32, 127);
    od_set_attrib(9);
    int choice = parse_number(line) - 1;
    // The letter is tested before the number. Any entry that is neither O nor a listed answer, an
    // empty one included, casts nothing and goes back to the chooser.
    if (line[0] == 'o' || line[0] == 'O')
      vote_other(topic);
    else if (choice >= 0 && choice < booth.file.quest_num_ans[topic])
      vote(topic, choice);
  }
}

}  // namespace ballotry
