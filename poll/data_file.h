// BALLOTRY.DAT on disk, shared by every node of the board: a lock beside it
// that orders the nodes, reading it whole, and replacing it whole so that a
// crash at any moment leaves either the old record or the new one.
#pragma once

#include "poll/record.h"

namespace data_file {

// Looks for BALLOTRY.DAT in the current directory without regard to case,
// as DOS would find it; every later read and write uses the name found.
void find_name();

enum class lock_kind { shared, exclusive };

// A record lock on BALLOTRY.LCK beside the data file, held while the object
// lives. It works between processes and over a network file system; the
// lock file stays, since the data file itself is replaced on every write.
class lock {
 public:
  explicit lock(lock_kind kind);
  ~lock();
  lock(const lock&) = delete;
  lock& operator=(const lock&) = delete;
  // False when no lock could be taken: nothing may then be written.
  [[nodiscard]] bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

enum class read_result {
  read,     // the record holds the file (a short file's rest stays zero)
  missing,  // there is no such file
  failed,   // the file is there but cannot be read
};

// Reads the file into record, starting from an all-zero record. Counts out
// of range are clamped and live texts lacking their NUL are cut at the last
// byte of their field, so nothing reads outside the record.
[[nodiscard]] read_result read(poll_record& record);

// Writes record to a new file beside the data file, makes it durable and
// renames it over the data file. False when the data file was not replaced.
[[nodiscard]] bool replace(const poll_record& record);

}  // namespace data_file
