// The voting booth run as a fuzzing session, and a small poll file to start
// from.
#pragma once

#include <string>

#include "doorkit/platform/fake/fake_world.h"

namespace fuzz_support {

// Runs the booth's entry, as the program's main does, in a session on world
// in the current directory. Returns the session's exit code.
int run_booth(odp::fake::World& world);

// BALLOTRY.DAT with three questions by two callers, some voted on, and the
// callers John Smith and Sam Sysop in the user table.
std::string sample_poll();

// Null when BALLOTRY.DAT holds a record that every operation of the booth
// may rely on (counts within their limits, every live text terminated, and
// a length and a callers' section it takes), else what is wrong with it.
// Bytes past the record, up to the section, are the board's own.
const char* poll_file_fault(const std::string& bytes);

// Null when the tallies of a sound record agree, else what disagrees: every
// live question's total is the sum of its answers' votes and the count of
// callers marked as having voted on it. The booth keeps a record that began
// so (sample_poll) so, whatever the caller types.
const char* tally_fault(const std::string& bytes);

}  // namespace fuzz_support
