// The rules every BALLOTRY.DAT keeps, checked on a file's bytes.
#pragma once

#include <string>

#include "tests/poll/poll_image.h"

namespace poll_rules {

// The rules the file breaks, one per line; empty when it keeps them all.
inline std::string faults(const poll_image::Image& im) {
  using namespace poll_image;
  std::string out;
  auto fault = [&out](const std::string& what) { out += what + "\n"; };
  // The offsets read below hold only for a file of exactly kSize bytes, so a wrong size ends the
  // check here.
  if (im.bytes.size() != kSize) {
    fault("the file has " + std::to_string(im.bytes.size()) + " bytes");
    return out;
  }
  int questions = im.i16(num_questions());
  int users = im.i16(num_users());
  if (questions < 0 || questions > 20) fault("num_questions " + std::to_string(questions));
  if (users < 0 || users > 200) fault("num_users " + std::to_string(users));
  // The two counts bound the loops below; with one out of range, say 21 questions, they would read
  // past the tables.
  if (!out.empty()) return out;
  for (int q = 0; q < questions; ++q) {
    std::string which = "question " + std::to_string(q) + ": ";
    int answers = im.i16(quest_num_ans(q));
    if (answers < 0 || answers > 15) {
      fault(which + std::to_string(answers) + " answers");
      // Without a usable answer count there is no sum to compare, so this question's total and
      // flags are skipped.
      continue;
    }
    int sum = 0;
    for (int a = 0; a < answers; ++a) sum += im.i16(votes(q, a));
    if (im.i16(total_votes(q)) != sum)
      fault(which + "total " + std::to_string(im.i16(total_votes(q))) + ", answers add up to " +
            std::to_string(sum));
    int marked = 0;
    for (int u = 0; u < users; ++u) {
      int flag = im.byte(voted(u, q));
      if (flag > 1) fault(which + "flag " + std::to_string(flag));
      marked += flag;
    }
    // Each vote belongs to one marked caller. A flag of 2 is a fault above and also counts as two
    // here.
    if (marked != sum)
      fault(which + std::to_string(marked) + " callers marked, " + std::to_string(sum) + " votes");
  }
  for (int u = 0; u < users; ++u) {
    for (int q = questions; q < 20; ++q)
      if (im.byte(voted(u, q)) != 0)
        fault("caller " + std::to_string(u) + " marked on free slot " + std::to_string(q));
    // v stays below u, so a pair is compared once; callers 0, 1 and 2 of one name give three
    // faults.
    for (int v = 0; v < u; ++v)
      if (im.text(user(u)) == im.text(user(v)))
        fault("callers " + std::to_string(v) + " and " + std::to_string(u) + " share a name");
  }
  return out;
}

}  // namespace poll_rules
