// BALLOTRY.DAT, shared by every node of the board: what its bytes must be
// for the booth to use them, and reading it whole through the kit. It is
// changed only through the kit too (od_update_shared, poll/record.cpp): under
// the lock beside it, replaced whole, so that a crash at any moment leaves
// either the old file or the new one.
//
// The file is the poll record, then whatever the board keeps past it (its
// own notes, another tool's data), which the booth carries through every
// change and never reads. Once the record's table of 200 callers is full,
// the callers after them follow in a section of the booth's own at a fixed
// place past the board's bytes: a header (a magic, a version, the size of an
// entry, the count and a checksum), then the entries (poll/callers.h). A
// reader that knows the record alone sees a poll file of 200 callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "poll/callers.h"
#include "poll/record.h"

namespace ballotry::data_file {

// The file's name; the kit finds it in the current directory in any case.
inline constexpr char kName[] = "BALLOTRY.DAT";
inline constexpr std::size_t kRecordSize = sizeof(poll_record);
// The board's bytes past the record are kept up to this many. Copying a
// longer tail on every change would let anyone who may write the shared file
// fill the disk and hold every node past its wait for the lock.
inline constexpr std::size_t kTailKept = 64 * 1024;
// Where the callers' section starts: past the longest tail of the board's.
inline constexpr std::size_t kSectionAt = 96 * 1024;
static_assert(kSectionAt >= kRecordSize + kTailKept);
inline constexpr std::size_t kSectionHeader = 32;
// The longest file the booth takes: every place of the section taken.
inline constexpr std::size_t kMost = kSectionAt + kSectionHeader + kSectionMost * kEntrySize;

enum class Shape {
  poll_file,         // a record, perhaps with a tail of the board's and a section
  short_file,        // less than a record: a copy that stopped, a disk that filled
  too_long,          // more past the record than the booth keeps, and no section
  section_version,   // a section of another version
  section_count,     // a section whose count is not what its file holds
  section_checksum,  // a section whose bytes are not the ones it was written with
};

// What the file's bytes are to the booth, and how many callers its section
// holds. Nothing else of the file is checked: a record from a damaged file
// is made safe by mend.
struct Examined {
  Shape shape = Shape::poll_file;
  int section_count = 0;
};
[[nodiscard]] Examined examine(std::span<const std::uint8_t> file);

// The section's entries in a file of the booth's (room for kSectionMost at
// kSectionAt + kSectionHeader).
[[nodiscard]] inline std::uint8_t* section_entries(std::uint8_t* file) {
  return file + kSectionAt + kSectionHeader;
}
// The length of a file whose section holds count callers; one of no
// section, whose bytes past the record are the board's, keeps its own.
[[nodiscard]] std::size_t length_with(std::size_t length, int count);
// Writes the section's header for count entries, with their checksum.
void seal_section(std::uint8_t* file, int count);

// Brings a record from a damaged file back inside the limits every
// operation relies on: counts out of range are clamped and live texts
// lacking their NUL are cut at the last byte of their field, so nothing
// reads outside the record.
void mend(poll_record& r);

enum class ReadResult {
  read,     // the record holds the file's
  missing,  // there is no file
  failed,   // the file is there but cannot be used (the fault is in the log)
};

// Reads the file into booth.bytes (and its length into booth.bytes_length)
// and its record into r, and how many callers its section holds into
// section_count (the section's entries stay in booth.bytes). consequence
// says in the sysop's log what a file that is not a poll file means; the kit
// says why a file that cannot be read is not.
[[nodiscard]] ReadResult read(poll_record& r, int& section_count, const char* consequence);

// Writes "<the file's full path>: <what>; <consequence>" to the sysop's log
// for a file of the wrong shape, size bytes long; the same fault as the one
// before it is not written again.
void report_shape(Shape shape, std::size_t size, const char* consequence);

// Writes "<the file's full path>: <text>" to the sysop's log.
void report(const char* text);

}  // namespace ballotry::data_file
