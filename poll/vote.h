// Voting: the question chooser, answers of the caller's own, and the vote.
#pragma once

namespace ballotry {

// Lists the live questions whose flag for the caller equals voted (0 or 1)
// and reads a choice until it names one of them. Returns its slot, or -1
// when the caller goes back.
[[nodiscard]] int choose_topic(int voted);

// Reads one more answer for question topic and appends it. True when an
// answer was added; false when the question is full or the line was empty.
bool add_answer(int topic);

// Records the caller's vote for answer choice of question topic, then shows
// the results and waits for a key.
void vote(int topic, int choice);

// The V command.
void vote_command();

}  // namespace ballotry
