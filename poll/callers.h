// Every caller who has entered the booth, in the order they came: the poll
// record's table of 200, then the callers after them, in a section of the
// poll file's own past the record (poll/data_file.h). Each has a name and one
// voted flag per question slot; names are compared as the record compares
// them (same_name).
//
// A CallerTable is a view over the record and the section's entries as they
// lie in the file's bytes; it holds nothing of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "poll/record.h"

namespace ballotry {

// One caller past the record's 200: the name as the record lays it out, then
// the flags as the bits of a 32-bit little-endian word, bit q for question
// slot q.
inline constexpr std::size_t kEntrySize = kNameSize + 4;
static_assert(maxquest <= 32);
// The callers a poll file holds, the record's 200 included.
inline constexpr int kMostCallers = 10000;
inline constexpr int kSectionMost = kMostCallers - kMaxUsers;

class CallerTable {
 public:
  // The record's callers, then count entries at section, which has room for
  // kSectionMost (section may be null when count is 0 and none may be
  // added).
  CallerTable(poll_record& record, std::uint8_t* section, int count)
      : record_(record), section_(section), section_count_(count) {}

  [[nodiscard]] int count() const { return record_.num_users + section_count_; }
  [[nodiscard]] int section_count() const { return section_count_; }
  // Caller u's name (kNameSize bytes, perhaps without a NUL).
  [[nodiscard]] const char* name(int u) const;
  // Whether caller u has voted on question slot q; marks that they have.
  [[nodiscard]] bool voted(int u, int q) const;
  void set_voted(int u, int q);
  // Caller u's flags, one byte each, into flags (maxquest bytes).
  void flags_of(int u, std::uint8_t* flags) const;

  // The caller named name, looked at first at hint (where they were when
  // last seen), else searched in order; -1 when not there.
  [[nodiscard]] int find(const char* name, int hint = -1) const;
  // Appends a caller with no flags set; their index, or -1 when every
  // place is taken.
  int append(const char* name);
  // Takes caller u out; the callers after them move up one place, so the
  // table stays in the order they came.
  void remove(int u);
  // The first caller, in the order they came, who holds no vote on any of
  // the first questions slots; -1 when every caller holds one.
  [[nodiscard]] int oldest_without_votes(int questions) const;

  // Clears every caller's flag of slot q.
  void clear_slot(int q);
  // Every caller's flags of slots q + 1 .. maxquest - 1 move to q ..
  // maxquest - 2, and the last slot's is cleared.
  void remove_slot(int q);

 private:
  [[nodiscard]] std::uint8_t* entry(int s) const { return section_ + s * kEntrySize; }
  [[nodiscard]] std::uint32_t bits(int s) const;
  void set_bits(int s, std::uint32_t bits);

  poll_record& record_;
  std::uint8_t* section_;
  int section_count_;
};

}  // namespace ballotry
