#include "poll/session.h"

int main(int argc, char** argv) { return ballotry_main(argc, argv); }
