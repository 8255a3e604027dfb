// chaincvt's conversion in the fuzzing process (see chaincvt_entry.cpp).
#pragma once

// Runs chaincvt with the arguments, in the current directory, as at process
// start; returns its exit status.
int run_chaincvt(int argc, char** argv);
