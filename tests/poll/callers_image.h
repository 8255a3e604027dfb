// A poll file with callers past the record's 200, in the booth's section:
// the record as poll_image lays it out, then the section's entries, sealed
// with the header the booth writes (its own seal_section).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "poll/data_file.h"
#include "tests/poll/poll_image.h"

namespace callers_image {

using poll_image::Image;

inline constexpr std::size_t kSectionAt = 96 * 1024;
inline constexpr std::size_t kHeader = 32;
inline constexpr std::size_t kEntry = 36 + 4;  // the name, then the flags' bits
static_assert(kSectionAt == ballotry::data_file::kSectionAt);

// How many callers the image's section holds.
inline int section_count(const Image& im) {
  return im.bytes.size() > kSectionAt ? static_cast<int>((im.bytes.size() - kSectionAt - kHeader) / kEntry)
                                      : 0;
}

// The offset of section caller s's name, and of the byte and bit of their
// flag of question q.
inline std::size_t name_at(int s) { return kSectionAt + kHeader + kEntry * static_cast<std::size_t>(s); }
inline std::size_t flag_at(int s, int q) { return name_at(s) + 36 + static_cast<std::size_t>(q / 8); }
inline int flag_bit(int q) { return 1 << (q % 8); }

// How many callers the image holds in all, caller u's name and their flag
// of question q, wherever they lie.
inline int callers(const Image& im) { return im.i16(poll_image::num_users()) + section_count(im); }
inline std::string name_of(const Image& im, int u) {
  if (u < 200) return im.text(poll_image::user(u));
  std::size_t at = name_at(u - 200);
  return std::string(im.bytes.c_str() + at, ::strnlen(im.bytes.c_str() + at, 36));
}
inline int flag_of(const Image& im, int u, int q) {
  return u < 200 ? im.byte(poll_image::voted(u, q)) : (im.byte(flag_at(u - 200, q)) & flag_bit(q)) != 0;
}

// Seals the section's header over its entries, as the booth writes it.
inline void seal(Image& im) {
  ballotry::data_file::seal_section(reinterpret_cast<std::uint8_t*>(im.bytes.data()),
                                    section_count(im));
}

// Appends a caller: to the record's table while it has room, else to the
// section (made when it is not there yet). Their index among all callers.
// Unsealed, the section waits for seal.
inline int add_caller(Image& im, const std::string& name, bool sealed = true) {
  if (im.i16(poll_image::num_users()) < 200) return im.add_user(name);
  if (im.bytes.size() < kSectionAt + kHeader) im.bytes.resize(kSectionAt + kHeader, '\0');
  int s = section_count(im);
  im.bytes.resize(im.bytes.size() + kEntry, '\0');
  im.text(name_at(s), name);
  if (sealed) seal(im);
  return 200 + s;
}

// A vote of caller u (record or section) for answer a of question q.
inline void add_vote(Image& im, int u, int q, int a, bool sealed = true) {
  if (u < 200) {
    im.add_vote(u, q, a);
    return;
  }
  im.byte(flag_at(u - 200, q), im.byte(flag_at(u - 200, q)) | flag_bit(q));
  im.i16(poll_image::total_votes(q), im.i16(poll_image::total_votes(q)) + 1);
  im.i16(poll_image::votes(q, a), im.i16(poll_image::votes(q, a)) + 1);
  if (sealed) seal(im);
}

// Callers named by names, in order, with question "Cats?" of two answers:
// each caller whose vote is 0 or 1 votes for that answer, -1 not at all.
struct Caller {
  std::string name;
  int vote;
};
inline Image house(const std::vector<Caller>& callers) {
  Image im;
  im.add_question("Caller 0", "Cats?", {"yes", "no"});
  for (std::size_t u = 0; u < callers.size(); ++u) {
    int i = add_caller(im, callers[u].name, false);
    if (callers[u].vote >= 0) add_vote(im, i, 0, callers[u].vote, false);
  }
  if (section_count(im) > 0) seal(im);
  return im;
}

// n callers "Caller 0" .. "Caller n-1", each with a vote.
inline std::vector<Caller> voters(int n) {
  std::vector<Caller> v;
  for (int u = 0; u < n; ++u) v.push_back({"Caller " + std::to_string(u), u % 2});
  return v;
}

}  // namespace callers_image
