/*
 * Presents two stores as one list of callers: indexes below num_users are rows of the record, the
 * rest are packed entries of the section. The name and flag accessors make that split, so the
 * searches walk a single range. append fills the record first and remove refills it from the
 * section, so both leave a section in use only behind a full record. Changes land in the viewed
 * bytes, but the section's count lives in the object and must be read back through
 * section_count().
 */
#include "poll/callers.h"

#include <cstring>

#include "doorkit/text/copy.h"

namespace ballotry {

const char* CallerTable::name(int u) const {
  if (u < record_.num_users) return record_.user[u];
  // With 200 callers in the record, index 203 is entry 3, which starts with its name.
  return reinterpret_cast<const char*>(entry(u - record_.num_users));
}

std::uint32_t CallerTable::bits(int s) const {
  const std::uint8_t* b = entry(s) + kNameSize;
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

void CallerTable::set_bits(int s, std::uint32_t bits) {
  std::uint8_t* b = entry(s) + kNameSize;
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

bool CallerTable::voted(int u, int q) const {
  if (u < record_.num_users) return record_.voted[u][q] != 0;
  return (bits(u - record_.num_users) >> q & 1) != 0;
}

void CallerTable::set_voted(int u, int q) {
  if (u < record_.num_users) record_.voted[u][q] = 1;
  else set_bits(u - record_.num_users, bits(u - record_.num_users) | std::uint32_t{1} << q);
}

void CallerTable::flags_of(int u, std::uint8_t* flags) const {
  for (int q = 0; q < maxquest; ++q) flags[q] = voted(u, q) ? 1 : 0;
}

int CallerTable::find(const char* name, int hint) const {
  const int n = count();
  // The hint is checked against the name, since a removal may have shifted callers; a stale or
  // out-of-range one falls through to the search.
  if (hint >= 0 && hint < n && same_name(this->name(hint), kNameSize, name, kNameSize)) return hint;
  // As same_name compares, with the wanted name's length found once: a
  // name matches when it begins with the same bytes and ends there.
  const std::size_t length = field_length(name, kNameSize);
  for (int u = 0; u < n; ++u) {
    const char* other = this->name(u);
    // Testing length == kNameSize first keeps other[length] inside the field. A wanted "Ann" has
    // length 3, so "Anna" fails at its byte 3.
    if (std::memcmp(other, name, length) == 0 && (length == kNameSize || other[length] == '\0'))
      return u;
  }
  return -1;
}

int CallerTable::append(const char* name) {
  if (record_.num_users < kMaxUsers) {
    int u = record_.num_users;
    odt::copy_text(record_.user[u], kNameSize, name);
    std::memset(record_.voted[u], 0, sizeof record_.voted[u]);
    record_.num_users = static_cast<std::int16_t>(u + 1);
    return u;
  }
  if (section_ == nullptr || section_count_ >= kSectionMost) return -1;
  std::uint8_t* e = entry(section_count_);
  // remove leaves old bytes behind the last entry, so the flags word has to be cleared here.
  std::memset(e, 0, kEntrySize);
  odt::copy_text(reinterpret_cast<char*>(e), kNameSize, name);
  return record_.num_users + section_count_++;
}

// u must be a valid index. With 203 callers, removing 5 moves rows 6 to 199 up one place, copies
// entry 0 into row 199 and shifts entries 1 and 2 to 0 and 1.
void CallerTable::remove(int u) {
  int s = 0;  // the first of the section's entries that move up
  if (u < record_.num_users) {
    int after = record_.num_users - 1 - u;
    std::memmove(record_.user[u], record_.user[u + 1], static_cast<std::size_t>(after) * kNameSize);
    std::memmove(record_.voted[u], record_.voted[u + 1],
                 static_cast<std::size_t>(after) * sizeof record_.voted[0]);
    int last = record_.num_users - 1;
    if (section_count_ == 0) {
      // The place freed at the end holds nothing of anyone.
      std::memset(record_.user[last], 0, kNameSize);
      std::memset(record_.voted[last], 0, sizeof record_.voted[0]);
      record_.num_users = static_cast<std::int16_t>(last);
      return;
    }
    // The record stays full: the section's first caller takes its last place.
    std::memcpy(record_.user[last], entry(0), kNameSize);
    for (int q = 0; q < maxquest; ++q) record_.voted[last][q] = bits(0) >> q & 1;
  } else {
    s = u - record_.num_users;
  }
  const auto after = static_cast<std::size_t>(section_count_ - 1 - s);
  std::memmove(entry(s), entry(s + 1), after * kEntrySize);
  --section_count_;
}

int CallerTable::oldest_without_votes(int questions) const {
  const int n = count();
  // With questions 0 the inner loop does not run, so the first caller is returned.
  for (int u = 0; u < n; ++u) {
    bool votes = false;
    for (int q = 0; q < questions && !votes; ++q) votes = voted(u, q);
    if (!votes) return u;
  }
  return -1;
}

void CallerTable::clear_slot(int q) {
  for (int u = 0; u < record_.num_users; ++u) record_.voted[u][q] = 0;
  for (int s = 0; s < section_count_; ++s) set_bits(s, bits(s) & ~(std::uint32_t{1} << q));
}

void CallerTable::remove_slot(int q) {
  for (int u = 0; u < record_.num_users; ++u) {
    std::uint8_t* f = record_.voted[u];
    std::memmove(f + q, f + q + 1, static_cast<std::size_t>(maxquest - 1 - q));
    f[maxquest - 1] = 0;
  }
  // The bits above q move down one, those below stay, the last is cleared.
  const std::uint32_t below = (std::uint32_t{1} << q) - 1;
  const std::uint32_t slots = (std::uint32_t{1} << maxquest) - 1;
  for (int s = 0; s < section_count_; ++s) {
    std::uint32_t b = bits(s);
    // With q = 1, binary 1101 keeps bit 0 and moves bits 2 and 3 to 1 and 2, giving 111. The mask
    // slots >> 1 clears the last slot and anything above it.
    set_bits(s, ((b & below) | (b >> 1 & ~below)) & slots >> 1);
  }
}

}  // namespace ballotry
