// The booth's entry, called by the program's main, the tests and the fuzz
// targets.
#pragma once

// Opens the session and runs the booth until the caller leaves, starting
// from a fresh booth, so that every run in one process starts as a new
// process would. The session opens on the machine's own platform, as the
// command line asked, or on the platform already installed (a test's fakes).
int ballotry_main(int argc, char** argv);

// The same for the program's main, as its process starts: the booth is
// still as the process began (nothing before main writes it), so it is not
// made fresh again, which would write every page of it for nothing.
int ballotry_main_at_process_start(int argc, char** argv);
