// The descriptors the door was started with. A board hands the door its
// caller on descriptors it leaves open, and anything the door opens itself
// takes the lowest free number, so "is descriptor N open?" asked later may
// find the door's own file there (its signal pipe, the drop file being
// read). The answer is taken once, before the door opens anything.
#pragma once

namespace odp::inherited {

// Notes which descriptors are open, then holds each of 0, 1 and 2 that was
// closed on /dev/null, so that no file of the door's own lands there. Runs
// once; later calls do nothing.
void note();

// Forgets what note() found, so that the next note() looks again: for the
// platform's uninstall, whose next install is a new start.
void forget();

// True when fd was open when note() ran (note() runs now if it has not).
[[nodiscard]] bool was_open(int fd);

}  // namespace odp::inherited
