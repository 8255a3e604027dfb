// The sysop's question tools: K kills any question, E edits any question.
// For every other caller both do nothing.
#pragma once

namespace ballotry {

void kill_command();
void sysop_edit_command();

}  // namespace ballotry
