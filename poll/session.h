// Who is in the booth: set once at start-up, read by every command.
#pragma once

// The caller's index in the user table.
extern int usernum;
// True when the caller is the sysop.
extern bool sysop;

// Opens the session and runs the booth until the caller leaves.
int ballotry_main(int argc, char** argv);
