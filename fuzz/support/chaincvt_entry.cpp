// chaincvt's own source, its main renamed, so that a fuzz target can run the
// conversion in its process; its lines are put back to zero before each run.
#define main chaincvt_main
#include "chaincvt/chaincvt.cpp"
#undef main

#include "fuzz/support/chaincvt_entry.h"

int run_chaincvt(int argc, char** argv) {
  stringa = {};
  stringb = {};
  return chaincvt_main(argc, argv);
}
