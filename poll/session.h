// Who is in the booth: set once at start-up, read by every command.
#pragma once

// True when the caller is the sysop.
extern bool sysop;

// Opens the session and runs the booth until the caller leaves.
int ballotry_main(int argc, char** argv);
