// Posting questions and removing one's own: the A and D commands and the
// routines the sysop's tools share with them.
#pragma once

namespace ballotry {

// Shows question topic with its answers and waits for a key.
void display_question(int topic);

// Lets the caller replace one line of question topic: the question, or one
// of its answers, or none.
void edit_question(int topic);

// Lists the caller's own live questions, numbered as the chooser numbers
// them. posted is the number of them.
void user_questions(int posted);

// The A command.
void add_command();
// The D command.
void delete_command();

}  // namespace ballotry
