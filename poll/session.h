// The booth's entry, called by the program's main, the tests and the fuzz
// targets.
#pragma once

#include "doorkit/od.h"

// Opens the session and runs the booth until the caller leaves, starting
// from a fresh booth, so that every run in one process starts as a new
// process would. The
// program's install_platform puts the door on its machine once the command
// line has been read; without it the door runs on the platform already
// installed (a test's fakes).
int ballotry_main(int argc, char** argv, void (*install_platform)(const od_cmd_line& asked));
int ballotry_main(int argc, char** argv);

