#include "poll/callers.h"

#include <cstring>

#include "doorkit/text/copy.h"

namespace ballotry {

const char* CallerTable::name(int u) const {
  if (u < record_.num_users) return record_.user[u];
  return reinterpret_cast<const char*>(entry(u - record_.num_users));
}

std::uint8_t* CallerTable::flags(int u) {
  if (u < record_.num_users) return record_.voted[u];
  return entry(u - record_.num_users) + kNameSize;
}

const std::uint8_t* CallerTable::flags(int u) const {
  return const_cast<CallerTable*>(this)->flags(u);
}

int CallerTable::find(const char* name, int hint) const {
  const int n = count();
  if (hint >= 0 && hint < n && same_name(this->name(hint), kNameSize, name, kNameSize)) return hint;
  for (int u = 0; u < n; ++u)
    if (same_name(this->name(u), kNameSize, name, kNameSize)) return u;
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
  std::memset(e, 0, kEntrySize);
  odt::copy_text(reinterpret_cast<char*>(e), kNameSize, name);
  return record_.num_users + section_count_++;
}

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
    std::memcpy(record_.voted[last], entry(0) + kNameSize, maxquest);
  } else {
    s = u - record_.num_users;
  }
  std::memmove(entry(s), entry(s + 1), static_cast<std::size_t>(section_count_ - 1 - s) * kEntrySize);
  --section_count_;
}

int CallerTable::oldest_without_votes(int questions) const {
  const int n = count();
  for (int u = 0; u < n; ++u) {
    const std::uint8_t* f = flags(u);
    bool votes = false;
    for (int q = 0; q < questions && !votes; ++q) votes = f[q] != 0;
    if (!votes) return u;
  }
  return -1;
}

void CallerTable::clear_slot(int q) {
  const int n = count();
  for (int u = 0; u < n; ++u) flags(u)[q] = 0;
}

void CallerTable::remove_slot(int q) {
  const int n = count();
  for (int u = 0; u < n; ++u) {
    std::uint8_t* f = flags(u);
    std::memmove(f + q, f + q + 1, static_cast<std::size_t>(maxquest - 1 - q));
    f[maxquest - 1] = 0;
  }
}

}  // namespace ballotry
