// The door's program: the booth on the kit, which opens the session on the
// machine by itself, as it does for any door.
#include "poll/session.h"

int main(int argc, char** argv) { return ballotry_main_at_process_start(argc, argv); }
