/*
 * Runs the sysop's delete and edit commands through one shared dialogue. A SysopTool supplies the
 * wording, pick_question lists, asks and confirms, and the command acts on the slot it returns.
 * Both commands return before touching the screen or the record when booth.sysop is not set.
 */
#include "poll/sysop.h"

#include "doorkit/od.h"
#include "poll/author.h"
#include "poll/booth.h"
#include "poll/numbers.h"
#include "poll/output.h"
#include "poll/record.h"

namespace ballotry {

namespace {

struct SysopTool {
  const char* heading;
  const char* empty_list;
  const char* prompt;
  const char* confirmation;  // a format taking the question text
};

constexpr SysopTool kKillTool{
    "Sysop Question Purge:\n\r",
    "\n\rNo questions to delete.\n\r",
    "Please enter question number to delete: ",
    "\n\r\n\rDelete: %s\n\r\n\r",
};

constexpr SysopTool kEditTool{
    "Sysop -  Question Editor:\n\r",
    "No questions to edit.\n\r",
    "Enter the question # you wish to edit: ",
    "\n\r\n\rEdit: \"%s\"\n\r",
};

// Lists every live question and asks for one; returns its slot once the
// sysop has confirmed it, or -1.
int pick_question(const SysopTool& tool) {
  // Reloaded before the listing, so that the numbers shown and the range check below use the same
  // fresh record.
  reload_record();
  od_clr_scr();
  put(15, tool.heading);
  for (int q = 0; q < booth.file.num_questions; ++q) {
    od_set_attrib(2);
    od_printf("%d ) ", q + 1);
    od_set_attrib(10);
    od_printf("%s\n\r", shown(booth.file.quest_text[q]).text);
  }
  if (booth.file.num_questions == 0) put(11, tool.empty_list);
  put(13, tool.prompt);
  od_set_attrib(15);
  char number[80];
  od_input_str(number, 2, '0', '9');
  int topic = parse_number(number) - 1;
  od_set_attrib(9);
  // Numbers on screen are slot plus one: with 3 questions, 3 gives slot 2 and passes, while 4
  // gives slot 3 and is refused.
  if (topic < 0 || topic >= booth.file.num_questions) return -1;

  // The confirmation is itself the format, so a new tool's text needs exactly one %s.
  od_printf(tool.confirmation, shown(booth.file.quest_text[topic]).text);
  put(14, "Are You Sure? (Y/N)\n\r");
  od_set_attrib(9);
  return ask_yes_no() ? topic : -1;
}

}  // namespace

void kill_command() {
  if (!booth.sysop) return;
  int topic = pick_question(kKillTool);
  // A removal can fail for other reasons than saving; the message appears only when the change
  // went unsaved.
  if (topic >= 0 && !remove_question(topic) && last_change_unsaved()) not_saved();
}

void sysop_edit_command() {
  if (!booth.sysop) return;
  int topic = pick_question(kEditTool);
  if (topic >= 0) edit_question(topic);
}

}  // namespace ballotry
