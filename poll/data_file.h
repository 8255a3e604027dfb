// BALLOTRY.DAT on disk, shared by every node of the board: a lock beside it
// that orders the nodes, reading it whole, and replacing it whole so that a
// crash at any moment leaves either the old record or the new one.
//
// Anyone who may write the data directory can plant names in it, so every
// file here is used only as what it should be: BALLOTRY.DAT and BALLOTRY.LCK
// are never reached through a link and are used only when they are regular
// files, opening never blocks on a FIFO or a device, and the new file is
// made anew, never opened where it already stands.
#pragma once

#include "poll/record.h"

namespace ballotry {

namespace data_file {

// Looks for BALLOTRY.DAT in the current directory without regard to case,
// as DOS would find it; every later read and write uses the name found.
void find_name();

enum class LockKind { shared, exclusive };

enum class LockState {
  held,    // the lock is taken
  busy,    // another node holds a lock that keeps this one out
  failed,  // the lock file cannot be used (the fault is noted)
};

// A record lock on BALLOTRY.LCK beside the data file, held while the object
// lives. It works between processes and over a network file system; the
// lock file stays, since the data file itself is replaced on every write.
// A new lock file gets the permission bits (and, where allowed, the owner)
// of BALLOTRY.DAT, so that every node that may write the one may lock the
// other, whatever the umask.
//
// Writers queue: each first takes a turn (a lock on a byte far past the
// data's range, held only until the data's range is its), so a node that
// just let the lock go and comes straight back waits behind the nodes
// already waiting, instead of taking the lock again before they wake.
class Lock {
 public:
  Lock() = default;
  // Tries once to take the lock.
  explicit Lock(LockKind kind) { (void)try_take(kind); }
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  // One try, never waiting for another node.
  [[nodiscard]] LockState try_take(LockKind kind);
  // Waits ms milliseconds at most, in the system's queue, for the nodes
  // that hold or wait for the lock ahead of this one; busy when the time
  // ran out or a signal the door takes came first. A writer keeps its turn
  // from one call to the next, so calls in a row wait as one.
  [[nodiscard]] LockState take_within(LockKind kind, int ms);
  // False when no lock is held: nothing may then be written.
  [[nodiscard]] bool held() const { return held_; }

 private:
  int fd_ = -1;         // the lock file, open while waiting or holding
  bool has_turn_ = false;
  bool held_ = false;
};

enum class ReadResult {
  read,     // the record holds the file (a short file's rest stays zero)
  missing,  // there is no such file
  failed,   // the file is there but cannot be read (the fault is noted)
};

// Reads the file into record, starting from an all-zero record. Counts out
// of range are clamped and live texts lacking their NUL are cut at the last
// byte of their field, so nothing reads outside the record.
[[nodiscard]] ReadResult read(poll_record& record);

// Writes record to a new file beside the data file, followed by whatever
// the old file held past the record (its holes left as holes; a tail of more
// than 64 KiB is cut off instead, with a line in the sysop's log), makes it
// durable and renames it over the data file. False when the data file was not replaced (the fault is
// noted). Only the holder of the exclusive lock may call it.
[[nodiscard]] bool replace(const poll_record& record);

// Makes the new file as replace would and removes it again: false when the
// data file could not be replaced (the fault is noted). Holder of the
// exclusive lock only.
[[nodiscard]] bool can_replace();

// Notes that another node kept the lock too long.
void note_lock_busy();

// Writes the last fault noted above in the sysop's log:
// the file's full path, what went wrong, the system's reason, and then what
// it means (a text that lasts as long as the process). With once, a line
// the same as the last one written is not written again.
void report(const char* consequence, bool once = false);

}  // namespace data_file

}  // namespace ballotry
