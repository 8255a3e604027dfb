// Everything the voting booth holds between two calls, in one object: the
// record in memory, the caller it serves, whether the file takes changes,
// what the log was told of the poll file, and the scratch space too large
// for the stack.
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

#include <array>
#include <cstdint>

#include "poll/callers.h"
#include "poll/data_file.h"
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

// What the booth last wrote in the sysop's log about the poll file
// (poll/data_file.cpp, poll/record.cpp).
struct DataFileState {
  // The last fault of a file of the wrong shape written in the log: the
  // same one is not written again.
  char last_shape[160] = {};
  // Whether the log was told that this session cannot save.
  bool told_cannot_save = false;
};

// What the booth shows of the file's callers (poll/record.cpp): how many
// there are, and its own caller's place and flags.
struct Shown {
  int visitors = 0;
  int index = -1;
  std::uint8_t flags[maxquest] = {};
};

struct Booth {
  // The record as this node last read it from BALLOTRY.DAT or wrote it
  // there, which is what the caller is shown (poll/record.cpp), and the
  // record the results are written from outside a session
  // (poll/results_export.cpp).
  poll_record file{};
  // The slot of the open draft in file, or -1.
  int draft_slot = -1;
  // The record as a change leaves it, to be taken as file once the change
  // is saved (poll/record.cpp).
  poll_record work{};
  CallerState caller;
  Shown shown;
  // True when the caller is the sysop: set once at start-up (poll/door.cpp).
  bool sysop = false;
  SaveState save;
  DataFileState data_file;
  // The file's bytes as this node last read them, bytes_length of them (0:
  // not known): where the callers past the record's are found, and what a
  // file removed meanwhile is made again from when it held any
  // (poll/data_file.cpp, poll/record.cpp).
  std::array<std::uint8_t, data_file::kMost> bytes{};
  std::size_t bytes_length = 0;
  int bytes_section = 0;  // the callers its section holds

  // The callers in the order of their boards, for the results' list of them
  // (poll/results_export.cpp).
  std::array<int, kMostCallers> order{};
};

extern Booth booth;

// Puts booth back as at process start, in place.
void fresh_booth();

}  // namespace ballotry
