/*
 * Lets a caller write, check, change and delete poll questions from the keyboard. A new question
 * grows as a draft in a slot of booth.file, the record in memory, so the routines that display and
 * edit posted questions work on the draft by its slot number too. Adding and deleting both begin
 * with reload_record, so that slots and numbers come from a fresh copy. Changes go through the
 * record's own operations, and when one fails, last_change_unsaved tells a failed save from other
 * refusals.
 */
#include "poll/author.h"

#include "doorkit/od.h"
#include "poll/booth.h"
#include "poll/menu.h"
#include "poll/numbers.h"
#include "poll/output.h"
#include "poll/record.h"
#include "poll/results.h"
#include "poll/vote.h"

namespace ballotry {

namespace {

bool is_callers(int topic) {
  return same_name(booth.file.quest_by[topic], kNameSize, od_control.user_name,
                   sizeof od_control.user_name);
}

// Offers a new text for one line; an empty input keeps the old one.
void replace_text(int topic, int line, const char* was, const char* asking_was,
                  const char* asking_new) {
  // The old text is printed before replace_line runs, because was points into booth.file, the
  // record being changed.
  put(13, asking_was);
  od_set_attrib(14);
  od_printf("%s\n\r\n\r", shown(was).text);
  put(13, asking_new);
  od_set_attrib(14);
  char text[80];
  od_input_str(text, 59, 32, 127);
  // A refusal that is not a failed save goes by without a message.
  if (text[0] != '\0' && !replace_line(topic, line, text) && last_change_unsaved()) not_saved();
}

void question_limit() {
  od_printf("Sorry, there is a limit of %d questions.\n\r", maxquest);
  od_disp_str("Press any key to continue...\n\r\n\r");
  wait_key();
}

// Save, Edit, Display or Abort for the draft in slot.
void finish_draft(int slot) {
  od_set_attrib(9);
  // Displaying, editing or an unknown key leads back to the prompt; S ends the loop even when
  // posting fails.
  for (;;) {
    put(11, "Do you wish to (S)ave, (E)dit, (D)isplay, or (A)bort this question?\n\r");
    switch (od_get_key(TRUE)) {
      case 'D':
      case 'd':
        display_question(slot);
        break;
      case 'E':
      case 'e':
        edit_question(slot);
        break;
      case 'S':
      case 's':
        // Other nodes may have taken every free slot while this caller typed.
        if (post_question(slot) >= 0) return;
        if (last_change_unsaved())
          not_saved();
        else
          question_limit();
        return;
      case 'A':
      case 'a':
        return;
      default:
        break;
    }
  }
}

}  // namespace

void display_question(int topic) {
  question_heading("Display Vote:", topic);
  put(15, "Ans #         ");
  od_disp_str("Possible answers\n\r");
  od_set_attrib(13);
  plain_line();
  for (int a = 0; a < booth.file.quest_num_ans[topic]; ++a) {
    od_set_attrib(2);
    od_printf("  %-2d          ", a + 1);
    od_set_attrib(10);
    od_printf("%s\n\r", shown(booth.file.quest_answers[topic][a]).text);
  }
  od_set_attrib(13);
  plain_line();
  od_disp_str("Press any key to continue...");
  wait_key();
}

void edit_question(int topic) {
  od_clr_scr();
  put(15, "Question Editor: \n\r");
  put(11, "1 . ");
  od_disp_str("Question: ");
  od_set_attrib(3);
  od_printf("\"%s\"\n\r\n\r", shown(booth.file.quest_text[topic]).text);
  put(10, "Answers:\n\r");
  for (int a = 0; a < booth.file.quest_num_ans[topic]; ++a) {
    od_set_attrib(10);
    od_printf("%-2d. ", a + 2);
    od_set_attrib(2);
    od_printf("%s\n\r", shown(booth.file.quest_answers[topic][a]).text);
  }
  put(9, "\n\rEnter number of line to change or [Return] to quit: ");
  char number[80];
  od_input_str(number, 2, '0', '9');
  if (number[0] == '\0') return;
  int line = parse_number(number);
  od_clr_scr();
  if (line == 1)
    replace_text(topic, line, booth.file.quest_text[topic], "Original question was: \n\r",
                 "Enter new question: \n\r");
  else if (line >= 2 && line <= booth.file.quest_num_ans[topic] + 1)
    replace_text(topic, line, booth.file.quest_answers[topic][line - 2],
                 "Original answer was: \n\r", "Enter new answer: \n\r");
}

// posted only decides whether the empty notice appears; the list itself comes from comparing
// names.
void user_questions(int posted) {
  od_clr_scr();
  put(11, "You have posted the following Questions: \n\r");
  od_set_attrib(14);
  if (posted == 0) {
    od_disp_str("You haven't posted any questions yet.");
    od_set_attrib(9);
    return;
  }
  for (int q = 0; q < booth.file.num_questions; ++q) {
    // Skipped questions still use up a number: a caller who owns indexes 0 and 3 sees 1 and 4,
    // which delete_command turns back into indexes.
    if (!is_callers(q)) continue;
    od_set_attrib(13);
    od_printf("%d ) ", q + 1);
    od_set_attrib(5);
    od_printf("%s\n\r", shown(booth.file.quest_text[q]).text);
  }
}

void add_command() {
  reload_record();
  od_clr_scr();
  int slot = start_question(od_control.user_name);
  if (slot < 0) {
    question_limit();
    return;
  }
  put(15, "Add a Question:\n\r");
  put(13, "\n\rWhat is your question?\n\r > ");
  od_set_attrib(10);
  char text[80];
  od_input_str(text, 59, 32, 127);
  od_set_attrib(9);
  set_question_text(slot, text);
  if (text[0] == '\0') return;

  od_disp_str("\n\rNow, enter the possible answers to your question:\n\r");
  // The body is empty because add_answer does the work, and its false result ends the list.
  while (add_answer(slot)) {
  }
  finish_draft(slot);
}

void delete_command() {
  reload_record();
  put(15, "Delete a Question:\n\r");
  int posted = user_stats().posted;
  user_questions(posted);
  if (posted == 0) {
    od_disp_str("\n\r<< Hit Any Key To Continue >>");
    wait_key();
    return;
  }
  put(14, "Enter number of question to delete: ");
  char number[80];
  od_input_str(number, 2, '0', '9');
  int topic = parse_number(number) - 1;
  // The name is checked again here, since a caller can type the number of a question that was not
  // listed. Typing 0 gives -1 and is turned away before it can index the record.
  if (topic < 0 || topic >= booth.file.num_questions || !is_callers(topic)) return;

  od_set_attrib(10);
  od_printf("\n\rDelete : \"%s\"\n\r", shown(booth.file.quest_text[topic]).text);
  put(2, "Are You Sure? (Y/N)\n\r");
  // The order matters: nothing is removed without a yes.
  if (ask_yes_no() && !remove_question(topic) && last_change_unsaved()) not_saved();
}

}  // namespace ballotry
