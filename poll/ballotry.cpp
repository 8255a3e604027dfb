#include "doorkit/platform/platform.h"
#include "poll/session.h"

int main(int argc, char** argv) {
  odp::start_linux_process();
  return ballotry_main(argc, argv);
}
