// Everything the voting booth holds between two calls, in one object: the
// record in memory, the caller it serves, whether the file takes changes,
// the poll file's last fault, and the scratch space too large for the stack.
// Each member says which file of poll/ keeps it up; everything else in
// poll/ is constant. The kit's own state (the line, the key buffer, the
// timers, the drop file's fields) lives in the kit's session,
// doorkit/session.h, behind the od_* functions and od_control.
//
// The booth of the process is ballotry::booth. ballotry_main starts with a
// fresh one, so each run in one process starts as a new process would; the
// program's main finds it as the process began (constant-initialised), and
// fresh already.
#pragma once

#include "poll/record.h"

namespace ballotry {

// The caller the booth serves, and their index in the record in memory
// (poll/record.cpp).
struct CallerState {
  bool set = false;
  char name[kNameSize] = {};
  int index = -1;
};

// Whether the file takes changes (poll/record.cpp).
struct SaveState {
  // False when start-up found that no change of this session can be saved.
  bool can_save = false;
  // True when the last change asked for was not saved.
  bool last_unsaved = false;
};

// A fault with the poll file: the file, what went wrong, and the system's
// reason (0 when what says it all).
struct FileFault {
  const char* name = nullptr;
  const char* what = nullptr;
  int error = 0;
};

// The poll file's name and its faults (poll/data_file.cpp).
struct DataFileState {
  // BALLOTRY.DAT as found in the current directory, in the case found.
  char path[256] = "BALLOTRY.DAT";
  // The last fault noted, and the last one written in the sysop's log with
  // what it meant.
  FileFault last;
  FileFault last_reported;
  const char* last_consequence = "";
  // Scratch: the bytes past the record on their way to the new file, and
  // the working directory for a line in the sysop's log.
  unsigned char tail[8192] = {};
  char dir[4096] = {};
  // How long the last lock took to get, or to give up on, in microseconds
  // (poll/record.cpp): what the commit benchmark measures.
  long long lock_wait_us = 0;
};

struct Booth {
  // The record as this node last read it from BALLOTRY.DAT or wrote it
  // there, which is what the caller is shown (poll/record.cpp).
  poll_record file{};
  // The slot of the open draft in file, or -1.
  int draft_slot = -1;
  // The file read afresh under the lock, to make a change on.
  poll_record fresh{};
  CallerState caller;
  // True when the caller is the sysop: set once at start-up (poll/door.cpp).
  bool sysop = false;
  SaveState save;
  DataFileState data_file;
  // The record the results are written from, outside a session
  // (poll/results_export.cpp).
  poll_record exported{};
};

extern Booth booth;

// Puts booth back as at process start, in place.
void fresh_booth();

}  // namespace ballotry
