// The booth's entry, called by the program's main, the tests and the fuzz
// targets.
#pragma once

// Opens the session and runs the booth until the caller leaves, starting
// from a fresh booth, so that every run in one process starts as a new
// process would. The session opens on the machine's own platform, as the
// command line asked, or on the platform already installed (a test's fakes).
int ballotry_main(int argc, char** argv);
