// Who is in the booth: set once at start-up, read by every command.
#pragma once

// True when the caller is the sysop.
extern bool sysop;

#include "doorkit/od.h"

// Opens the session and runs the booth until the caller leaves. The
// program's install_platform puts the door on its machine once the command
// line has been read; without it the door runs on the platform already
// installed (a test's fakes).
int ballotry_main(int argc, char** argv, void (*install_platform)(const od_cmd_line& asked));
int ballotry_main(int argc, char** argv);

