// Byte-range locks of an open file with a time limit on the wait, which the
// system's own blocking lock does not have.
#pragma once

#include <sys/types.h>

namespace odp {

// Locks (F_UNLCK: lets go of) length bytes of fd from start as type
// (F_RDLCK, F_WRLCK), waiting in the system's queue of lockers for ms
// milliseconds at most (0: one try). Every waiting node is woken as the lock
// is let go, so a node waits for the holders, not for the luck of a try at a
// moment the lock is free; the wait also ends on any signal the door takes
// (the board stopping it), so that the session can act on it. 0 when done;
// EAGAIN when the range stays held elsewhere; another errno value when it
// cannot be locked.
//
// The lock belongs to the open file rather than to the process, and keeps
// out, and is kept out by, a node that locks the process's way.
[[nodiscard]] int lock_range(int fd, short type, off_t start, off_t length, long ms);

}  // namespace odp
